// GNOME's monitors as mutter has them.
#pragma once
#include <string>

#include "desktop/desktop.h"

/// GNOME's monitors from the text gdbus prints for mutter's
/// org.gnome.Mutter.DisplayConfig.GetCurrentState: one picture spanned
/// over them; false when the text is not such a state.
bool mutterLayout(const std::string& state, DesktopLayout* layout);
