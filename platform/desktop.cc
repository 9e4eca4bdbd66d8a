/*
 * Puts a picture on the desktop, or takes it away, through the one back-end that WinQueryObject
 * picks and keeps in a global; WinSetObjectData refuses to work until one is set. Log lines are
 * written here and x11 goes to x11SetBackground, while gnome, kde, xfce and sway go through
 * setWithTools. That path notes the user's own wallpaper first, then either restores it or runs
 * the argument lists from desktopCommands in order until one fails. Reasons for failure collect in
 * lastError, which desktopError hands out. No lock guards this shared state, so calls must not
 * overlap.
 */
#include "platform/desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/kde_wallpaper.h"
#include "platform/spawn.h"
#include "platform/wallpaper_record.h"

namespace {

std::string backend;   // chosen by WinQueryObject
std::string logPath;   // for log:FILE
std::string lastError;
std::string framePath;  // the picture in memory, when the renderer offered one
DesktopFrame frame = {nullptr, 0, 0};

// Compares whole items of a colon-separated list, ignoring case in the list but not in the word,
// which must be given in capitals. "GNOME-Classic:GNOME" matches "GNOME" through its second item;
// the first is skipped for its length. A null list, as from an unset variable, matches nothing.
bool hasWord(const char* list, const char* word) {
  if (!list) return false;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ':');) {
    if (item.size() != strlen(word)) continue;
    bool same = true;
    for (size_t i = 0; i < item.size(); ++i)
      same = same && std::toupper(static_cast<unsigned char>(item[i])) == word[i];
    if (same) return true;
  }
  return false;
}

// Runs a tool for at most 20 s; on failure lastError says why, with the
// tool's own first line of error output when it gave one.
bool run(const Command& command, std::string* output = nullptr) {
  ToolRun r = runTool(command, output != nullptr, 20);
  if (output) *output = r.output;
  if (r.finished && r.status == 0) return true;
  const std::string said = r.errorOutput.substr(0, r.errorOutput.find('\n'));
  // The order of these tests matters: an exit status means nothing for a tool that never started
  // or was cut off, so those cases come first. The status is reported last, when the first line of
  // error output is empty.
  if (!r.started) lastError = command[0] + " could not be started (" + r.startError + ")";
  else if (!r.finished) lastError = command[0] + " did not finish";
  else if (!said.empty()) lastError = command[0] + ": " + said;
  else lastError = command[0] + " failed (exit status " + std::to_string(r.status) + ")";
  return false;
}

