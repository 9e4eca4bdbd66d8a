#include "desktop/kde_script.h"

#include <cctype>
#include <sstream>

namespace {

Command evaluate(const std::string& script) {
  return {"qdbus", "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", script};
}

// The picture globe sets goes into org.kde.image's Image; "none" without a
// record uses org.kde.color's Color.
const char kGroups[] =
    "const image = ['Wallpaper', 'org.kde.image', 'General'], "
    "colour = ['Wallpaper', 'org.kde.color', 'General']; ";

// A JSON string literal, which is also a JavaScript one: quoted, with no
// bare quote, backslash or control character inside.
bool isStringLiteral(const std::string& s) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    const unsigned char c = s[i];
    if (c < 0x20 || c == '"') return false;
    if (c == '\\' && ++i + 1 >= s.size()) return false;  // an escape needs its character
  }
  return true;
}

bool isNumber(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (unsigned char c : s)
    if (!std::isdigit(c)) return false;
  return true;
}

const char* const kFields[] = {"plugin", "Image", "Color"};

}  // namespace

Command kdeReadCommand() {
  return evaluate(std::string(kGroups) +
                  "const text = v => JSON.stringify(String(v || '')); "
                  "for (const d of desktops()) { "
                  "d.currentConfigGroup = image; const i = d.readConfig('Image'); "
                  "d.currentConfigGroup = colour; const c = d.readConfig('Color'); "
                  "print(d.id + '\\t' + text(d.wallpaperPlugin) + '\\t' + text(i) + '\\t' + text(c) + '\\n'); }");
}

Wallpaper kdeWallpapers(const std::string& output) {
  Wallpaper found;
  std::stringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::vector<std::string> parts;
    std::stringstream fields(line);
    for (std::string part; std::getline(fields, part, '\t');) parts.push_back(part);
    if (parts.size() != 4 || !isNumber(parts[0])) return {};
    for (int k = 0; k < 3; ++k) {
      if (!isStringLiteral(parts[k + 1])) return {};
      found.emplace_back(parts[0] + "/" + kFields[k], parts[k + 1]);
    }
  }
  return found;
}

Command kdeRestoreCommand(const Wallpaper& wallpapers) {
  if (wallpapers.empty() || wallpapers.size() % 3 != 0) return {};
  std::string script = kGroups;
  for (size_t at = 0; at < wallpapers.size(); at += 3) {
    const std::string& key = wallpapers[at].first;
    const std::string id = key.substr(0, key.find('/'));
    if (!isNumber(id)) return {};
    for (int k = 0; k < 3; ++k)
      if (wallpapers[at + k].first != id + "/" + kFields[k] || !isStringLiteral(wallpapers[at + k].second))
        return {};
    script += "{ const d = desktopById(" + id + "); if (d) { d.wallpaperPlugin = " + wallpapers[at].second +
              "; d.currentConfigGroup = image; d.writeConfig('Image', " + wallpapers[at + 1].second +
              "); d.currentConfigGroup = colour; d.writeConfig('Color', " + wallpapers[at + 2].second +
              "); } } ";
  }
  return evaluate(script);
}

Command kdePlainBlackCommand(const std::vector<std::string>& ids) {
  std::string list;
  for (const std::string& id : ids) {
    if (!isNumber(id)) return {};
    list += (list.empty() ? "" : ", ") + id;
  }
  return evaluate(std::string(kGroups) + "for (const id of [" + list +
                  "]) { const d = desktopById(id); if (d) { d.wallpaperPlugin = 'org.kde.color'; "
                  "d.currentConfigGroup = colour; d.writeConfig('Color', '0,0,0'); } }");
}
