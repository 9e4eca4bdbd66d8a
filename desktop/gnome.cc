// GNOME (and Unity, Budgie; Cinnamon under its own schema): the background
// in GSettings, picture-uri and picture-uri-dark (dark mode too), one
// picture spanned over the monitors as mutter lays them out.
#include <cstdlib>

#include "desktop/backend.h"
#include "desktop/chooser.h"
#include "desktop/mutter_state.h"

namespace {

// The keys globe changes, and so records.
const char* const kKeys[] = {"picture-uri", "picture-uri-dark", "picture-options"};

// GSettings values are GVariant text: a string in single quotes.
std::string gvariantString(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

class Gnome : public Desktop {
 public:
  Gnome()
      : schema_(isCinnamon(getenv("XDG_CURRENT_DESKTOP")) ? "org.cinnamon.desktop.background"
                                                         : "org.gnome.desktop.background") {}
  const char* name() const override { return "gnome"; }

  bool read(Wallpaper* now, std::string* err) override {
    for (const char* key : kKeys) {
      std::string value;
      if (!callTool({"gsettings", "get", schema_, key}, &value, err)) return false;
      while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
      now->emplace_back(key, value);
    }
    return true;
  }

  // Mutter's own view (modes, scale, layout); RandR where it has none
  // (Cinnamon's muffin).
  bool layout(DesktopLayout* layout, std::string* err) override {
    std::string state;
    return (callTool({"gdbus", "call", "--session", "--timeout", "5", "--dest", "org.gnome.Mutter.DisplayConfig",
                 "--object-path", "/org/gnome/Mutter/DisplayConfig", "--method",
                 "org.gnome.Mutter.DisplayConfig.GetCurrentState"},
                &state, err) &&
            mutterLayout(state, layout)) ||
           Desktop::layout(layout, err);
  }

  // A picture key the user set to a picture of theirs is their pick, with
  // the options shown beside it.
  void takeUsersPicks(const Wallpaper& now, Wallpaper* record) override {
    bool picked = false;
    for (const auto& [key, value] : now)
      if (key != "picture-options" && !isGlobePicture(value)) {
        putSetting(record, key, value);
        picked = true;
      }
    for (const auto& [key, value] : now)
      if (key == "picture-options" && picked) putSetting(record, key, value);
  }

  // The picture counts as shown once a picture key names it, whatever
  // the other keys did.
  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override {
    const std::string uri = gvariantString(fileUri(pictures.front().path));
    bool named = false;
    for (const auto& [key, value] : Wallpaper{{"picture-uri", uri}, {"picture-uri-dark", uri}, {"picture-options", "spanned"}}) {
      std::string why;
      if (callTool({"gsettings", "set", schema_, key, value}, nullptr, &why)) {
        named = named || key != "picture-options";
      } else if (err->empty()) {
        *err = why;
      }
      if (!named) return false;  // nothing of it shows
    }
    return true;
  }

  // Each picture key back where it still names globe's picture (the user
  // may have picked another for light or dark mode), the options first: cut
  // short in between, a picture key still names globe's picture, and the
  // next run does not take globe's options for the user's.
  bool giveBack(const Wallpaper& record, const Wallpaper& now, std::string* err) override {
    Wallpaper back;
    for (const auto& [key, value] : now) {
      if (!isGlobePicture(value)) continue;
      for (const auto& kept : record)
        if (kept.first == key) back.push_back(kept);
    }
    for (const auto& kept : record)
      if (kept.first == "picture-options" && !back.empty()) back.insert(back.begin(), kept);
    if (record.empty()) back = {{"picture-options", "none"}};
    return set(back, err);
  }

 private:
  bool set(const Wallpaper& values, std::string* err) {
    for (const auto& [key, value] : values)
      if (!callTool({"gsettings", "set", schema_, key, value}, nullptr, err)) return false;
    return true;
  }

  std::string schema_;
};

}  // namespace

std::unique_ptr<Desktop> makeGnomeDesktop() { return std::make_unique<Gnome>(); }
