// Plasma's desktop wallpaper through plasmashell's scripting interface
// (qdbus org.kde.plasmashell /PlasmaShell evaluateScript): what each desktop
// shows, to be put back later, and the plain black that globe leaves when
// there is nothing to put back.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "desktop/backend.h"

/// The command that lists every desktop's wallpaper plugin, image and colour.
Command kdeReadCommand();
/// Its output as settings "<desktop id>/plugin", "<id>/Image", "<id>/Color",
/// each value a JSON string literal; empty when the output is not a listing.
Wallpaper kdeWallpapers(const std::string& output);
/// The command that puts such settings back; empty when one of them is not
/// well formed (a damaged record must not become a script).
Command kdeRestoreCommand(const Wallpaper& wallpapers);
/// The command that leaves the desktops of these ids (from kdeWallpapers)
/// plain black.
Command kdePlainBlackCommand(const std::vector<std::string>& ids);
