// The thin entry: the setup strings, and the rule that keeps the user's
// wallpaper safe on every desktop. Before globe's first picture replaces
// the user's wallpaper, that wallpaper is recorded (GLOBE.WALLPAPER); if it
// cannot be, globe's picture is not shown. "none" gives the record back
// only where the desktop still shows globe's picture, and the record goes
// once given back or once the user has put something else there.
#include "desktop/desktop.h"

#include <cstdlib>
#include <cstring>

#include "desktop/backend.h"
#include "desktop/chooser.h"
#include "desktop/record.h"

namespace {

std::unique_ptr<Desktop> desktop;  // chosen by WinQueryObject
bool usersRecorded = false;
std::string lastError;

Desktop& chosen() {
  if (!desktop) desktop = chooseDesktop();
  return *desktop;
}

bool failed(const std::string& why) {
  lastError = why;
  return false;
}

// What shows now is recorded unless it is globe's own (a crashed run's:
// the record it left stays).
bool recordUsersWallpaper() {
  Wallpaper now;
  if (!desktop->read(&now, &lastError)) return false;
  if (now.empty() || desktop->showsOurs(now)) return true;
  std::string why;
  if (!saveWallpaperRecord(desktop->name(), now, &why))
    return failed("cannot record it: " + why);
  return true;
}

bool show(const std::vector<DesktopPicture>& pictures) {
  if (!usersRecorded && !recordUsersWallpaper()) return false;
  usersRecorded = true;
  return desktop->show(pictures, &lastError);
}

bool giveBack() {
  Wallpaper now, record;
  if (!desktop->read(&now, &lastError)) return false;
  std::string why;
  if (desktop->showsOurs(now)) {
    loadWallpaperRecord(desktop->name(), &record);
    if (!desktop->giveBack(record, now, &lastError)) return false;
  } else {
    desktop->forget();  // the user put a wallpaper of their own there
  }
  if (!saveWallpaperRecord(desktop->name(), {}, &why)) return failed("given back, but " + why);
  return true;
}

}  // namespace

HOBJECT WinQueryObject(const char* objectId) {
  if (strcmp(objectId, "<WP_DESKTOP>") != 0) return 0;
  desktop = chooseDesktop();
  usersRecorded = false;
  return strcmp(desktop->name(), "none") == 0 ? 0 : 1;
}

bool desktopChosenNone() {
  const char* chosen = getenv("HELIORAMA_DESKTOP");
  return chosen && strcmp(chosen, "none") == 0;
}

bool WinSetObjectData(HOBJECT object, const char* setup) {
  lastError.clear();
  if (object != 1 || !desktop) return false;
  const char prefix[] = "BACKGROUND=";
  if (strncmp(setup, prefix, sizeof prefix - 1) != 0) return failed("unknown setup string");
  const std::string path = setup + sizeof prefix - 1;
  if (path == "none") return giveBack();
  return show({{nullptr, 0, 0, path}});
}

bool desktopShow(HOBJECT object, const std::vector<DesktopPicture>& pictures) {
  lastError.clear();
  return object == 1 && desktop && !pictures.empty() && show(pictures);
}

std::string desktopError() { return lastError; }

// Sizes a picture can have, and places that add up without overflow: a
// desktop's answer beyond them is no answer.
bool usable(const DesktopLayout& layout) {
  const auto size = [](int v) { return v >= 1 && v <= 32767; };
  const auto place = [](int v) { return v >= -32767 && v <= 32767; };
  if (layout.monitors.empty() || (layout.spanned && (!size(layout.width) || !size(layout.height)))) return false;
  for (const Monitor& m : layout.monitors)
    if (!size(m.width) || !size(m.height) || !place(m.x) || !place(m.y)) return false;
  return true;
}

bool desktopLayout(DesktopLayout* layout) {
  *layout = DesktopLayout();
  std::string why;  // the panel tells only when a picture cannot be shown
  return chosen().layout(layout, &why) && usable(*layout);
}

bool desktopScreenSize(int* width, int* height) {
  DesktopLayout layout;
  if (!desktopLayout(&layout)) return false;
  *width = layout.monitors.front().width;
  *height = layout.monitors.front().height;
  return true;
}
