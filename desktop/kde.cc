// KDE Plasma: plasma-apply-wallpaperimage shows the picture on every
// desktop; plasmashell's scripting (kde_script.h) reads and gives back each
// desktop's own wallpaper.
#include "desktop/backend.h"
#include "desktop/kde_script.h"

namespace {

class Kde : public Desktop {
 public:
  const char* name() const override { return "kde"; }

  bool read(Wallpaper* now) override {
    std::string listing;
    if (!run(kdeReadCommand(), &listing)) return false;
    *now = kdeWallpapers(listing);
    if (now->empty()) error_ = "plasmashell listed no desktop";
    return !now->empty();
  }

  bool show(const std::vector<DesktopPicture>& pictures) override {
    const DesktopPicture& picture = pictures.front();
    if (picture.path.find('\'') != std::string::npos) {  // the tool refuses such paths
      error_ = "plasma-apply-wallpaperimage cannot show a path with a single quote";
      return false;
    }
    return run({"plasma-apply-wallpaperimage", picture.path});
  }

  // Only the desktops that show globe's picture get theirs back.
  bool giveBack(const Wallpaper& record, const Wallpaper& now) override {
    std::vector<std::string> ours;
    for (const auto& [key, value] : now)
      if (key.size() > 6 && key.compare(key.size() - 6, 6, "/Image") == 0 && isGlobePicture(value))
        ours.push_back(key.substr(0, key.size() - 6));
    Wallpaper back;
    for (const auto& entry : record)
      for (const std::string& id : ours)
        if (entry.first.compare(0, id.size() + 1, id + "/") == 0) back.push_back(entry);
    if (!record.empty() && back.empty()) return true;  // none of them was recorded
    const Command command = record.empty() ? kdePlainBlackCommand(ours) : kdeRestoreCommand(back);
    if (command.empty()) {
      error_ = "the kept KDE wallpaper is damaged";
      return false;
    }
    return run(command);
  }
};

}  // namespace

std::unique_ptr<Desktop> makeKdeDesktop() { return std::make_unique<Kde>(); }
