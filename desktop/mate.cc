// MATE (caja draws the desktop): GSettings' org.mate.background, its
// picture-filename a plain path, one picture spanned over the monitors
// (RandR's).
#include "desktop/gsettings_background.h"

std::unique_ptr<Desktop> makeMateDesktop() {
  return std::make_unique<GSettingsBackground>(
      BackgroundSchema{"mate", "org.mate.background", {"picture-filename"}, false});
}
