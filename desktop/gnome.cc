// GNOME (and Unity, Budgie, GNOME Flashback): the background in GSettings,
// picture-uri and picture-uri-dark (dark mode too), one picture spanned
// over the monitors as mutter lays them out.
#include "desktop/gsettings_background.h"
#include "desktop/mutter_state.h"

namespace {

class Gnome : public GSettingsBackground {
 public:
  Gnome() : GSettingsBackground({"gnome", "org.gnome.desktop.background", {"picture-uri", "picture-uri-dark"}, true}) {}

  // Mutter's own view (modes, scale, layout); RandR where it has none.
  bool layout(DesktopLayout* layout, std::string* err) override {
    std::string state;
    return (callTool({"gdbus", "call", "--session", "--timeout", "5", "--dest", "org.gnome.Mutter.DisplayConfig",
                      "--object-path", "/org/gnome/Mutter/DisplayConfig", "--method",
                      "org.gnome.Mutter.DisplayConfig.GetCurrentState"},
                     &state, err) &&
            mutterLayout(state, layout)) ||
           Desktop::layout(layout, err);
  }
};

}  // namespace

std::unique_ptr<Desktop> makeGnomeDesktop() { return std::make_unique<Gnome>(); }
