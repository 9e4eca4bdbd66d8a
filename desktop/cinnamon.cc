// Cinnamon: its own GSettings schema, one picture key (a file URI), one
// picture spanned over the monitors (RandR's: muffin has no mutter state).
#include "desktop/gsettings_background.h"

std::unique_ptr<Desktop> makeCinnamonDesktop() {
  return std::make_unique<GSettingsBackground>(
      BackgroundSchema{"cinnamon", "org.cinnamon.desktop.background", {"picture-uri"}, true});
}
