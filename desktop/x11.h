// What the X display tells the other desktops: RandR's monitors and outputs.
#pragma once
#include <string>
#include <vector>

#include "desktop/desktop.h"

/// The X display's RandR monitors on its root window, the primary (else the
/// largest) first, when the display can be opened.
bool x11Layout(DesktopLayout* layout);
/// Names of the X display's connected outputs (RandR).
std::vector<std::string> x11OutputNames();
