// Plasma's desktop wallpaper through plasmashell's scripting interface
// (qdbus org.kde.plasmashell /PlasmaShell evaluateScript): what each desktop
// shows, to be put back later, and the plain black that globe leaves when
// there is nothing to put back.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"

using Settings = std::vector<std::pair<std::string, std::string>>;

/// The command that lists every desktop's wallpaper plugin, image and colour.
Command kdeReadCommand();
/// Its output as settings "<desktop id>/plugin", "<id>/Image", "<id>/Color",
/// each value a JSON string literal; empty when the output is not a listing.
Settings kdeWallpapers(const std::string& output);
/// The command that puts such settings back; empty when one of them is not
/// well formed (a damaged record must not become a script).
Command kdeRestoreCommand(const Settings& wallpapers);
/// The command that leaves every desktop plain black.
Command kdePlainBlackCommand();
