// The desktop object: where a wallpaper goes, as globe sees it.
//
// The desktop comes from HELIORAMA_DESKTOP: "x11" (a pixmap on the root
// window), "gnome" (GSettings), "kde" (plasmashell scripting), "xfce"
// (xfconf), "sway" (swaymsg), "log:FILE" (each setup string appended to FILE
// as a line), "none"; unset or "auto" detects it from the session
// (XDG_CURRENT_DESKTOP, SWAYSOCK, DISPLAY). Each desktop lives in a file of
// its own behind desktop/backend.h; this is the thin entry the programs call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using HOBJECT = uint32_t;

/// A picture to show: its pixels in memory when the caller has them (rows
/// bottom first, blue-green-red, unpadded; null: read from the file) and the
/// bitmap file at path, which the desktop may name.
struct DesktopPicture {
  const uint8_t* rows;  // bottom row first, blue-green-red
  int width, height;
  std::string path;
  size_t stride = 0;  // bytes from one row to the next; 0: width * 3
  size_t rowBytes() const { return stride ? stride : static_cast<size_t>(width) * 3; }
};

/// A monitor: its size in the pixels of its picture, which are the
/// monitor's own wherever the desktop allows; its place in the spanned
/// picture, or (one picture per monitor) where the desktop puts it.
struct Monitor {
  std::string name;
  int x, y, width, height;
};

/// How the chosen desktop shows pictures: one picture of width x height
/// spanned over all monitors, each showing its area of it; or one picture
/// per monitor size, each monitor showing the one of its size. The monitor
/// the panel's globe diameter refers to (the primary, else the largest)
/// comes first.
struct DesktopLayout {
  int width = 0, height = 0;
  bool spanned = true;
  std::vector<Monitor> monitors;
};

/// Chooses the desktop (again, from the environment). Returns the handle of
/// the object "<WP_DESKTOP>", 0 when no wallpaper back-end is available.
HOBJECT WinQueryObject(const char* objectId);
/// True when the user chose no desktop (HELIORAMA_DESKTOP=none).
bool desktopChosenNone();
/// Applies a setup string: "BACKGROUND=path" shows the bitmap file,
/// "BACKGROUND=none" gives back the wallpaper globe replaced. Returns true
/// when the desktop took it (a picture: any part of it); see desktopError()
/// otherwise.
bool WinSetObjectData(HOBJECT object, const char* setup);
/// Shows the pictures made for the layout desktopLayout gave last: one
/// spanned picture, or one per monitor size. "BACKGROUND=path" is one
/// picture for every monitor. True when the desktop took any part of them.
bool desktopShow(HOBJECT object, const std::vector<DesktopPicture>& pictures);
/// One line telling why the last request failed, or what part of a
/// picture it took the desktop did not; empty when all went well.
std::string desktopError();
/// After a show the desktop took: what the user should know all the same
/// (one line), else empty.
std::string desktopNotice();

/// What a give-back found and did.
enum class GiveBack {
  notShown,         // globe's picture was not on show: nothing to give back
  givenBack,        // the record given back, and read back from the desktop
  plainBackground,  // no record: globe's picture replaced by the plain background
  failed,           // desktopError says why; the record stays
};
/// Gives the user's wallpaper back, as "BACKGROUND=none" does.
GiveBack desktopGiveBack(HOBJECT object);

/// The chosen desktop's name ("gnome", "x11", "log"...); empty before
/// WinQueryObject.
std::string desktopName();
/// The chosen desktop's monitors as they are now; false when it cannot
/// tell.
bool desktopLayout(DesktopLayout* layout);
/// The size of the chosen desktop's first monitor, when it can tell.
bool desktopScreenSize(int* width, int* height);
