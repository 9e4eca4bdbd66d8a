// Choosing the desktop.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "desktop/backend.h"

/// The desktop that auto-detection picks from the environment as `env`
/// reads it: "gnome", "kde", "xfce", "sway", else "x11" (used when a display
/// answers).
std::string detectDesktop(const std::function<const char*(const char*)>& env);
/// The desktop a choice names: "x11", "gnome"..., "log:FILE", "none";
/// "auto" or empty: detected. The no desktop when it names none or the
/// detected one cannot be reached.
std::unique_ptr<Desktop> makeDesktop(const std::string& choice);
/// The desktop HELIORAMA_DESKTOP names (see makeDesktop).
std::unique_ptr<Desktop> chooseDesktop();
/// Whether XDG_CURRENT_DESKTOP names Cinnamon (GNOME's settings under
/// Cinnamon's own schema).
bool isCinnamon(const char* currentDesktop);
