/*
 * Turns the text of heliorama.conf into settings and writes single values back into it. parseConf
 * sorts each line with lineKind, looks the key up in kLookRows and lets setLookValue store the
 * value by the row's kind; refresh_on_battery is handled outside that table. saveConfValue goes
 * the other way: it reads the text, has withConfValue change one line and writes everything anew.
 * Both directions share lineKind, so the writer recognises a setting just as the reader does.
 */
#include "globe/conf_file.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/files.h"

namespace {

std::string trimmed(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t\r");
  // Without this return a blank text would hand npos to substr as its start, which throws. The \r
  // in the set lets files with CRLF line ends read like others.
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(" \t\r") - from + 1);
}

// A whole number from `least` to `most`.
bool number(const std::string& text, int least, int most, int* value) {
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  // strtol stops at the first character that is no digit, so *end refuses "30 min". An empty text
  // would pass as 0 and needs its own test.
  if (text.empty() || *end || v < least || v > most) return false;
  *value = static_cast<int>(v);
  return true;
}

bool yesNo(const std::string& text, bool* value) {
  if (text != "yes" && text != "no") return false;
  *value = text == "yes";
  return true;
}

}  // namespace

std::string lookValue(const Looks& looks, const LookRow& row) {
  // The kind tells which of the row's member pointers applies; the others must not be followed.
  switch (row.kind) {
    case LookRow::kYesNo:
      return looks.*row.yes ? "yes" : "no";
    case LookRow::kNumber:
      return std::to_string(looks.*row.number);
    case LookRow::kFile:
      return looks.*row.file;
  }
  return "";
}

bool setLookValue(Looks* looks, const LookRow& row, const std::string& text) {
  switch (row.kind) {
    case LookRow::kYesNo:
      return yesNo(text, &(looks->*row.yes));
    case LookRow::kNumber:
      return number(text, row.least, row.most, &(looks->*row.number));
    case LookRow::kFile:
      // Any text is taken, an empty one too; a map that cannot be read is told later, by setLooks.
      looks->*row.file = text;
      return true;
  }
  return false;
}

namespace {

enum class Line { blank, setting, other };  // blank: a comment too

// What a line is; a setting's key and value in *key and *value.
Line lineKind(const std::string& line, std::string* key, std::string* value) {
  const std::string t = trimmed(line);
  // '#' counts only at the start: "refresh_on_battery = 5 # low" has the value "5 # low" and is
  // refused as a number.
  if (t.empty() || t[0] == '#') return Line::blank;
  // The first '=' divides, so "a = b=c" gives key "a" and value "b=c".
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return Line::other;
  *key = trimmed(t.substr(0, eq));
  *value = trimmed(t.substr(eq + 1));
  return Line::setting;
}

// A text as it may be shown: bytes that are not printable ASCII as \xNN.
std::string printable(const std::string& s) {
  std::string out;
  for (const unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      // Room for the backslash, the x, two digits and the end; the loop's unsigned char keeps byte
      // 0xc3 at "\xc3", without sign extension.
      char hex[5];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// The bad lines told in full; the rest counted.
constexpr int kMostLineProblems = 10;

}  // namespace

ConfSettings parseConf(const std::string& text, std::vector<std::string>* problems) {
  ConfSettings conf;
  std::stringstream lines(text);
  int at = 0, bad = 0;
  const auto problem = [&](const std::string& what) {
    if (++bad <= kMostLineProblems) problems->push_back(std::string(kConfFile) + ":" + std::to_string(at) + ": " + what);
  };
  for (std::string line; std::getline(lines, line);) {
    // Blank lines and comments count too, so the number matches what an editor shows.
    ++at;
    std::string key, value;
    const Line kind = lineKind(line, &key, &value);
    if (kind == Line::blank) continue;
    if (kind == Line::other) {
      problem("not a \"key = value\" line");
      continue;
    }
    const LookRow* look = nullptr;
    for (const LookRow& row : kLookRows)
      if (key == row.key) look = &row;
    // A key given twice is simply set twice: 5 and then 10 leaves 10, while a bad second value
    // leaves the 5.
    if (key == "refresh_on_battery") {
      if (!number(value, 0, 1440, &conf.refreshOnBattery)) problem(key + " must be minutes, 0 to 1440");
    } else if (!look) {
      // Cut to 80 bytes before the escapes are made, so the shown key may grow to 320 characters.
      problem("unknown setting " + printable(key.substr(0, 80)));
    } else if (!setLookValue(&conf.looks, *look, value)) {
      problem(key + " must be " + look->must);
    }
  }
  // With 13 bad lines, ten are told and this adds "3 more bad lines".
  if (bad > kMostLineProblems)
    problems->push_back(std::string(kConfFile) + ": " + std::to_string(bad - kMostLineProblems) + " more bad lines");
  return conf;
}

ConfSettings loadConf(std::vector<std::string>* problems) {
  std::string text, why;
  if (!readRegularFile(kConfFile, kMostSettingsBytes, &text, &why)) {
    problems->push_back(why);
    return ConfSettings();
  }
  return parseConf(text, problems);
}

std::string withConfValue(const std::string& text, const std::string& key, const std::string& value) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string set = key + " = " + value;
  bool found = false;
  // Searched from the end because in parseConf the last line of a key wins; changing an earlier
  // one would have no effect.
  for (size_t k = lines.size(); k-- > 0 && !found;) {
    std::string lineKey, lineValue;
    if (lineKind(lines[k], &lineKey, &lineValue) == Line::setting && lineKey == key) {
      lines[k] = set;
      found = true;
    }
  }
  if (!found) lines.push_back(set);
  std::string out;
  // A last line without a newline gains one here.
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

bool saveConfValue(const std::string& key, const std::string& value, std::string* why) {
  std::string text;
  // Giving up here matters: going on with an empty text would replace the person's whole file by
  // one line.
  if (!readRegularFile(kConfFile, kMostSettingsBytes, &text, why)) return false;
  const std::string changed = withConfValue(text, key, value);
  ReplacingFile file;
  if (!file.open(kConfFile) || !file.write(changed.data(), changed.size()) || !file.commit()) {
    *why = std::string("cannot write ") + kConfFile;
    return false;
  }
  return true;
}
