// LXQt: pcmanfm-qt draws the desktop, one window over the whole screen
// (all monitors), which shows one picture: a spanned picture of the
// screen's size, each monitor's globe in its place. pcmanfm-qt applies a
// mode it is given only when its settings name another (its window may
// show a mode they do not name), so globe never changes it: at the
// screen's size the picture shows the same in each mode that shows a
// picture, and the user's picture comes back as they saw it.
#include "desktop/pcmanfm_desktop.h"

std::unique_ptr<Desktop> makeLxqtDesktop() {
  return std::make_unique<PcmanfmDesktop>(
      PcmanfmFlavour{"lxqt", "pcmanfm-qt", "lxqt", "settings.conf", "Wallpaper", "WallpaperMode", nullptr, true});
}
