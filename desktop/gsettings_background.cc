#include "desktop/gsettings_background.h"

namespace {

constexpr char kOptions[] = "picture-options";

// GSettings values are GVariant text: a string in single quotes.
std::string gvariantString(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

bool GSettingsBackground::read(Wallpaper* now, std::string* err) {
  std::vector<std::string> keys = s_.pictureKeys;
  keys.push_back(kOptions);
  for (const std::string& key : keys) {
    std::string value;
    if (!callTool({"gsettings", "get", s_.schema, key}, &value, err)) return false;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    now->emplace_back(key, value);
  }
  return true;
}

// A picture key the user set to a picture of theirs is their pick, with
// the options shown beside it.
void GSettingsBackground::takeUsersPicks(const Wallpaper& now, Wallpaper* record) {
  bool picked = false;
  for (const auto& [key, value] : now)
    if (key != kOptions && !isGlobePicture(value)) {
      putSetting(record, key, value);
      picked = true;
    }
  for (const auto& [key, value] : now)
    if (key == kOptions && picked) putSetting(record, key, value);
}

// The picture counts as shown once a picture key names it, whatever the
// other keys did.
bool GSettingsBackground::show(const std::vector<DesktopPicture>& pictures, std::string* err) {
  const std::string& path = pictures.front().path;
  const std::string value = gvariantString(s_.uri ? fileUri(path) : path);
  Wallpaper values;
  for (const std::string& key : s_.pictureKeys) values.emplace_back(key, value);
  values.emplace_back(kOptions, "spanned");
  bool named = false;
  for (const auto& [key, setting] : values) {
    std::string why;
    if (callTool({"gsettings", "set", s_.schema, key, setting}, nullptr, &why)) {
      named = named || key != kOptions;
    } else if (err->empty()) {
      *err = why;
    }
    if (!named) return false;  // nothing of it shows
  }
  return true;
}

// Each picture key back where it still names globe's picture (the user may
// have picked another for light or dark mode), the options first: cut
// short in between, a picture key still names globe's picture, and the next
// run does not take globe's options for the user's.
bool GSettingsBackground::giveBack(const Wallpaper& record, const Wallpaper& now, std::string* err) {
  Wallpaper back;
  for (const auto& [key, value] : now) {
    if (!isGlobePicture(value)) continue;
    for (const auto& kept : record)
      if (kept.first == key) back.push_back(kept);
  }
  for (const auto& kept : record)
    if (kept.first == kOptions && !back.empty()) back.insert(back.begin(), kept);
  if (record.empty()) back = {{kOptions, "none"}};
  return set(back, err);
}

bool GSettingsBackground::set(const Wallpaper& values, std::string* err) {
  for (const auto& [key, value] : values)
    if (!callTool({"gsettings", "set", s_.schema, key, value}, nullptr, err)) return false;
  return true;
}
