#include "installer/objects.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "installer/codepage.h"
#include "platform/files.h"
#include "platform/install.h"
#include "platform/spawn.h"
#include "installer/launcher.h"

namespace {

// File managers that draw the desktop start a launcher with a double-click
// only when the user trusts it: XFCE by the file's checksum in its metadata,
// GNOME's desktop icons by a flag, both set through gio (with gvfs, on the
// session bus). Without them the file manager asks first, as before.
void markTrusted(const std::string& path) {
  const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return;
  const ToolRun sum = runTool({"sha256sum", path}, true, 5);
  const std::string hash = sum.output.substr(0, sum.output.find(' '));
  if (sum.finished && sum.status == 0 && hash.size() == 64)
    runTool({"gio", "set", path, "metadata::xfce-exe-checksum", hash}, false, 5);
  runTool({"gio", "set", path, "metadata::trusted", "true"}, false, 5);
}

std::string xdgDir(const char* variable, const char* fallback) {
  const char* v = getenv(variable);
  if (v && *v == '/') return v;
  const std::string h = homeDirectory();
  return h.empty() ? "" : h + "/" + fallback;
}

std::string upper(std::string s) {
  for (char& c : s) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return s;
}

// What this process found wrong with the files it reads; empty when none.
std::string problem;

// A small file MAKDSK reads (never waited on; missing is empty).
bool readRegularFile(const std::string& path, std::string* text) { return ::readRegularFile(path, kMostSettingsBytes, text, &problem); }

// XDG_DESKTOP_DIR from user-dirs.dirs ("$HOME/..." or an absolute path).
std::string desktopDir() {
  const std::string h = homeDirectory();
  std::string dirs;
  if (h.empty() || !readRegularFile(xdgDir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", &dirs)) return "";
  std::stringstream lines(dirs);
  for (std::string line; std::getline(lines, line);) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0) value = h + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return h + "/Desktop";
}

// Whether MAKDSK's own directory is the user's alone: no other user may
// plant an entry that a --remove would follow. One that earlier versions
// made 0755 (yours, writable by no one else) is made 0700.
bool privateDirectory(const std::string& dir) {
  if (!ownPrivateDirectory(dir)) tightenToPrivate(dir);
  if (ownPrivateDirectory(dir)) return true;
  problem = dir + " is not a private directory of this user (it must be yours, mode 0700)";
  return false;
}

// The registry's id for a location directory that MAKDSK made (the
// applications menu's, say): removed with the objects when left empty.
const std::string kLocationMark = ".";

// The objects MAKDSK made, one "<ID> TAB path" a line ("TAB path" for an
// object without an id). Ids match without regard to letter case (scripts
// upper-case locations) and are kept as written. A run takes the registry's
// lock for its whole length, so runs at the same time take turns; it reads
// the registry once and writes it once, at its end.
class Registry {
 public:
  // Beside an installed globe's own files.
  static std::string file() {
    const std::string dir = userDataDir();
    return dir.empty() ? "" : dir + "/objects";
  }

  /// Locks and reads the registry on first use; false when it cannot be
  /// used (then `problem` may say why).
  bool open() {
    if (tried_) return usable_;
    tried_ = true;
    const std::string path = file();
    std::vector<std::string> made;
    if (path.empty() || !lock(path, &made)) return false;
    std::string text;
    if (!readRegularFile(path, &text)) return false;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) add(line.substr(0, tab), line.substr(tab + 1));
    }
    const std::string own = path.substr(0, path.rfind('/'));
    for (const std::string& dir : made)
      if (dir != own) add(kLocationMark, dir);  // its own directory goes with the registry
    usable_ = true;
    return true;
  }

  /// The path of the object with this id, or null.
  const std::string* find(const std::string& id) const {
    const auto it = ids_.find(upper(id));
    return it == ids_.end() ? nullptr : &it->second;
  }
  /// Whether MAKDSK made path, and then the id it was made for ("" none).
  const std::string* madeFor(const std::string& path) const {
    const auto it = paths_.find(path);
    return it == paths_.end() ? nullptr : &it->second;
  }
  void add(const std::string& id, const std::string& path) {
    if (!id.empty() && id != kLocationMark) {
      const auto old = ids_.find(upper(id));
      if (old != ids_.end()) paths_.erase(old->second);
      ids_[upper(id)] = path;
    }
    paths_[path] = id;
    changed_ = true;
  }
  void forget(const std::string& path) {
    const auto it = paths_.find(path);
    if (it == paths_.end()) return;
    if (!it->second.empty() && it->second != kLocationMark) ids_.erase(upper(it->second));
    paths_.erase(it);
    changed_ = true;
  }
  // A moved folder takes everything inside it along.
  void moved(const std::string& from, const std::string& to) {
    std::map<std::string, std::string> old = std::move(paths_);
    paths_.clear();  // moved from: valid, but not said to be empty
    ids_.clear();
    for (const auto& [path, id] : old) {
      if (path == from) add(id, to);
      else if (path.compare(0, from.size() + 1, from + "/") == 0) add(id, to + path.substr(from.size()));
      else add(id, path);
    }
  }
  const std::map<std::string, std::string>& paths() const { return paths_; }

