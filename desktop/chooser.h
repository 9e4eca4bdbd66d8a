// Choosing the desktop.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "desktop/backend.h"

/// The desktop that auto-detection picks from the environment as `env`
/// reads it: "cinnamon", "mate", "lxqt", "lxde", "gnome", "kde", "xfce",
/// "sway", "layer-shell" (another Wayland compositor), else "x11" (used
/// when a display answers).
std::string detectDesktop(const std::function<const char*(const char*)>& env);
/// The desktop a choice names: "x11", "gnome"..., "log:FILE", "none";
/// "auto" or empty: detected. The no desktop when it names none or the
/// detected one cannot be reached.
std::unique_ptr<Desktop> makeDesktop(const std::string& choice);
/// The desktop HELIORAMA_DESKTOP names (see makeDesktop).
std::unique_ptr<Desktop> chooseDesktop();
