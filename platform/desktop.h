// The desktop object: where a wallpaper goes.
//
// The back-end comes from HELIORAMA_DESKTOP: "x11" (a pixmap on the root
// window), "gnome" (GSettings picture-uri and picture-uri-dark), "kde"
// (plasma-apply-wallpaperimage), "xfce" (xfconf-query on every last-image
// property), "sway" (swaymsg output * bg), "log:FILE" (each setup string
// appended to FILE as a line), "none"; unset or "auto" detects it from the
// session (XDG_CURRENT_DESKTOP, SWAYSOCK, DISPLAY).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using HOBJECT = uint32_t;

/// The handle of the object with this id ("<WP_DESKTOP>"), 0 when no
/// wallpaper back-end is available.
HOBJECT WinQueryObject(const char* objectId);
/// True when the user chose no desktop (HELIORAMA_DESKTOP=none).
bool desktopChosenNone();
/// Applies a setup string ("BACKGROUND=path" or "BACKGROUND=none").
/// Returns true when the desktop took it; see desktopError() otherwise.
bool WinSetObjectData(HOBJECT object, const char* setup);
/// One line telling why the last WinSetObjectData failed.
std::string desktopError();

/// The back-end that auto-detection picks, from the environment as `env`
/// reads it ("gnome", "kde", "xfce", "sway", "x11" or "none"). x11Reachable
/// tells whether the X display can be opened.
std::string detectDesktop(const std::function<const char*(const char*)>& env, bool x11Reachable);

using Command = std::vector<std::string>;
/// The commands that show `path` (empty: remove the picture) on a desktop
/// run by tools. For xfce, xfceProperties lists the channel's properties and
/// xfceOutputs the names of the connected outputs.
std::vector<Command> desktopCommands(const std::string& backend, const std::string& path,
                                     const std::vector<std::string>& xfceProperties = {},
                                     const std::string& gnomeSchema = "org.gnome.desktop.background",
                                     const std::vector<std::string>& xfceOutputs = {});

/// A picture in memory: rows bottom row first, blue-green-red, unpadded.
struct DesktopFrame {
  const uint8_t* rows;
  int width, height;
};

/// The picture about to be published under `path`, in memory, for back-ends
/// that upload pixels (x11) instead of reading the file back. It must stay
/// valid until WinSetObjectData with that path returns.
void desktopFrame(const std::string& path, const DesktopFrame& frame);

/// The largest current mode in the output list of `swaymsg -t get_outputs
/// -r` (JSON); false when it lists none.
bool largestSwayOutput(const std::string& json, int* width, int* height);
/// The same from the running sway (SWAYSOCK).
bool swayScreenSize(int* width, int* height);

/// Names of the X display's connected outputs (RandR).
std::vector<std::string> x11OutputNames();
/// Size of the X display's primary monitor (else its largest), when the
/// display can be opened.
bool x11ScreenSize(int* width, int* height);
/// Shows the picture on the root window: `frame` when given, else the
/// bitmap file at path (empty path: the picture another program showed
/// before, else black). False with a reason in *error when it cannot.
bool x11SetBackground(const std::string& path, const DesktopFrame* frame, std::string* error);
