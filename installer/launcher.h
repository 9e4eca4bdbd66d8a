// The text of a freedesktop launcher (.desktop file) for a program object.
#pragma once
#include <map>
#include <string>
#include <vector>

/// Splits a command line the way programs of the old platform received it:
/// blanks separate arguments, double quotes group and are removed, nothing
/// else is special.
std::vector<std::string> splitParameters(const std::string& line);

/// Whether a launcher's text holds the line MAKDSK writes into every
/// launcher it makes: only such a file is MAKDSK's to remove.
bool hasObjectMark(const std::string& text);

/// The launcher for a program object with this title and these setup
/// settings (EXENAME, PARAMETERS, STARTUPDIR, ICONFILE, PROGTYPE; EXENAME
/// must be set). Text that is not UTF-8 is read as code page 850; relative
/// STARTUPDIR and ICONFILE are taken from currentDir.
std::string launcherText(const std::string& title, const std::map<std::string, std::string>& setup,
                         const std::string& currentDir);