std::string fileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// GSettings values are GVariant text: a string in single quotes.
std::string gvariantString(const std::string& s) {
  // A quote or backslash inside gets a backslash in front, so it's becomes 'it\'s' and cannot end
  // the string early.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// The keys of GNOME's background that globe changes.
const char* const kGnomeKeys[] = {"picture-uri", "picture-uri-dark", "picture-options"};

// The suffix must be shorter than the string, not equal to it. This keeps the subtraction from
// wrapping below zero, and it means that cutting the suffix off a match leaves at least one
// character.
bool endsWith(const std::string& s, const std::string& end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The xfce4-desktop channel: one "property   value" line each.
bool listXfceChannel(Settings* channel) {
  std::string list;
  if (!run({"xfconf-query", "-c", "xfce4-desktop", "-l", "-v"}, &list)) return false;
  std::stringstream in(list);
  for (std::string line; std::getline(in, line);) {
    // The key ends at the first space and the value starts at the next non-space, so spaces inside
    // a file name survive. A line without a value gives an empty one; the npos checks keep substr
    // from throwing there.
    const size_t space = line.find(' ');
    const size_t start = space == std::string::npos ? space : line.find_first_not_of(' ', space);
    channel->emplace_back(line.substr(0, space), start == std::string::npos ? "" : line.substr(start));
  }
  return true;
}

// The user's wallpaper before globe's first picture of this run, unless
// what shows is globe's own (then an earlier record stays).
void rememberUsersWallpaper(const std::string& schema, const Settings& xfceChannel) {
  WallpaperRecord record{backend, {}};
  if (backend == "gnome") {
    for (const char* key : kGnomeKeys) {
      std::string value;
      // The reply is kept as gsettings prints it, quotes included, because restoreUsersWallpaper
      // hands it back to "gsettings set", which expects the same notation. If one key cannot be
      // read, nothing is saved, so a record is never partial.
      if (!run({"gsettings", "get", schema, key}, &value)) return;
      record.values.emplace_back(key, trimmed(value));
    }
  } else if (backend == "xfce") {
    for (const auto& [key, value] : xfceChannel)  // the pictures and their styles
      if (endsWith(key, "/last-image") || endsWith(key, "/image-style"))
        record.values.emplace_back(key, value);
  } else if (backend == "kde") {
    std::string listing;
    if (!run(kdeReadCommand(), &listing)) return;
    record.values = kdeWallpapers(listing);
  } else {
    return;  // sway: nothing globe can read back
  }
  // One value that is globe's own is enough to drop the whole new record, even if other monitors
  // still show the user's pictures.
  for (const auto& [key, value] : record.values)
    if (isGlobePicture(value)) return;
  if (!record.values.empty()) saveWallpaperRecord(record);
}

// Puts the recorded wallpaper back; false when there is no record (or one
// that cannot be used).
bool restoreUsersWallpaper(const std::string& schema) {
  WallpaperRecord record;
  if (!loadWallpaperRecord(backend, &record)) return false;
  std::vector<Command> commands;
  if (backend == "kde") {
    commands.push_back(kdeRestoreCommand(record.values));
  } else {
    for (const auto& [key, value] : record.values)
      commands.push_back(backend == "gnome" ? Command{"gsettings", "set", schema, key, value}
                                            : Command{"xfconf-query", "-c", "xfce4-desktop", "-p", key, "-s", value});
  }
  // The record is removed only after every command has succeeded. On a failure it stays for a
  // later attempt, and setWithTools goes on to turn the picture off instead.
  for (const Command& c : commands)
    if (c.empty() || !run(c)) return false;
  removeWallpaperRecord();
  return true;
}

// Raised before the wallpaper is read, so one run makes a single attempt, even if that attempt
// fails.
bool usersWallpaperChecked = false;

bool setWithTools(const std::string& path) {
  Settings channel;
  std::vector<std::string> properties, outputs;
  if (backend == "xfce") {
    // The listing is needed for turning pictures off as well: it is what tells desktopCommands
    // which backdrops exist.
    if (!listXfceChannel(&channel)) return false;
    bool pictures = false;
    for (const auto& [key, value] : channel) {
      properties.push_back(key);
      pictures = pictures || endsWith(key, "/last-image");
    }
    if (!pictures) outputs = x11OutputNames();  // only a fresh channel needs the outputs
  }
  // detectDesktop reports Cinnamon as "gnome", but its background settings live in a schema of its
  // own, so the session variable is looked at again here.
  std::string schema = "org.gnome.desktop.background";
  if (hasWord(getenv("XDG_CURRENT_DESKTOP"), "X-CINNAMON") ||
      hasWord(getenv("XDG_CURRENT_DESKTOP"), "CINNAMON"))
    schema = "org.cinnamon.desktop.background";
  if (!usersWallpaperChecked) {
    usersWallpaperChecked = true;
    rememberUsersWallpaper(schema, channel);
  }
  if (path.empty() && restoreUsersWallpaper(schema)) return true;
  std::vector<Command> commands =
      desktopCommands(backend, path, properties, schema, outputs);
  // An empty list has two meanings. For xfce without a path there was no backdrop to switch off,
  // which counts as success; otherwise no target was found or the path was refused, and that is an
  // error.
  if (commands.empty()) {
    if (backend == "xfce" && !path.empty()) lastError = "xfce4-desktop: no backdrop and no monitor found";
    else if (backend != "xfce") lastError = backend + " cannot show this path";
    return backend == "xfce" && path.empty();  // nothing to turn off
  }
  for (const Command& c : commands)
    if (!run(c)) return false;
  return true;
}

}  // namespace

std::string detectDesktop(const std::function<const char*(const char*)>& env, bool x11Reachable) {
  const char* current = env("XDG_CURRENT_DESKTOP");
  // The named desktops are tested before x11Reachable because their sessions often offer an X
  // display too: "ubuntu:GNOME" with a reachable display must give "gnome", not "x11".
  for (const char* gnomeLike : {"GNOME", "UNITY", "CINNAMON", "X-CINNAMON", "BUDGIE", "BUDGIE-DESKTOP"})
    if (hasWord(current, gnomeLike)) return "gnome";
  if (hasWord(current, "KDE")) return "kde";
  if (hasWord(current, "XFCE")) return "xfce";
  const char* sway = env("SWAYSOCK");
  if ((sway && *sway) || hasWord(current, "SWAY")) return "sway";
  if (x11Reachable) return "x11";
  return "none";
}

std::vector<Command> desktopCommands(const std::string& name, const std::string& path,
                                     const std::vector<std::string>& xfceProperties,
                                     const std::string& gnomeSchema,
                                     const std::vector<std::string>& xfceOutputs) {
  std::vector<Command> c;
  if (name == "gnome") {
    // Only the display option changes; the stored picture addresses stay as they are.
    if (path.empty()) return {{"gsettings", "set", gnomeSchema, "picture-options", "none"}};
    const std::string uri = gvariantString(fileUri(path));
    return {{"gsettings", "set", gnomeSchema, "picture-uri", uri},
            {"gsettings", "set", gnomeSchema, "picture-uri-dark", uri},
            {"gsettings", "set", gnomeSchema, "picture-options", "zoom"}};
  }
  if (name == "kde") {
    if (path.empty()) return {kdePlainBlackCommand()};
    if (path.find('\'') != std::string::npos) return {};  // the tool refuses such paths
    return {{"plasma-apply-wallpaperimage", path}};
  }
  if (name == "xfce") {
    // Each backdrop (monitor and workspace) that has a picture gets ours,
    // zoomed; "none" turns the pictures off. A fresh session lists nothing
    // yet: then the first workspace of each output, named as xfdesktop
    // names them ("monitor" + the output's name).
    const auto set = [&](const std::string& backdrop, const char* type, const std::string& key,
                         const std::string& value) {
      // With -n and -t the property is created with the given type when it does not exist yet,
      // which the fallback to xfceOutputs relies on.
      c.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", backdrop + "/" + key, "-n", "-t", type,
                   "-s", value});
    };
    const std::string last = "/last-image", style = "/image-style";
    std::vector<std::string> backdrops;
    // A picture goes to backdrops that list a last-image, while turning off goes by image-style.
    // Cutting the 11 characters of "/last-image" from
    // "/backdrop/screen0/monitorHDMI-1/workspace0/last-image" leaves the backdrop's own path.
    for (const std::string& p : xfceProperties)
      if (endsWith(p, path.empty() ? style : last))
        backdrops.push_back(p.substr(0, p.size() - (path.empty() ? style : last).size()));
    if (backdrops.empty() && !path.empty())
      for (const std::string& output : xfceOutputs)
        backdrops.push_back("/backdrop/screen0/monitor" + output + "/workspace0");
    for (const std::string& b : backdrops) {
      if (!path.empty()) set(b, "string", "last-image", path);
      set(b, "int", "image-style", path.empty() ? "0" : "5");
    }
    return c;
  }
  if (name == "sway") {
    if (path.empty()) return {{"swaymsg", "output", "*", "bg", "#000000", "solid_color"}};
    // swaymsg joins its arguments into one sway command: the path goes in
    // double quotes, and characters that could end or extend it are refused.
    if (path.find_first_of("\"\\;$\n,") != std::string::npos) return {};
    return {{"swaymsg", "output", "*", "bg", "\"" + path + "\"", "fill"}};
  }
  // Names not run by tools, such as "x11" or "log", end here with an empty list.
  return c;
}

