// The thin entry: the setup strings, and the rule that keeps the user's
// wallpaper safe on every desktop. Before each picture, what the desktop
// shows of the user's own (at first all of it; later a new pick of theirs)
// goes into the user's record; if it cannot, globe's picture is not shown.
// "none" gives the record back only where the desktop still shows globe's
// picture, and the record goes once given back or once the user has put
// something else there.
#include "desktop/desktop.h"

#include <cstdlib>
#include <cstring>

#include "desktop/backend.h"
#include "desktop/chooser.h"
#include "desktop/record.h"
#include "platform/system.h"

namespace {

std::unique_ptr<Desktop> desktop;  // chosen by WinQueryObject
std::string lastError;

Desktop& chosen() {
  if (!desktop) desktop = chooseDesktop();
  return *desktop;
}

bool failed(const std::string& why) {
  lastError = why;
  return false;
}

// What shows now of the user's own joins their record (a crashed run's
// picture is not theirs: the record it left stays).
bool recordUsersWallpaper() {
  Wallpaper now, record;
  std::string why;
  if (!desktop->read(&now, &lastError)) return false;
  if (!loadWallpaperRecord(desktop->name(), &record, &why)) return failed("cannot record it: " + why);
  Wallpaper updated = record;
  desktop->takeUsersPicks(now, &updated);
  if (updated != record && !saveWallpaperRecord(desktop->name(), updated, &why))
    return failed("cannot record it: " + why);
  return true;
}

// True when the desktop took any part of the pictures; lastError says what
// it did not take.
bool show(const std::vector<DesktopPicture>& pictures) {
  return recordUsersWallpaper() && desktop->show(pictures, &lastError);
}

// Whether the desktop's own store, read again, took the give-back within
// a while (some desktops apply a change a moment later): it no longer
// names globe's picture, or at least changed (to a plain background where
// there was no record). A tool that said yes without a session behind it
// (gsettings without its bus) changed nothing.
bool readsBackAsGiven(const Wallpaper& before) {
  for (int k = 0; k < 20; ++k) {
    Wallpaper after;
    std::string why;
    if (desktop->read(&after, &why) && (!desktop->showsOurs(after) || after != before)) return true;
    DosSleep(100);
  }
  return false;
}

GiveBack giveBack() {
  Wallpaper now, record;
  if (!desktop->read(&now, &lastError)) return GiveBack::failed;
  std::string why;
  GiveBack did = GiveBack::notShown;
  if (desktop->showsOurs(now)) {
    if (!loadWallpaperRecord(desktop->name(), &record, &lastError)) return GiveBack::failed;
    if (!desktop->giveBack(record, now, &lastError)) return GiveBack::failed;
    if (desktop->readsBack() && !readsBackAsGiven(now)) {
      lastError = "the desktop still shows globe's picture: your wallpaper was not given back";
      return GiveBack::failed;
    }
    did = record.empty() && !desktop->overTheUsersOwn() ? GiveBack::plainBackground : GiveBack::givenBack;
  } else {
    desktop->forget();  // the user put a wallpaper of their own there
  }
  if (!saveWallpaperRecord(desktop->name(), {}, &why)) {
    lastError = "given back, but " + why;
    return GiveBack::failed;
  }
  return did;
}

}  // namespace

HOBJECT WinQueryObject(const char* objectId) {
  if (strcmp(objectId, "<WP_DESKTOP>") != 0) return 0;
  desktop = chooseDesktop();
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
  if (path == "none") return giveBack() != GiveBack::failed;
  return show({{nullptr, 0, 0, path}});
}

bool desktopShow(HOBJECT object, const std::vector<DesktopPicture>& pictures) {
  lastError.clear();
  return object == 1 && desktop && !pictures.empty() && show(pictures);
}

std::string desktopError() { return lastError; }

std::string desktopNotice() { return desktop ? desktop->notice() : ""; }

GiveBack desktopGiveBack(HOBJECT object) {
  lastError.clear();
  if (object != 1 || !desktop) return GiveBack::failed;
  return giveBack();
}

std::string desktopName() { return desktop ? desktop->name() : ""; }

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
