// The wallpaper the user had before globe's pictures, kept on disk per
// user and machine beside globe's locks (heliorama-wallpaper@HOST), so that
// a later run, from any directory, can still put it back after a crash.
// One record per desktop, each "desktop=NAME" followed by its "key=value"
// lines; a run changes only the record of the desktop it talks to.
#pragma once
#include <string>

#include "desktop/backend.h"

/// Where an earlier version kept the record: the working directory. Taken
/// in once, then removed.
constexpr char kEarlierRecordFile[] = "GLOBE.WALLPAPER";

/// The record of `desktop` (empty when there is none); false, with *why,
/// when the records cannot be read whole.
bool loadWallpaperRecord(const std::string& desktop, Wallpaper* record, std::string* why);
/// Writes (or with an empty record, removes) the record of `desktop`, the
/// other desktops' records kept as they are; a value naming one of globe's
/// pictures is left out. False with a reason in *why.
bool saveWallpaperRecord(const std::string& desktop, const Wallpaper& record, std::string* why);
