// The wallpaper the user had before globe's first picture, kept on disk in
// the current directory (beside GLOBE.CFG) as GLOBE.WALLPAPER, so that a
// later run can still put it back after a crash. One record per desktop,
// each "desktop=NAME" followed by its "key=value" lines; a run changes only
// the record of the desktop it talks to.
#pragma once
#include <string>

#include "desktop/backend.h"

constexpr char kWallpaperRecordFile[] = "GLOBE.WALLPAPER";

/// The record of `desktop`; false when there is none.
bool loadWallpaperRecord(const std::string& desktop, Wallpaper* record);
/// Writes (or with an empty record, removes) the record of `desktop`, the
/// other desktops' records kept as they are. False with a reason in *why.
bool saveWallpaperRecord(const std::string& desktop, const Wallpaper& record, std::string* why);
