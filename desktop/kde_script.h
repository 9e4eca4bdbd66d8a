// Plasma's desktop wallpaper through plasmashell's scripting interface
// (qdbus org.kde.plasmashell /PlasmaShell evaluateScript): the screens,
// globe's pictures on them, what each desktop shows, to be put back later,
// and the plain black that globe leaves when there is nothing to put back.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "desktop/backend.h"

/// The command that lists the screens of the desktops, as
/// "screen x y width height" lines.
Command kdeScreensCommand();
/// That listing as monitors named by their screen numbers, screen 0 (the
/// primary) first; one picture per size.
DesktopLayout kdeLayout(const std::string& listing);
/// Monitors from `kscreen-doctor -j` (JSON): the enabled outputs at their
/// places in the layout, at their current modes, the primary first; false
/// when it lists none.
bool kscreenLayout(const std::string& json, DesktopLayout* layout);
/// The command that shows on each desktop the picture of its screen's
/// size (the monitor at the screen's place), else the first.
Command kdeShowCommand(const std::vector<Monitor>& monitors, const std::vector<DesktopPicture>& pictures);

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
