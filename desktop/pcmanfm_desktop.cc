#include "desktop/pcmanfm_desktop.h"

#include <sstream>

#include "platform/files.h"
#include "platform/install.h"
#include "platform/system.h"

std::string pcmanfmProfile(const std::vector<std::string>& argv) {
  std::string profile;
  bool desktop = false;
  for (size_t k = 1; k < argv.size(); ++k) {
    desktop = desktop || argv[k] == "--desktop";
    if (argv[k].compare(0, 10, "--profile=") == 0) profile = argv[k].substr(10);
    else if (argv[k] == "--profile" && k + 1 < argv.size()) profile = argv[++k];
  }
  return desktop ? profile : "";
}

std::string settingsValue(const std::string& text, const std::string& key) {
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// The profile of this session's desktop, this user's: settings and
// commands go to it. Only a plain name, which stays inside the settings
// directory.
std::string PcmanfmDesktop::profile() const {
  for (const RunningProcess& p : runningProcesses(f_.program)) {
    const std::string named = pcmanfmProfile(p.argv);
    if (!named.empty() && named.size() <= 255 && named != "." && named != ".." &&
        named.find('/') == std::string::npos && inThisSession(p))
      return named;
  }
  return f_.defaultProfile;
}

// Spanned: RandR's monitors; else one picture of the first monitor's size,
// which the desktop fits on each monitor.
bool PcmanfmDesktop::layout(DesktopLayout* layout, std::string* err) {
  if (!Desktop::layout(layout, err)) return false;
  if (!f_.spanned) {
    layout->spanned = false;
    layout->monitors.resize(1);
  }
  return true;
}

namespace {

// pcmanfm-qt's modes that show a picture ("color" shows none; "none" is
// what it may write for a mode it was given, and is not one it takes).
bool showsPicture(const std::string& mode) {
  for (const char* m : {"stretch", "fit", "center", "tile", "zoom"})
    if (mode == m) return true;
  return false;
}

}  // namespace

bool PcmanfmDesktop::read(Wallpaper* now, std::string* err) {
  const std::string file = configHome() + "/" + f_.program + "/" + profile() + "/" + f_.settingsFile;
  std::string text;
  if (!readRegularFile(file, kMostSettingsBytes, &text, err)) return false;
  modeRead_ = settingsValue(text, f_.modeKey);
  for (const char* key : {f_.wallpaperKey, f_.modeKey})
    if (const std::string value = settingsValue(text, key); !value.empty()) now->emplace_back(key, value);
  return true;
}

bool PcmanfmDesktop::show(const std::vector<DesktopPicture>& pictures, std::string* err) {
  // Without a mode of globe's: the one in effect (read just before a show)
  // where it shows a picture, else stretch.
  const std::string mode = f_.globeMode ? f_.globeMode : showsPicture(modeRead_) ? modeRead_ : "stretch";
  return set(pictures.front().path, mode, err);
}

// The recorded picture and mode; the plain background colour when none was
// recorded.
bool PcmanfmDesktop::giveBack(const Wallpaper& record, const Wallpaper&, std::string* err) {
  std::string picture, mode;
  for (const auto& [key, value] : record) {
    if (key == f_.wallpaperKey) picture = value;
    if (key == f_.modeKey) mode = value;
  }
  if (picture.empty() || mode.empty()) return set(picture, "color", err);
  // pcmanfm-qt: a picture recorded with a mode it does not take ("none")
  // was shown stretched, its default.
  if (!f_.globeMode && mode != "color" && !showsPicture(mode)) mode = "stretch";
  return set(picture, mode, err);
}

bool PcmanfmDesktop::set(const std::string& picture, const std::string& mode, std::string* err) {
  Command command = {f_.program, "--profile=" + profile()};
  if (!picture.empty()) command.push_back("--set-wallpaper=" + picture);
  command.push_back("--wallpaper-mode=" + mode);
  return callTool(command, nullptr, err);
}