  /// Writes the registry when this run changed it (none left: no file).
  bool save() {
    if (!changed_) return true;
    const std::string path = file();
    std::string text;
    for (const auto& [made, id] : paths_) text += id + "\t" + made + "\n";
    if (text.empty()) return removeFile(path) || errno == ENOENT;
    ReplacingFile out;
    if (!out.open(path) || !out.write(text.data(), text.size()) || !out.commit()) return false;
    changed_ = false;
    return true;
  }

 private:
  // Takes the lock beside the registry at path, waiting for another run's
  // for a while, never for ever. A --remove that ran meanwhile removed the
  // lock (and maybe its directory): then a new one is taken, so that the
  // two runs take turns. The directory must be the user's alone.
  // *made gets the directories made on the way (again, when removed).
  bool lock(const std::string& path, std::vector<std::string>* made) {
    const std::string dir = path.substr(0, path.rfind('/'));
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (!makeDirectories(dir, 0700, made) || !privateDirectory(dir)) return false;
      if (holdFileLock(path + ".lock", 30000, &problem)) return true;
      if (fileKind(dir) == FileKind::directory) return false;  // else removed under us: again
    }
    return false;
  }

  std::map<std::string, std::string> paths_;  // path -> id as written
  std::map<std::string, std::string> ids_;    // upper-cased id -> path
  bool tried_ = false, usable_ = false, changed_ = false;
};

Registry registry;

