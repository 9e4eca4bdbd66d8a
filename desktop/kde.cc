// KDE Plasma: plasmashell's scripting (kde_script.h) puts on each desktop
// the picture of its screen, reads and gives back each desktop's own
// wallpaper. The screens' physical modes come from KScreen on Wayland,
// where Plasma's own geometry is in scaled units; on X11 from Plasma.
#include <algorithm>
#include <cstdlib>

#include "desktop/backend.h"
#include "desktop/kde_script.h"

namespace {

class Kde : public Desktop {
 public:
  const char* name() const override { return "kde"; }

  bool read(Wallpaper* now, std::string* err) override {
    std::string listing;
    if (!callTool(kdeReadCommand(), &listing, err)) return false;
    *now = kdeWallpapers(listing);
    if (now->empty()) *err = "plasmashell listed no desktop";
    return !now->empty();
  }

  bool layout(DesktopLayout* layout, std::string* err) override {
    std::string listing;
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland && callTool({"kscreen-doctor", "-j"}, &listing, err) && kscreenLayout(listing, layout)) {
      monitors_ = layout->monitors;
      return true;
    }
    if (!callTool(kdeScreensCommand(), &listing, err)) return false;
    *layout = kdeLayout(listing);
    monitors_ = layout->monitors;
    return true;
  }

  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override {
    return callTool(kdeShowCommand(monitors_, pictures), nullptr, err);
  }

  // Each desktop that shows no picture of globe's: all its settings.
  void takeUsersPicks(const Wallpaper& now, Wallpaper* record) override {
    const std::vector<std::string> ours = oursIn(now);
    for (const auto& [key, value] : now)
      if (std::find(ours.begin(), ours.end(), idOf(key)) == ours.end()) putSetting(record, key, value);
  }

  // Only the desktops that show globe's picture get theirs back; one that
  // came during the run (a monitor plugged in) gets the first recorded
  // desktop's.
  bool giveBack(const Wallpaper& record, const Wallpaper& now, std::string* err) override {
    const std::vector<std::string> ours = oursIn(now);
    const std::string main = record.empty() ? "" : idOf(record.front().first);
    Wallpaper back;
    for (const std::string& id : ours) {
      bool recorded = false;
      for (const auto& entry : record) recorded = recorded || idOf(entry.first) == id;
      for (const auto& [key, value] : record)
        if (idOf(key) == (recorded ? id : main)) back.emplace_back(id + key.substr(idOf(key).size()), value);
    }
    const Command command = record.empty() ? kdePlainBlackCommand(ours) : kdeRestoreCommand(back);
    if (command.empty()) {
      *err = "the kept KDE wallpaper is damaged";
      return false;
    }
    return callTool(command, nullptr, err);
  }

 private:
  // "<id>/Image" is "<id>".
  static std::string idOf(const std::string& key) { return key.substr(0, key.rfind('/')); }
  static std::vector<std::string> oursIn(const Wallpaper& now) {
    std::vector<std::string> ours;
    for (const auto& [key, value] : now)
      if (key.size() > 6 && key.compare(key.size() - 6, 6, "/Image") == 0 && isGlobePicture(value))
        ours.push_back(idOf(key));
    return ours;
  }

  std::vector<Monitor> monitors_;  // as the last layout found them
};

}  // namespace

std::unique_ptr<Desktop> makeKdeDesktop() { return std::make_unique<Kde>(); }
