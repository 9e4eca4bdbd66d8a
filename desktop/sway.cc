// sway: `swaymsg output NAME bg PATH fill`, each output the picture of its
// current mode (physical pixels, sharp at any scale). sway cannot say what
// it shows, but its configuration (`swaymsg -t get_config`) holds the
// user's "output ... bg ..." lines: those are the wallpaper given back.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "desktop/sway.h"
#include "platform/system.h"
#include "desktop/value_text.h"

namespace {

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

  bool layout(DesktopLayout* layout, std::string* err) override {
    std::string outputs;
    if (!callTool({"swaymsg", "-t", "get_outputs", "-r"}, &outputs, err)) return false;
    *layout = swayLayout(outputs);
    monitors_ = layout->monitors;
    return true;
  }

  // The backgrounds of sway's configuration, and the pictures its swaybg
  // shows now, each as ("@shown", path).
  bool read(Wallpaper* now, std::string* err) override {
    std::string config;
    if (!callTool({"swaymsg", "-t", "get_config", "-r"}, &config, err)) return false;
    *now = swayBackgrounds(config);
    const char* sock = getenv("SWAYSOCK");
    seen_ = sock && *sock;  // swaybg carries it
    if (seen_)
      for (const std::string& shown : swayShownPictures(sock)) now->emplace_back("@shown", shown);
    return true;
  }

  // What swaybg shows, when its processes can be seen; else ours from this
  // run's first picture on.
  bool showsOurs(const Wallpaper& now) override { return seen_ ? Desktop::showsOurs(now) : showed_; }

  // Every output the first picture, then each output of another size its
  // own, in one command.
  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override {
    // A path goes in double quotes; characters that could end or extend it
    // are refused.
    for (const DesktopPicture& p : pictures)
      if (p.path.find_first_of("\"\\;$\n,") != std::string::npos) {
        *err = "sway cannot show this path";
        return false;
      }
    std::string command = background("*", pictures.front());
    for (const Monitor& m : monitors_)
      if (const DesktopPicture& p = pictureFor(pictures, m); &p != &pictures.front() && isName(m.name))
        command += ", " + background(m.name, p);
    if (!callTool({"swaymsg", command}, nullptr, err)) return false;
    showed_ = true;
    return true;
  }

  // Black first, then the configuration's lines as they are now (the
  // user's newest) in their order.
  bool giveBack(const Wallpaper&, const Wallpaper& now, std::string* err) override {
    if (!callTool({"swaymsg", "output", "*", "bg", "#000000", "solid_color"}, nullptr, err)) return false;
    for (const auto& [output, arguments] : now)
      if (output != "@shown" && safe(output) && safe(arguments) &&
          !callTool({"swaymsg", "output", output, "bg", arguments}, nullptr, err))
        return false;
    showed_ = false;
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

  bool showed_ = false;            // this run's picture taken, not given back
  bool seen_ = false;              // swaybg's pictures could be read
  std::vector<Monitor> monitors_;  // as the last layout found them
};

}  // namespace

std::vector<std::string> swaybgPictures(const std::vector<std::string>& argv) {
  std::vector<std::string> found;
  for (size_t k = 1; k + 1 < argv.size(); ++k)
    if (argv[k] == "-i" || argv[k] == "--image") found.push_back(argv[k + 1]);
  return found;
}

std::vector<std::string> swayShownPictures(const std::string& swaysock) {
  std::vector<std::string> found;
  struct stat socket;
  if (stat(swaysock.c_str(), &socket) != 0) return found;
  for (const RunningProcess& p : runningProcesses("swaybg")) {
    if (p.uid != socket.st_uid) continue;
    const std::vector<std::string> environment = processEnvironment(p.pid);
    if (std::find(environment.begin(), environment.end(), "SWAYSOCK=" + swaysock) == environment.end()) continue;
    for (std::string& picture : swaybgPictures(p.argv)) found.push_back(std::move(picture));
  }
  return found;
}

DesktopLayout swayLayout(const std::string& json) {
  DesktopLayout layout;
  layout.spanned = false;
  Value outputs;
  if (!readValue(json, &outputs)) return layout;
  for (const Value& o : outputs.items) {
    const Value& mode = o.at("current_mode");
    const double width = mode.at("width").x, height = mode.at("height").x;
    if (o.at("active").x != 1 || !(width >= 1 && width <= 32767 && height >= 1 && height <= 32767)) continue;
    Monitor m = {o.at("name").text, 0, 0, static_cast<int>(width), static_cast<int>(height)};
    const std::string& turn = o.at("transform").text;
    if (turn.find("90") != std::string::npos || turn.find("270") != std::string::npos)
      std::swap(m.width, m.height);  // turned a quarter
    layout.monitors.push_back(m);
  }
  largestFirst(&layout.monitors);
  return layout;
}

Wallpaper swayBackgrounds(const std::string& json) {
  Wallpaper found;
  Value reply;
  if (!readValue(json, &reply)) return found;
  std::stringstream lines(reply.at("config").text);
  std::string block;  // the output whose { ... } block we are in
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();  // CRLF ends too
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