HOBJECT WinQueryObject(const char* objectId) {
  if (strcmp(objectId, "<WP_DESKTOP>") != 0) return 0;
  const char* choice = getenv("HELIORAMA_DESKTOP");
  std::string name = choice ? choice : "auto";
  if (name.compare(0, 4, "log:") == 0 && name.size() > 4) {
    logPath = name.substr(4);
    name = "log";
  } else if (name == "auto" || name.empty()) {
    // The size is thrown away; the call only probes whether the display opens. It runs before
    // detectDesktop looks at the environment, so a display that does not answer delays detection
    // in every session.
    int w, h;
    name = detectDesktop(getenv, x11ScreenSize(&w, &h));
  }
  for (const char* known : {"log", "x11", "gnome", "kde", "xfce", "sway"}) {
    if (name == known) {
      backend = name;
      return 1;
    }
  }
  // "none" and unknown names end up here. Clearing the back-end makes WinSetObjectData refuse even
  // if an earlier query had found one.
  backend.clear();
  return 0;
}

// WinQueryObject returns 0 both for a chosen "none" and for a desktop it cannot find; this tells
// the two apart.
bool desktopChosenNone() {
  const char* chosen = getenv("HELIORAMA_DESKTOP");
  return chosen && strcmp(chosen, "none") == 0;
}

