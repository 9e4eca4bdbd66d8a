#include "platform/objects.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/launcher.h"

namespace {

// HOME, else the password database; empty when neither names one.
std::string home() {
  const char* h = getenv("HOME");
  if (h && *h) return h;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : "";
}

std::string xdgDir(const char* variable, const char* fallback) {
  const char* v = getenv(variable);
  if (v && *v == '/') return v;
  const std::string h = home();
  return h.empty() ? "" : h + "/" + fallback;
}

// XDG_DESKTOP_DIR from user-dirs.dirs ("$HOME/..." or an absolute path).
std::string desktopDir() {
  const std::string h = home();
  if (h.empty()) return "";
  std::ifstream dirs(xdgDir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0) value = h + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return h + "/Desktop";
}

std::string upper(std::string s) {
  for (char& c : s) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return s;
}

// Object ids and their paths, one "<ID> TAB path" a line. Ids match without
// regard to letter case (scripts upper-case locations) and are kept as
// written.
struct Registry {
  struct Entry {
    std::string id, path;
  };
  std::map<std::string, Entry> byId;  // keyed by the upper-cased id

  static std::string file() {
    const std::string data = xdgDir("XDG_DATA_HOME", ".local/share");
    return data.empty() ? "" : data + "/heliorama/objects";
  }
  void load() {
    std::ifstream in(file());
    for (std::string line; std::getline(in, line);) {
      size_t tab = line.find('\t');
      if (tab != std::string::npos) add(line.substr(0, tab), line.substr(tab + 1));
    }
  }
  void add(const std::string& id, const std::string& path) { byId[upper(id)] = {id, path}; }
  const Entry* find(const std::string& id) const {
    auto it = byId.find(upper(id));
    return it == byId.end() ? nullptr : &it->second;
  }
  bool claims(const std::string& path, const std::string& except) const {
    const std::string own = upper(except);
    for (const auto& [key, entry] : byId)
      if (entry.path == path && key != own) return true;
    return false;
  }
  // A moved folder takes the ids of everything inside it along.
  void moved(const std::string& from, const std::string& to) {
    for (auto& [key, entry] : byId) {
      if (entry.path == from) entry.path = to;
      else if (entry.path.compare(0, from.size() + 1, from + "/") == 0)
        entry.path = to + entry.path.substr(from.size());
    }
  }
  bool save() const;
};

bool makeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Registry::save() const {
  const std::string path = file();
  if (path.empty() || !makeDirs(path.substr(0, path.rfind('/')))) return false;
  std::string text;
  for (const auto& [key, entry] : byId) text += entry.id + "\t" + entry.path + "\n";
  ReplacingFile out;
  return out.open(path) && out.write(text.data(), text.size()) && out.commit();
}

std::string locationDir(const std::string& location, const Registry& registry) {
  if (location == "<WP_DESKTOP>") return desktopDir();
  if (location == "<WP_START>") return xdgDir("XDG_CONFIG_HOME", ".config") + "/autostart";
  if (location == "<WP_PROGRAMSFOLDER>")
    return xdgDir("XDG_DATA_HOME", ".local/share") + "/applications";
  const Registry::Entry* entry = registry.find(location);
  return entry ? entry->path : "";
}

// A title as one file name that stays inside its location and leaves room
// for a clash suffix and ".desktop" within the 255 bytes of a name.
std::string fileBase(const std::string& title) {
  std::string name;
  for (char ch : toUtf8(title)) {
    unsigned char c = static_cast<unsigned char>(ch);
    name += c == '/' ? '-' : (c < 0x20 || c == 0x7f) ? ' ' : ch;
  }
  size_t start = name.find_first_not_of(". ");
  name = start == std::string::npos ? "" : utf8Prefix(name.substr(start), 240);
  return name.empty() ? "Untitled" : name;
}

// Setup settings split at ";". "^;" is a ";" inside a value and "^^" a "^".
std::map<std::string, std::string> parseSetup(const char* setup) {
  std::map<std::string, std::string> keys;
  std::string pair;
  const auto take = [&] {
    size_t eq = pair.find('=');
    if (eq != std::string::npos) keys[pair.substr(0, eq)] = pair.substr(eq + 1);
    pair.clear();
  };
  for (const char* p = setup; *p; ++p) {
    if (*p == '^' && (p[1] == ';' || p[1] == '^')) pair += *++p;
    else if (*p == ';') take();
    else pair += *p;
  }
  take();
  return keys;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Objects without an id made by this process, so that two of one title get
// two files while a second run of the same script finds the same ones.
std::set<std::string> madeThisRun;

// The object's file: its title, then "title (2)", "title (3)"... past the
// names that belong to another object. An object keeps a name it has.
std::string choosePath(const std::string& dir, const std::string& title, const char* extension,
                       const Registry& registry, const std::string& id) {
  const Registry::Entry* own = id.empty() ? nullptr : registry.find(id);
  const std::string base = dir + "/" + fileBase(title);
  for (int n = 1; n < 1000; ++n) {
    const std::string path = base + (n == 1 ? "" : " (" + std::to_string(n) + ")") + extension;
    if (own && own->path == path) return path;
    if (!registry.claims(path, id) && !madeThisRun.count(path)) return path;
  }
  return "";
}

bool isLauncher(const std::string& path) {
  return path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0;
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
  Registry registry;
  registry.load();
  const std::string dir = locationDir(location, registry);
  if (dir.empty() || !makeDirs(dir)) return 0;
  std::map<std::string, std::string> keys = parseSetup(setup);
  if (!folder && keys["EXENAME"].empty()) return 0;
  std::string id = keys["OBJECTID"];
  for (char& c : id) c = c == '\t' || c == '\n' ? ' ' : c;  // the registry's separators
  if (!id.empty() && id.front() != '<') id = "<" + id + ">";
  const std::string path = choosePath(dir, title, folder ? "" : ".desktop", registry, id);
  if (path.empty()) return 0;

  const Registry::Entry* known = id.empty() ? nullptr : registry.find(id);
  if (known && exists(known->path)) {
    if (flags != CO_REPLACEIFEXISTS) return 0;
    const std::string old = known->path;
    if (old != path) {
      // A folder under a new title moves with its contents; a launcher is
      // written anew and the old one removed.
      if (folder) {
        if (rename(old.c_str(), path.c_str()) != 0) return 0;
        registry.moved(old, path);
      } else if (isLauncher(old)) {
        removeFile(old);
      }
    }
  } else if (id.empty() && flags != CO_REPLACEIFEXISTS && exists(path)) {
    return 0;
  }

  if (folder) {
    if (!makeDirs(path)) return 0;
  } else {
    const std::string entry = launcherText(title, keys, currentDirectory());
    ReplacingFile file;
    if (!file.open(path) || !file.write(entry.data(), entry.size()) || !file.commit()) return 0;
    chmod(path.c_str(), 0755);  // desktops only start launchers that are executable
  }
  if (id.empty()) {
    madeThisRun.insert(path);
  } else {
    registry.add(id, path);
    if (!registry.save()) return 0;
  }
  return nextHandle();
}
