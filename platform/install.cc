#include "platform/install.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string installedDataDir() {
  // Where the program lies does not change while it runs: looked up once
  // (the city list is read for every image).
  static const std::string found = [] {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return std::string();
    std::string bin(self, static_cast<size_t>(n));
    bin = bin.substr(0, bin.rfind('/'));
    if (bin.size() < 4 || bin.compare(bin.size() - 4, 4, "/bin") != 0) return std::string();
    const std::string data = bin.substr(0, bin.size() - 4) + "/share/heliorama";
    return isDirectory(data) ? data : std::string();
  }();
  return found;
}

std::string homeDirectory() {
  const char* home = getenv("HOME");
  if (home && *home) return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : "";
}

namespace {

// An XDG base directory: the variable when it names an absolute path, else
// the fallback under the home directory.
std::string xdgBase(const char* variable, const char* fallback) {
  const char* base = getenv(variable);
  if (base && *base == '/') return base;
  const std::string h = homeDirectory();
  return h.empty() ? "" : h + "/" + fallback;
}

// Our own directory in it: $variable/heliorama, else ~/fallback/heliorama.
std::string baseDirectory(const char* variable, const char* fallback) {
  const std::string base = xdgBase(variable, fallback);
  return base.empty() ? "" : base + "/heliorama";
}

}  // namespace

std::string userDataDir() { return baseDirectory("XDG_DATA_HOME", ".local/share"); }

std::string installedDocDir() {
  const std::string data = installedDataDir();  // <prefix>/share/heliorama
  return data.empty() ? "" : data.substr(0, data.rfind('/')) + "/doc/heliorama";
}

std::string configHome() { return xdgBase("XDG_CONFIG_HOME", ".config"); }

std::string userStateDir() { return baseDirectory("XDG_STATE_HOME", ".local/state"); }

bool enterUserDirectory(const char* ownFile, std::string* why) {
  if (exists(ownFile) || installedDataDir().empty()) return true;
  const std::string dir = userDataDir();
  if (dir.empty()) {
    *why = "no home directory for the per-user files (set HOME)";
    return false;
  }
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    // Parents as the system makes them; the last one private.
    if (mkdir(dir.substr(0, i).c_str(), i == dir.size() ? 0700 : 0755) != 0 && errno != EEXIST) break;
  }
  if (!isDirectory(dir) || chdir(dir.c_str()) != 0) {
    *why = dir + ": " + strerror(errno);
    return false;
  }
  return true;
}

std::string dataFile(const char* name) {
  if (exists(name)) return name;
  const std::string data = installedDataDir();
  return !data.empty() && exists(data + "/" + name) ? data + "/" + name : name;
}
