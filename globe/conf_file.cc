#include "globe/conf_file.h"

#include <cstdlib>
#include <sstream>

#include "platform/files.h"

namespace {

std::string trimmed(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t\r");
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(" \t\r") - from + 1);
}

// A whole number from `least` to `most`.
bool number(const std::string& text, int least, int most, int* value) {
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < least || v > most) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

ConfSettings parseConf(const std::string& text, std::vector<std::string>* problems) {
  ConfSettings conf;
  std::stringstream lines(text);
  int at = 0;
  for (std::string line; std::getline(lines, line);) {
    ++at;
    const std::string where = std::string(kConfFile) + ":" + std::to_string(at) + ": ";
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problems->push_back(where + "not a \"key = value\" line");
      continue;
    }
    const std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
    if (key == "refresh_on_battery") {
      if (!number(value, 0, 1440, &conf.refreshOnBattery))
        problems->push_back(where + "refresh_on_battery must be minutes, 0 to 1440");
    } else if (key == "true_sun") {
      if (value == "yes" || value == "no") conf.trueSun = value == "yes";
      else problems->push_back(where + "true_sun must be yes or no");
    } else {
      problems->push_back(where + "unknown setting " + key);
    }
  }
  return conf;
}

ConfSettings loadConf(std::vector<std::string>* problems) {
  std::string text, why;
  if (!readRegularFile(kConfFile, &text, &why)) {
    problems->push_back(why);
    return ConfSettings();
  }
  return parseConf(text, problems);
}
