// Built without X11 headers: no x11 back-end and no X screen size.
#include "platform/desktop.h"

bool x11ScreenSize(int*, int*) { return false; }

std::vector<std::string> x11OutputNames() { return {}; }

bool x11SetBackground(const std::string&, const DesktopFrame*, std::string* error) {
  *error = "this globe was built without X11";
  return false;
}
