// The wallpaper the user had before globe's first picture, kept on disk in
// the current directory (beside GLOBE.CFG) as GLOBE.WALLPAPER, so that a
// later run can still put it back after a crash. One "key=value" a line;
// the first names the desktop it belongs to.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct WallpaperRecord {
  std::string desktop;
  std::vector<std::pair<std::string, std::string>> values;
};

constexpr char kWallpaperRecordFile[] = "GLOBE.WALLPAPER";

/// The record for `desktop`; false when there is none (or one of another).
bool loadWallpaperRecord(const std::string& desktop, WallpaperRecord* record);
bool saveWallpaperRecord(const WallpaperRecord& record);
void removeWallpaperRecord();

/// True when a setting's value names one of globe's own pictures.
bool isGlobePicture(const std::string& value);
