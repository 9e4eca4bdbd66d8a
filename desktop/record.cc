#include "desktop/record.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/files.h"
#include "platform/sem.h"

namespace {

using Records = std::map<std::string, Wallpaper>;

// Every desktop's record in the file at path; false when the file cannot be
// read whole (missing counts as empty).
bool loadAll(const std::string& path, Records* all, std::string* why) {
  if (isOtherThanFile(path.c_str())) {
    *why = path + " is not a regular file";
    return false;
  }
  SharedFile in(path.c_str());
  if (!in.isOpen()) {
    if (errno == ENOENT) return true;
    *why = path + ": " + strerror(errno);
    return false;
  }
  std::string text(kMostSettingsBytes + 1, '\0');
  text.resize(readFully(in.fd(), text.data(), text.size()));
  if (text.size() > kMostSettingsBytes) {
    *why = path + " is too big for a wallpaper record";  // never rewritten shorter
    return false;
  }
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

bool saveAll(const std::string& path, const Records& all, std::string* why) {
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
    if (removeFile(path.c_str()) || errno == ENOENT) return true;
  } else {
    ReplacingFile file;
    if (file.open(path.c_str()) && file.write(text.data(), text.size()) && file.commit()) return true;
  }
  *why = path + ": " + strerror(errno);
  return false;
}

// This user's records, with those an earlier version left in the working
// directory taken in (a desktop recorded in both keeps the user's record)
// and that file then removed.
bool loadRecords(std::string* path, Records* all, std::string* why) {
  if (!privateFilePath("wallpaper", path, why) || !loadAll(*path, all, why)) return false;
  if (!isRegularFile(kEarlierRecordFile)) return true;
  Records earlier;
  if (!loadAll(kEarlierRecordFile, &earlier, why)) return false;
  for (auto& [name, values] : earlier)
    if (!all->count(name)) (*all)[name] = values;
  if (!saveAll(*path, *all, why)) return false;
  removeFile(kEarlierRecordFile);
  return true;
}

}  // namespace

bool loadWallpaperRecord(const std::string& desktop, Wallpaper* record, std::string* why) {
  std::string path;
  Records all;
  record->clear();
  if (!loadRecords(&path, &all, why)) return false;
  const auto it = all.find(desktop);
  if (it != all.end()) *record = it->second;
  return true;
}

bool saveWallpaperRecord(const std::string& desktop, const Wallpaper& record, std::string* why) {
  std::string path;
  Records all;
  if (!loadRecords(&path, &all, why)) return false;
  if (record.empty() && !all.count(desktop)) return true;
  Wallpaper& kept = all[desktop];
  kept.clear();
  for (const auto& entry : record)
    if (!isGlobePicture(entry.second)) kept.push_back(entry);  // globe's own is never the user's
  return saveAll(path, all, why);
}
