/*
 * Stores the wallpaper settings as lines of text, replaced as one file, and recognises globe's
 * pictures by their path alone.
 */
#include "platform/wallpaper_record.h"

#include <fstream>

#include "platform/files.h"

bool loadWallpaperRecord(const std::string& desktop, WallpaperRecord* record) {
  if (isOtherThanFile(kWallpaperRecordFile)) return false;
  std::ifstream in(kWallpaperRecordFile);
  WallpaperRecord r;
  for (std::string line; std::getline(in, line);) {
    // The first = splits the line, so a value may hold more of them: a=b=c gives key a and value
    // b=c. Saving therefore refuses a = in keys only.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (line.compare(0, eq, "desktop") == 0) r.desktop = line.substr(eq + 1);
    else r.values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  // On failure *record is left as the caller had it.
  if (r.desktop != desktop || r.values.empty()) return false;
  *record = r;
  return true;
}

bool saveWallpaperRecord(const WallpaperRecord& record) {
  std::string text = "desktop=" + record.desktop + "\n";
  for (const auto& [key, value] : record.values) {
    if (key.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string::npos)
      return false;  // not kept rather than kept wrong
    text += key + "=" + value + "\n";
  }
  ReplacingFile file;
  return file.open(kWallpaperRecordFile) && file.write(text.data(), text.size()) && file.commit();
}

void removeWallpaperRecord() { removeFile(kWallpaperRecordFile); }

bool isGlobePicture(const std::string& value) {
  // Text may follow the name, such as a closing quote. ZGLOB001.BMP matches, and so does the kept
  // picture, ZGLOBE.BMP.
  const size_t name = value.rfind("/ZGLOB");
  return name != std::string::npos && value.find(".BMP", name) != std::string::npos;
}