std::string locationDir(const std::string& location) {
  if (location == "<WP_DESKTOP>") return desktopDir();
  if (location == "<WP_START>") return xdgDir("XDG_CONFIG_HOME", ".config") + "/autostart";
  if (location == "<WP_PROGRAMSFOLDER>")
    return xdgDir("XDG_DATA_HOME", ".local/share") + "/applications";
  const std::string* folder = registry.find(location);
  return folder ? *folder : "";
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

bool exists(const std::string& path) { return fileKind(path) != FileKind::missing; }

// Objects without an id made by this process, so that two of one title get
// two files while a second run of the same script finds the same ones.
std::set<std::string> madeThisRun;

// The object's file: its title, then "title (2)", "title (3)"... past the
// names that belong to another object or to the user (a file MAKDSK did not
// make is never replaced). An object keeps a name it has.
std::string choosePath(const std::string& dir, const std::string& title, const char* extension,
                       const std::string& id) {
  const std::string* own = id.empty() ? nullptr : registry.find(id);
  const std::string base = dir + "/" + fileBase(title);
  for (int n = 1; n < 1000; ++n) {
    const std::string path = base + (n == 1 ? "" : " (" + std::to_string(n) + ")") + extension;
    if (own && *own == path) return path;
    const std::string* madeFor = registry.madeFor(path);
    if (madeFor ? madeFor->empty() && id.empty() && !madeThisRun.count(path) : !exists(path)) return path;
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
  if (!registry.open()) return 0;
  const std::string dir = locationDir(location);
  std::vector<std::string> made;
  if (dir.empty() || !makeDirectories(dir, 0755, &made)) return 0;
  for (const std::string& d : made) registry.add(kLocationMark, d);  // taken back with the objects
  std::map<std::string, std::string> keys = parseSetup(setup);
  if (!folder && keys["EXENAME"].empty()) return 0;
  std::string id = keys["OBJECTID"];
  for (char& c : id) c = c == '\t' || c == '\n' ? ' ' : c;  // the registry's separators
  if (!id.empty() && id.front() != '<') id = "<" + id + ">";
  const std::string path = choosePath(dir, title, folder ? "" : ".desktop", id);
  if (path.empty()) return 0;

  const std::string* known = id.empty() ? nullptr : registry.find(id);
  if (known && exists(*known)) {
    if (flags != CO_REPLACEIFEXISTS) return 0;
    const std::string old = *known;
    if (old != path) {
      // A folder under a new title moves with its contents; a launcher is
      // written anew and the old one removed.
      if (folder) {
        if (rename(old.c_str(), path.c_str()) != 0) return 0;
        registry.moved(old, path);
      } else if (isLauncher(old)) {
        removeFile(old);
        registry.forget(old);
      }
    }
  } else if (id.empty() && flags != CO_REPLACEIFEXISTS && exists(path)) {
    return 0;
  }

  if (folder) {
    if (!makeDirectories(path, 0755)) return 0;
  } else {
    const std::string entry = launcherText(title, keys, currentDirectory());
    ReplacingFile file;
    if (!file.open(path) || !file.write(entry.data(), entry.size()) || !file.commit()) return 0;
    // Desktops start a launcher on the desktop or in a folder only when it is
    // executable; systemd warns at every login about an executable login item.
    const bool loginItem = location == std::string("<WP_START>");
    setMode(path, loginItem ? 0644 : 0755);
    if (!loginItem) markTrusted(path);
  }
  if (id.empty()) madeThisRun.insert(path);
  registry.add(id, path);
  return nextHandle();
}

std::string objectsProblem() { return problem; }

bool saveObjects() { return registry.save(); }

std::string objectRegistryPath() { return Registry::file(); }

namespace {

// The directories MAKDSK writes objects into: nothing outside them is ever
// removed.
std::vector<std::string> objectRoots() {
  std::vector<std::string> roots;
  for (const char* location : {"<WP_DESKTOP>", "<WP_START>", "<WP_PROGRAMSFOLDER>"}) {
    const std::string dir = locationDir(location);
    if (!dir.empty()) roots.push_back(dir);
  }
  return roots;
}

// An absolute path without "." or ".." parts or doubled slashes.
bool plainPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t start = 1; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Whether path lies below root with no symbolic link on the way down.
bool insideWithoutLinks(const std::string& root, const std::string& path) {
  if (path.compare(0, root.size() + 1, root + "/") != 0) return false;
  for (size_t i = root.size() + 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    if (fileKind(path.substr(0, i)) == FileKind::link) return false;
  }
  return true;
}

// What --remove may take away: an object inside the directories MAKDSK
// writes to, reached without a link; a launcher only while it holds the
// mark MAKDSK writes into it. A location directory MAKDSK made may be
// removed (when empty) only if it is one of those directories or above one.
bool removable(const std::string& path, bool location, const std::vector<std::string>& roots) {
  if (!plainPath(path)) return false;
  for (const std::string& root : roots) {
    if (location ? root == path || root.compare(0, path.size() + 1, path + "/") == 0
                 : insideWithoutLinks(root, path)) {
      if (location || !isLauncher(path)) return true;
      std::string text;
      return readRegularFile(path, &text) && hasObjectMark(text);
    }
  }
  return false;
}

}  // namespace

bool removeObjects(std::vector<std::string>* removed, std::vector<std::string>* kept) {
  if (!registry.open()) return false;
  // Deepest first: a folder's launchers and folders go before it. Only
  // launchers are deleted, and folders only when empty: the user's own
  // files, and the folders that hold them, stay.
  const auto& all = registry.paths();
  const std::vector<std::string> roots = objectRoots();
  std::vector<std::string> paths;
  for (const auto& entry : all) paths.push_back(entry.first);
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    const std::string& path = *it;
    // A location directory (the desktop, the menu) it made is said neither
    // removed nor kept: it is the user's as much as MAKDSK's.
    const bool location = *registry.madeFor(path) == kLocationMark;
    const FileKind kind = fileKind(path);
    const bool present = kind != FileKind::missing;
    const bool mayGo = removable(path, location, roots);
    const bool gone = !present || (mayGo && (kind == FileKind::directory
                                                 ? removeDirectory(path)
                                                 : kind == FileKind::regular && isLauncher(path) && removeFile(path)));
    if (gone) {
      if (present && !location) removed->push_back(path);
      registry.forget(path);
    } else if (!location) {
      kept->push_back(path);
    } else if (!mayGo) {
      registry.forget(path);  // a directory MAKDSK never writes to is not its to remove
    }
  }
  // Nothing of MAKDSK's left but the directories above its own: the
  // registry, its lock and its directory go, then those directories.
  const std::string file = Registry::file(), own = file.substr(0, file.rfind('/'));
  bool onlyAbove = true;
  for (const auto& [path, id] : registry.paths())
    onlyAbove = onlyAbove && id == kLocationMark && own.compare(0, path.size() + 1, path + "/") == 0;
  if (!onlyAbove) return registry.save();
  removeFile(file);
  removeFile(file + ".lock");  // a run waiting on it takes a new one
  removeDirectory(own);
  for (auto it = registry.paths().rbegin(); it != registry.paths().rend(); ++it) removeDirectory(it->first);
  return true;
}
