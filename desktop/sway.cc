// sway: `swaymsg output * bg PATH fill`. sway cannot say what it shows, but
// its configuration (`swaymsg -t get_config`) holds the user's "output ...
// bg ..." lines: those are the wallpaper given back.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "desktop/backend.h"

namespace {

// The value of a JSON string that starts at `at` (its opening quote).
std::string jsonString(const std::string& json, size_t at) {
  std::string out;
  for (size_t i = at + 1; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out += json[i];
      continue;
    }
    const char c = json[++i];
    if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'u' && i + 4 < json.size()) {
      const unsigned code = strtoul(json.substr(i + 1, 4).c_str(), nullptr, 16);
      i += 4;
      if (code < 0x80) out += static_cast<char>(code);
      else if (code < 0x800) out += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 63))};
      else out += {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 63)),
                   static_cast<char>(0x80 | (code & 63))};
    } else if (c != 'r' && c != 'b' && c != 'f') out += c;  // \" \\ \/
  }
  return out;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// What follows "bg" or "background" among an output's words, from that word on.
std::string background(const std::string& line, const std::vector<std::string>& w, size_t from) {
  for (size_t i = from; i + 1 < w.size(); ++i)
    if (w[i] == "bg" || w[i] == "background") {
      size_t at = 0;
      for (size_t k = 0; k <= i; ++k) at = line.find(w[k], at) + w[k].size();
      return line.substr(line.find_first_not_of(" \t", at));
    }
  return "";
}

// sway joins swaymsg's arguments into one command: nothing that could end
// it or start another.
bool safe(const std::string& s) { return !s.empty() && s.find_first_of(";,\n") == std::string::npos; }

class Sway : public Desktop {
 public:
  const char* name() const override { return "sway"; }

  bool screenSize(int* width, int* height) override {
    std::string outputs;
    return run({"swaymsg", "-t", "get_outputs", "-r"}, &outputs) && largestSwayOutput(outputs, width, height);
  }

  bool read(Wallpaper* now) override {
    std::string config;
    if (!run({"swaymsg", "-t", "get_config", "-r"}, &config)) return false;
    *now = swayBackgrounds(config);
    return true;
  }

  // What sway shows cannot be read back: ours from our first picture on.
  bool showsOurs(const Wallpaper& now) override { return showed_ || Desktop::showsOurs(now); }

  bool show(const DesktopPicture& picture) override {
    // The path goes in double quotes; characters that could end or extend
    // it are refused.
    if (picture.path.find_first_of("\"\\;$\n,") != std::string::npos) {
      error_ = "sway cannot show this path";
      return false;
    }
    showed_ = run({"swaymsg", "output", "*", "bg", "\"" + picture.path + "\"", "fill"}) || showed_;
    return showed_;
  }

  // Black first, then the user's lines in their order.
  bool giveBack(const Wallpaper& record, const Wallpaper&) override {
    if (!run({"swaymsg", "output", "*", "bg", "#000000", "solid_color"})) return false;
    for (const auto& [output, arguments] : record)
      if (safe(output) && safe(arguments) && !run({"swaymsg", "output", output, "bg", arguments})) return false;
    return true;
  }

 private:
  bool showed_ = false;
};

}  // namespace

bool largestSwayOutput(const std::string& json, int* width, int* height) {
  // Each active output has "current_mode": {"width": W, "height": H, ...}.
  const auto number = [&](size_t from, size_t end, const char* key) {
    size_t at = json.find(key, from);
    return at < end ? atoi(json.c_str() + at + strlen(key)) : 0;
  };
  long best = 0;
  for (size_t at = json.find("\"current_mode\""); at != std::string::npos;
       at = json.find("\"current_mode\"", at + 1)) {
    const size_t end = json.find('}', at);
    const int w = number(at, end, "\"width\":"), h = number(at, end, "\"height\":");
    if (w > 0 && h > 0 && static_cast<long>(w) * h > best) {
      best = static_cast<long>(w) * h;
      *width = w;
      *height = h;
    }
  }
  return best > 0;
}

Wallpaper swayBackgrounds(const std::string& json) {
  Wallpaper found;
  const size_t key = json.find("\"config\"");
  const size_t quote = key == std::string::npos ? key : json.find('"', json.find(':', key));
  if (quote == std::string::npos) return found;
  std::stringstream lines(jsonString(json, quote));
  std::string block;  // the output whose { ... } block we are in
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (!block.empty()) {
      if (w[0] == "}") block.clear();
      else if (const std::string bg = background(line, w, 0); !bg.empty()) found.emplace_back(block, bg);
    } else if (w[0] == "output" && w.size() > 2) {
      if (w.back() == "{") block = w[1];
      else if (const std::string bg = background(line, w, 2); !bg.empty()) found.emplace_back(w[1], bg);
    }
  }
  return found;
}

std::unique_ptr<Desktop> makeSwayDesktop() { return std::make_unique<Sway>(); }
