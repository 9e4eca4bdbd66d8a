// sway: `swaymsg output NAME bg PATH fill`, each output the picture of its
// current mode (physical pixels, sharp at any scale). sway cannot say what
// it shows, but
// its configuration (`swaymsg -t get_config`) holds the user's "output ...
// bg ..." lines: those are the wallpaper given back.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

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

  bool layout(DesktopLayout* layout) override {
    std::string outputs;
    if (!run({"swaymsg", "-t", "get_outputs", "-r"}, &outputs)) return false;
    *layout = swayLayout(outputs);
    monitors_ = layout->monitors;
    return true;
  }

  bool read(Wallpaper* now) override {
    std::string config;
    if (!run({"swaymsg", "-t", "get_config", "-r"}, &config)) return false;
    *now = swayBackgrounds(config);
    return true;
  }

  // What sway shows cannot be read back: ours from our first picture on.
  bool showsOurs(const Wallpaper& now) override { return showed_ || Desktop::showsOurs(now); }

  // Every output the first picture, then each output of another size its
  // own, in one command.
  bool show(const std::vector<DesktopPicture>& pictures) override {
    std::string command = background("*", pictures.front());
    for (const Monitor& m : monitors_)
      if (const DesktopPicture& p = pictureFor(pictures, m); &p != &pictures.front() && isName(m.name))
        command += ", " + background(m.name, p);
    // A path goes in double quotes; characters that could end or extend it
    // are refused.
    for (const DesktopPicture& p : pictures)
      if (p.path.find_first_of("\"\\;$\n,") != std::string::npos) {
        error_ = "sway cannot show this path";
        return false;
      }
    showed_ = run({"swaymsg", command}) || showed_;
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
  static std::string background(const std::string& output, const DesktopPicture& picture) {
    return "output " + output + " bg \"" + picture.path + "\" fill";
  }
  // An output's connector name, as sway gives it ("HDMI-A-1").
  static bool isName(const std::string& s) {
    return !s.empty() && s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.") ==
                             std::string::npos;
  }

  bool showed_ = false;
  std::vector<Monitor> monitors_;  // as the last layout found them
};

}  // namespace

DesktopLayout swayLayout(const std::string& json) {
  DesktopLayout layout;
  layout.spanned = false;
  // Where the value of `key` starts between from and end (npos: not there).
  const auto field = [&](size_t from, size_t end, const char* key) {
    const size_t at = json.find(key, from);
    const size_t value = at < end ? json.find_first_not_of(" \t\n:", at + strlen(key)) : std::string::npos;
    return value < end ? value : std::string::npos;
  };
  const auto text = [&](size_t from, size_t end, const char* key) {
    const size_t at = field(from, end, key);
    return at != std::string::npos && json[at] == '"' ? jsonString(json, at) : std::string();
  };
  // Each output is an object in the top-level array: its own "name" comes
  // first, its "current_mode" holds {"width": W, "height": H, ...}.
  int depth = 0;
  bool inString = false;
  size_t start = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth == 2) start = i;
    } else if ((c == '}' || c == ']') && --depth == 1) {
      const size_t active = field(start, i, "\"active\"");
      const size_t mode = field(start, i, "\"current_mode\"");
      if (active == std::string::npos || json.compare(active, 4, "true") != 0 || mode == std::string::npos)
        continue;
      const size_t modeEnd = json.find('}', mode);
      const size_t w = field(mode, modeEnd, "\"width\""), h = field(mode, modeEnd, "\"height\"");
      if (w == std::string::npos || h == std::string::npos) continue;
      Monitor m = {text(start, i, "\"name\""), 0, 0, atoi(json.c_str() + w), atoi(json.c_str() + h)};
      const std::string turn = text(start, i, "\"transform\"");
      if (turn.find("90") != std::string::npos || turn.find("270") != std::string::npos)
        std::swap(m.width, m.height);  // turned a quarter
      if (m.width > 0 && m.height > 0) layout.monitors.push_back(m);
    }
  }
  largestFirst(&layout.monitors);
  return layout;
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
