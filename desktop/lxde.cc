// LXDE: pcmanfm draws the desktop; its "screen" mode spans one picture over
// all monitors (RandR's layout).
#include "desktop/pcmanfm_desktop.h"

std::unique_ptr<Desktop> makeLxdeDesktop() {
  return std::make_unique<PcmanfmDesktop>(
      PcmanfmFlavour{"lxde", "pcmanfm", "LXDE", "desktop-items-0.conf", "wallpaper", "wallpaper_mode", "screen", true});
}
