// XFCE: xfdesktop's xfconf channel xfce4-desktop, one backdrop per monitor
// and workspace, each with its last-image and image-style: globe's picture
// spanning the screens (RandR's), a globe for each monitor in it. The
// channel is listed once a refresh; only the properties that differ are
// set.
#include <map>
#include <sstream>

#include "desktop/backend.h"
#include "desktop/x11.h"

namespace {

const std::string kImage = "/last-image", kStyle = "/image-style";
const char kSpanning[] = "6", kNoImage[] = "0";

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string backdropOf(const std::string& property) {
  return property.substr(0, property.rfind('/'));
}

class Xfce : public Desktop {
 public:
  const char* name() const override { return "xfce"; }

  bool read(Wallpaper* now, std::string* err) override {
    std::map<std::string, std::string> channel;
    if (!list(&channel, err)) return false;
    for (const auto& [key, value] : channel)
      if (endsWith(key, kImage) || endsWith(key, kStyle)) now->emplace_back(key, value);
    return true;
  }

  // Each backdrop that has a picture gets ours, spanning. A fresh session
  // lists none yet: then the first workspace of each output, named as
  // xfdesktop names them ("monitor" + the output's name).
  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override {
    const DesktopPicture& picture = pictures.front();
    std::map<std::string, std::string> channel;
    if (!list(&channel, err)) return false;
    std::vector<std::string> backdrops;
    for (const auto& [key, value] : channel)
      if (endsWith(key, kImage)) backdrops.push_back(backdropOf(key));
    if (backdrops.empty())
      for (const std::string& output : x11OutputNames())
        backdrops.push_back("/backdrop/screen0/monitor" + output + "/workspace0");
    if (backdrops.empty()) {
      *err = "xfce4-desktop: no backdrop and no monitor found";
      return false;
    }
    bool any = false;  // shown when any backdrop took it
    for (const std::string& b : backdrops) {
      std::string why;
      if (set(channel, b + kImage, "string", picture.path, &why) && set(channel, b + kStyle, "int", kSpanning, &why))
        any = true;
      else if (err->empty())
        *err = why;
    }
    return any;
  }

  // Each backdrop that shows a picture of the user's: its picture and style.
  void takeUsersPicks(const Wallpaper& now, Wallpaper* record) override {
    const std::map<std::string, std::string> shown(now.begin(), now.end());
    for (const auto& [key, value] : now) {
      if (!endsWith(key, kImage) || isGlobePicture(value)) continue;
      putSetting(record, key, value);
      const auto style = shown.find(backdropOf(key) + kStyle);
      if (style != shown.end()) putSetting(record, style->first, style->second);
    }
  }

  // The recorded picture and style of each backdrop that shows ours; a
  // backdrop that came during the run (a monitor plugged in) gets the
  // user's first recorded one; no picture where nothing was recorded.
  bool giveBack(const Wallpaper& record, const Wallpaper& now, std::string* err) override {
    std::map<std::string, std::string> channel(now.begin(), now.end()), kept;
    for (const auto& [key, value] : record)
      if (key.compare(0, 10, "/backdrop/") == 0 && (endsWith(key, kImage) || endsWith(key, kStyle)))
        kept[key] = value;  // a damaged record sets no other property
    std::string main;  // the first backdrop recorded whole
    for (const auto& [key, value] : record)
      if (main.empty() && endsWith(key, kImage) && kept.count(key) && kept.count(backdropOf(key) + kStyle))
        main = backdropOf(key);
    for (const auto& [key, value] : now) {
      if (!endsWith(key, kImage) || !isGlobePicture(value)) continue;
      const std::string b = backdropOf(key);
      const std::string from = kept.count(b + kImage) && kept.count(b + kStyle) ? b : main;
      const bool ok = !from.empty() ? set(channel, b + kImage, "string", kept[from + kImage], err) &&
                                          set(channel, b + kStyle, "int", kept[from + kStyle], err)
                                    : set(channel, b + kStyle, "int", kNoImage, err);
      if (!ok) return false;
    }
    return true;
  }

 private:
  // The channel as "property   value" lines.
  bool list(std::map<std::string, std::string>* channel, std::string* err) {
    std::string listing;
    if (!callTool({"xfconf-query", "-c", "xfce4-desktop", "-l", "-v"}, &listing, err)) return false;
    std::stringstream in(listing);
    for (std::string line; std::getline(in, line);) {
      const size_t space = line.find(' ');
      const size_t start = space == std::string::npos ? space : line.find_first_not_of(' ', space);
      (*channel)[line.substr(0, space)] = start == std::string::npos ? "" : line.substr(start);
    }
    return true;
  }

  bool set(const std::map<std::string, std::string>& channel, const std::string& property, const char* type,
           const std::string& value, std::string* err) {
    const auto it = channel.find(property);
    if (it != channel.end() && it->second == value) return true;
    return callTool({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-n", "-t", type, "-s", value}, nullptr, err);
  }
};

}  // namespace

std::unique_ptr<Desktop> makeXfceDesktop() { return std::make_unique<Xfce>(); }