bool WinSetObjectData(HOBJECT object, const char* setup) {
  lastError.clear();
  // This refusal leaves lastError empty, so desktopError() has no reason to give.
  if (object != 1 || backend.empty()) return false;
  const char prefix[] = "BACKGROUND=";
  if (strncmp(setup, prefix, sizeof prefix - 1) != 0) {
    lastError = "unknown setup string";
    return false;
  }
  // Skips the 11 characters of the prefix: "BACKGROUND=/tmp/a.bmp" leaves "/tmp/a.bmp". From here
  // on an empty path stands for "none".
  std::string path = setup + sizeof prefix - 1;
  if (path == "none") path.clear();
  if (backend == "log") {
    // Never blocking on a FIFO: only a regular file is a log.
    int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of waiting. One
    // that has a reader does open, and the file type check then turns it down.
    struct stat st;
    bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string line = std::string(setup) + "\n";
    bool ok = regular && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0) close(fd);
    // The descriptor is closed by now; its number serves only to tell a failed open from a file of
    // the wrong kind.
    if (!ok) lastError = "cannot write " + logPath + (fd >= 0 && !regular ? " (not a regular file)" : "");
    return ok;
  }
  if (backend == "x11") return x11SetBackground(path, framePath == path ? &frame : nullptr, &lastError);
  return setWithTools(path);
}

std::string desktopError() { return lastError; }

bool largestSwayOutput(const std::string& json, int* width, int* height) {
  // Each active output has "current_mode": {"width": W, "height": H, ...}.
  const auto number = [&](size_t from, size_t end, const char* key) {
    // A key found at or beyond the closing brace belongs to a later output and counts as 0, as
    // does a missing one, so sizes of two outputs never mix.
    size_t at = json.find(key, from);
    return at < end ? atoi(json.c_str() + at + strlen(key)) : 0;
  };
  long best = 0;
  for (size_t at = json.find("\"current_mode\""); at != std::string::npos;
       at = json.find("\"current_mode\"", at + 1)) {
    const size_t end = json.find('}', at);
    const int w = number(at, end, "\"width\":"), h = number(at, end, "\"height\":");
    // Area decides: 2560x1440 (3686400) replaces 1920x1080 (2073600). On a tie the first output
    // stays, and if none qualifies the caller's width and height are left untouched.
    if (w > 0 && h > 0 && static_cast<long>(w) * h > best) {
      best = static_cast<long>(w) * h;
      *width = w;
      *height = h;
    }
  }
  return best > 0;
}

bool swayScreenSize(int* width, int* height) {
  const char* sock = getenv("SWAYSOCK");
  if (!sock || !*sock) return false;
  // Calls runTool directly rather than run(), so a failed size query leaves lastError alone.
  ToolRun r = runTool({"swaymsg", "-t", "get_outputs", "-r"}, true, 5);
  return r.finished && r.status == 0 && largestSwayOutput(r.output, width, height);
}

void desktopFrame(const std::string& path, const DesktopFrame& picture) {
  // Call this before WinSetObjectData, which uses the frame only if its path equals this one. The
  // pixels are not copied, just the pointer and the size.
  framePath = path;
  frame = picture;
}
