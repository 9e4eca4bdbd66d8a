// The desktop object: where a wallpaper goes. The back-end is chosen by
// HELIORAMA_DESKTOP: "log:FILE" appends each setup string as one line to
// FILE; "none" (and, for now, anything else) means no desktop.
#pragma once
#include <cstdint>

using HOBJECT = uint32_t;

/// The handle of the object with this id ("<WP_DESKTOP>"), 0 if there is none.
HOBJECT WinQueryObject(const char* objectId);
/// Applies a setup string ("BACKGROUND=path" or "BACKGROUND=none").
/// Returns true when the desktop took it.
bool WinSetObjectData(HOBJECT object, const char* setup);
