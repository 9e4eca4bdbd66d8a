#include "platform/objects.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/files.h"

namespace {

std::string home() {
  const char* h = getenv("HOME");
  return h && *h ? h : "/";
}

std::string xdgDir(const char* variable, const char* fallback) {
  const char* v = getenv(variable);
  return v && *v == '/' ? v : home() + "/" + fallback;
}

// XDG_DESKTOP_DIR from user-dirs.dirs ("$HOME/..." or an absolute path).
std::string desktopDir() {
  std::ifstream dirs(xdgDir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0) value = home() + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return home() + "/Desktop";
}

std::string registryPath() { return xdgDir("XDG_DATA_HOME", ".local/share") + "/heliorama/objects"; }

std::map<std::string, std::string> loadRegistry() {
  std::map<std::string, std::string> ids;
  std::ifstream in(registryPath());
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) ids[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return ids;
}

bool makeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool saveRegistry(const std::map<std::string, std::string>& ids) {
  std::string path = registryPath();
  if (!makeDirs(path.substr(0, path.rfind('/')))) return false;
  std::string text;
  for (const auto& [id, where] : ids) text += id + "\t" + where + "\n";
  ReplacingFile file;
  return file.open(path) && file.write(text.data(), text.size()) && file.commit();
}

std::string locationDir(const std::string& location, const std::map<std::string, std::string>& ids) {
  if (location == "<WP_DESKTOP>") return desktopDir();
  if (location == "<WP_START>") return xdgDir("XDG_CONFIG_HOME", ".config") + "/autostart";
  if (location == "<WP_PROGRAMSFOLDER>")
    return xdgDir("XDG_DATA_HOME", ".local/share") + "/applications";
  auto it = ids.find(location);
  return it == ids.end() ? "" : it->second;
}

// A title as one file name that stays inside its location.
std::string fileName(const char* title) {
  std::string name;
  for (const char* p = title; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    name += c == '/' ? '-' : (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
  }
  size_t start = name.find_first_not_of(". ");
  name = start == std::string::npos ? "" : name.substr(start);
  return name.empty() ? "Untitled" : name;
}

std::map<std::string, std::string> parseSetup(const char* setup) {
  std::map<std::string, std::string> keys;
  std::stringstream in(setup);
  for (std::string pair; std::getline(in, pair, ';');) {
    size_t eq = pair.find('=');
    if (eq != std::string::npos) keys[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  return keys;
}

// The string escapes of the Desktop Entry Specification.
std::string escapeString(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// One Exec argument: quoted when it holds a reserved character, '%' doubled
// so it is never a field code. The string escapes are applied afterwards.
std::string execArgument(const std::string& arg) {
  const char* reserved = " \t\n\"'\\><~|&;$*?#()`";
  bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
  std::string out = quote ? "\"" : "";
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  return quote ? out + "\"" : out;
}

bool textModeProgram(const std::string& type) {
  return type == "WINDOWABLEVIO" || type == "FULLSCREEN" || type == "VIO" || type == "WINDOWEDVDM" ||
         type == "VDM";
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

HOBJECT nextHandle() {
  static HOBJECT last = 0;
  return ++last;
}

}  // namespace

HOBJECT WinCreateObject(const char* className, const char* title, const char* setup,
                        const char* location, uint32_t flags) {
  const bool folder = strcmp(className, "wpFolder") == 0;
  if (!folder && strcmp(className, "wpProgram") != 0) return 0;
  std::map<std::string, std::string> ids = loadRegistry();
  const std::string dir = locationDir(location, ids);
  if (dir.empty() || !makeDirs(dir)) return 0;
  std::map<std::string, std::string> keys = parseSetup(setup);
  std::string id = keys["OBJECTID"];
  for (char& c : id) c = c == '\t' ? ' ' : c;  // the registry's separator
  if (!id.empty() && id.front() != '<') id = "<" + id + ">";
  const std::string path = dir + "/" + fileName(title) + (folder ? "" : ".desktop");

  auto known = id.empty() ? ids.end() : ids.find(id);
  if (known != ids.end() && exists(known->second)) {
    if (flags != CO_REPLACEIFEXISTS) return 0;
    // Replacing a launcher removes the old one; a folder keeps its contents.
    if (!folder && known->second != path && known->second.size() > 8 &&
        known->second.compare(known->second.size() - 8, 8, ".desktop") == 0)
      unlink(known->second.c_str());
  } else if (id.empty() && flags != CO_REPLACEIFEXISTS && exists(path)) {
    return 0;
  }

  if (folder) {
    if (!makeDirs(path)) return 0;
  } else {
    if (keys["EXENAME"].empty()) return 0;
    std::string exec = execArgument(keys["EXENAME"]);
    if (!keys["PARAMETERS"].empty()) exec += " " + execArgument(keys["PARAMETERS"]);
    std::string name = title;
    for (char& c : name) c = c == '\n' ? ' ' : c;
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + escapeString(name) +
                        "\nExec=" + escapeString(exec) + "\n";
    if (!keys["STARTUPDIR"].empty()) entry += "Path=" + escapeString(keys["STARTUPDIR"]) + "\n";
    if (!keys["ICONFILE"].empty()) entry += "Icon=" + escapeString(keys["ICONFILE"]) + "\n";
    entry += std::string("Terminal=") + (textModeProgram(keys["PROGTYPE"]) ? "true" : "false") + "\n";
    ReplacingFile file;
    if (!file.open(path) || !file.write(entry.data(), entry.size()) || !file.commit()) return 0;
    chmod(path.c_str(), 0755);  // desktops only start launchers that are executable
  }
  if (!id.empty()) {
    ids[id] = path;
    if (!saveRegistry(ids)) return 0;
  }
  return nextHandle();
}
