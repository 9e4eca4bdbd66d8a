// LXQt: pcmanfm-qt draws the desktop. It fits one picture on each monitor:
// the picture is made at the first monitor's size.
#include "desktop/pcmanfm_desktop.h"

std::unique_ptr<Desktop> makeLxqtDesktop() {
  return std::make_unique<PcmanfmDesktop>(
      PcmanfmFlavour{"lxqt", "pcmanfm-qt", "lxqt", "settings.conf", "Wallpaper", "WallpaperMode", "fit", false});
}
