// Choosing the desktop.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "desktop/backend.h"

/// The desktop that auto-detection picks from the environment as `env`
/// reads it: "gnome", "kde", "xfce", "sway", else "x11" (when a display
/// answers).
std::string detectDesktop(const std::function<const char*(const char*)>& env);
/// The desktop HELIORAMA_DESKTOP names ("auto" or unset: detected); the no
/// desktop ("none") when it names none or the named one cannot be reached.
std::unique_ptr<Desktop> chooseDesktop();
/// Whether XDG_CURRENT_DESKTOP names Cinnamon (GNOME's settings under
/// Cinnamon's own schema).
bool isCinnamon(const char* currentDesktop);
