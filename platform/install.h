// Where the programs find their data and work when they are installed
// (<prefix>/bin beside <prefix>/share/heliorama), as opposed to a run or
// build directory that holds everything itself.
#pragma once
#include <string>

/// <prefix>/share/heliorama when this program runs from <prefix>/bin and
/// that directory exists; "" otherwise (a run or build directory).
std::string installedDataDir();

/// <prefix>/share/doc/heliorama for an installed program (its README and
/// copyright); "" otherwise.
std::string installedDocDir();

/// HOME, else the user's entry in the password database; "" when neither
/// names one.
std::string homeDirectory();

/// ${XDG_DATA_HOME:-$HOME/.local/share}/heliorama: an installed program's
/// per-user directory ("" without a home directory).
std::string userDataDir();

/// ${XDG_CONFIG_HOME:-$HOME/.config}: where desktops keep their settings
/// ("" without a home directory).
std::string configHome();

/// ${XDG_STATE_HOME:-$HOME/.local/state}/heliorama: the user's lock and
/// wallpaper record, whatever directory a program runs in ("" without a
/// home directory).
std::string userStateDir();

/// An installed program started in a directory that does not hold
/// `ownFile` works in the per-user directory: made (0700) when missing and
/// made current. False with a reason when it cannot be.
bool enterUserDirectory(const char* ownFile, std::string* why);

/// `name` in the current directory when it is there, else the installed
/// copy when there is one, else `name` (which then fails to open).
std::string dataFile(const char* name);
