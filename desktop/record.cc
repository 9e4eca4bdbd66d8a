#include "desktop/record.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/files.h"

namespace {

constexpr size_t kMostBytes = 1 << 20;  // a record is a few lines

// Every desktop's record in the file; false when the file cannot be read
// (missing counts as empty).
bool loadAll(std::map<std::string, Wallpaper>* all, std::string* why) {
  if (isOtherThanFile(kWallpaperRecordFile)) {
    *why = std::string(kWallpaperRecordFile) + " is not a regular file";
    return false;
  }
  SharedFile in(kWallpaperRecordFile);
  if (!in.isOpen()) {
    if (errno == ENOENT) return true;
    *why = std::string(kWallpaperRecordFile) + ": " + strerror(errno);
    return false;
  }
  std::string text(kMostBytes, '\0');
  text.resize(readFully(in.fd(), text.data(), text.size()));
  std::stringstream lines(text);
  Wallpaper* current = nullptr;
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (line.compare(0, eq, "desktop") == 0) current = &(*all)[line.substr(eq + 1)];
    else if (current) current->emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return true;
}

}  // namespace

bool loadWallpaperRecord(const std::string& desktop, Wallpaper* record) {
  std::map<std::string, Wallpaper> all;
  std::string why;
  if (!loadAll(&all, &why)) return false;
  const auto it = all.find(desktop);
  if (it == all.end() || it->second.empty()) return false;
  *record = it->second;
  return true;
}

bool saveWallpaperRecord(const std::string& desktop, const Wallpaper& record, std::string* why) {
  std::map<std::string, Wallpaper> all;
  if (!loadAll(&all, why)) return false;
  if (record.empty() && !all.count(desktop)) return true;
  all[desktop] = record;
  std::string text;
  for (const auto& [name, values] : all) {
    if (values.empty()) continue;
    text += "desktop=" + name + "\n";
    for (const auto& [key, value] : values) {
      if (key.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string::npos) {
        *why = "the wallpaper's setting " + key + " cannot be written down";
        return false;  // not kept rather than kept wrong
      }
      text += key + "=" + value + "\n";
    }
  }
  if (text.empty()) {
    if (removeFile(kWallpaperRecordFile) || errno == ENOENT) return true;
  } else {
    ReplacingFile file;
    if (file.open(kWallpaperRecordFile) && file.write(text.data(), text.size()) && file.commit()) return true;
  }
  *why = std::string(kWallpaperRecordFile) + ": " + strerror(errno);
  return false;
}
