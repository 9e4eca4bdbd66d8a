/*
 * Builds the qdbus commands that have plasmashell evaluate a JavaScript, and parses what those
 * scripts and kscreen-doctor print; nothing here runs a command or keeps state. A desktop's
 * wallpaper travels from kdeReadCommand's output through kdeWallpapers into a flat list, three
 * settings per desktop in a fixed order, which kdeRestoreCommand expects again. Values stay quoted
 * literals all the way, so they go back into a script without decoding, and both ends check their
 * form.
 */
#include "desktop/kde_script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "desktop/value_text.h"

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
  // The length test matters for a lone quote, which is its own first and last character.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    const unsigned char c = s[i];
    if (c < 0x20 || c == '"') return false;
    // In "a\" the backslash would take the closing quote as its character: i moves to 3, i + 1
    // reaches the size 4, and the string is refused.
    if (c == '\\' && ++i + 1 >= s.size()) return false;  // an escape needs its character
  }
  return true;
}

// Ids stand unquoted in the scripts, so digits alone pass: no sign, space or operator. Nine digits
// at most keep the value under 2^31.
bool isNumber(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (unsigned char c : s)
    if (!std::isdigit(c)) return false;
  return true;
}

// The order is shared: kdeReadCommand prints its columns this way, and kdeRestoreCommand picks
// values by their offset in the group of three.
const char* const kFields[] = {"plugin", "Image", "Color"};

// A JavaScript string literal holding s.
std::string literal(const std::string& s) {
  std::string out = "\"";
  // Unsigned, or the bytes of UTF-8 text could count as negative and be escaped as control
  // characters.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The key of a screen in kdeShowCommand's table, such as "1920,0"; it must match what the script
// builds from g.x + ',' + g.y.
std::string place(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

Command kdeScreensCommand() {
  return evaluate(
      "for (const d of desktops()) { if (d.screen < 0) continue; const g = screenGeometry(d.screen); "
      "print(d.screen + ' ' + g.x + ' ' + g.y + ' ' + g.width + ' ' + g.height + '\\n'); }");
}

DesktopLayout kdeLayout(const std::string& listing) {
  DesktopLayout layout;
  layout.spanned = false;
  std::map<int, Monitor> screens;  // by number: screen 0 first
  std::stringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    std::stringstream fields(line);
    int screen;
    Monitor m;
    if (fields >> screen >> m.x >> m.y >> m.width >> m.height && screen >= 0 && m.width > 0 && m.height > 0) {
      m.name = std::to_string(screen);
      // A screen number listed twice keeps its first line.
      screens.emplace(screen, m);
    }
  }
  for (const auto& [screen, m] : screens) layout.monitors.push_back(m);
  return layout;
}

// Text that cannot be parsed leaves the layout untouched; after that it is cleared, even when the
// result is false.
bool kscreenLayout(const std::string& json, DesktopLayout* layout) {
  Value config;
  if (!readValue(json, &config)) return false;
  layout->spanned = false;
  layout->monitors.clear();
  std::vector<std::pair<double, Monitor>> found;  // with their rank, the primary first
  for (const Value& o : config.at("outputs").items) {
    if (o.at("enabled").x != 1 || o.at("connected").x != 1) continue;
    // The output's own size serves when no mode has the current id.
    const Value* size = &o.at("size");
    for (const Value& mode : o.at("modes").items)
      if (mode.at("id").text == o.at("currentModeId").text) size = &mode.at("size");
    const double w = size->at("width").x, h = size->at("height").x;
    const double x = o.at("pos").at("x").x, y = o.at("pos").at("y").x;
    // Written as a negated "all in range" so that a NaN, which fails every comparison, is skipped
    // too; the casts to int below rely on these bounds.
    if (!(w >= 1 && w <= 32767 && h >= 1 && h <= 32767 && std::abs(x) <= 32767 && std::abs(y) <= 32767)) continue;
    Monitor m = {o.at("name").text, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                 static_cast<int>(h)};
    const double rotation = o.at("rotation").x;
    if (rotation == 2 || rotation == 8) std::swap(m.width, m.height);  // turned left or right
    // Plasma 5.24 on ranks the outputs (1: the primary); earlier ones mark
    // the primary. Anything else (a NaN too) goes last.
    double rank = o.at("priority").x;
    // Without a usable priority the primary gets 0, ahead of any ranked output, and the others
    // 1e9, behind them all.
    if (!(rank >= 1 && rank <= 1e6)) rank = o.at("primary").x == 1 ? 0 : 1e9;
    found.emplace_back(rank, m);
  }
  // Stable, so outputs of equal rank keep the order of the JSON.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [priority, m] : found) layout->monitors.push_back(m);
  return !layout->monitors.empty();
}

// Needs at least one picture, as the first is the fallback for a screen whose place is not in the
// table. In the script the config group is set before writeConfig, which writes to the current
// group.
Command kdeShowCommand(const std::vector<Monitor>& monitors, const std::vector<DesktopPicture>& pictures) {
  std::string table;
  for (const Monitor& m : monitors)
    table += literal(place(m.x, m.y)) + ": " + literal(fileUri(pictureFor(pictures, m).path)) + ", ";
  return evaluate(std::string(kGroups) + "const pictures = {" + table + "}; " +
                  "for (const d of desktops()) { const g = screenGeometry(d.screen); "
                  "d.wallpaperPlugin = 'org.kde.image'; d.currentConfigGroup = image; "
                  "d.writeConfig('Image', pictures[g.x + ',' + g.y] || " +
                  literal(fileUri(pictures.front().path)) + "); }");
}

Command kdeReadCommand() {
  // JSON.stringify escapes tabs and newlines inside a value, so the bare ones can only be
  // separators. An unset value becomes "", which keeps the line at four columns.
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
    // One malformed line voids the whole listing, so a partial record is never returned.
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
    // From "3/plugin" the id is "3". A key without a slash is taken whole and then fails the
    // comparison with id + "/plugin" below.
    const std::string id = key.substr(0, key.find('/'));
    if (!isNumber(id)) return {};
    for (int k = 0; k < 3; ++k)
      if (wallpapers[at + k].first != id + "/" + kFields[k] || !isStringLiteral(wallpapers[at + k].second))
        return {};
    // Each desktop gets its own block, so that const d can be declared again, and an id that no
    // longer has a desktop is passed over. Image and colour are both written, whichever plugin is
    // in use.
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
    // A single bad id gives an empty command rather than a script for the remaining ones.
    if (!isNumber(id)) return {};
    list += (list.empty() ? "" : ", ") + id;
  }
  return evaluate(std::string(kGroups) + "for (const id of [" + list +
                  "]) { const d = desktopById(id); if (d) { d.wallpaperPlugin = 'org.kde.color'; "
                  "d.currentConfigGroup = colour; d.writeConfig('Color', '0,0,0'); } }");
}
