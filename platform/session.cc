#include "platform/session.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

std::string env(const char* name) {
  const char* v = getenv(name);
  return v ? v : "";
}

bool graphical() { return !env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty(); }

bool answers(const std::string& address) {
  sockaddr_un to = {};
  to.sun_family = AF_UNIX;
  if (address.empty() || address.size() >= sizeof to.sun_path) return true;  // cannot tell
  memcpy(to.sun_path, address.data(), address.size());
  if (address[0] == '@') to.sun_path[0] = '\0';
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return true;
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), length) == 0 || errno == EAGAIN ||
                  errno == EINPROGRESS;
  close(fd);
  return ok;
}

}  // namespace

std::vector<std::string> sessionEndpoints(const std::function<std::string(const char*)>& env) {
  std::vector<std::string> found;
  const std::string display = env("DISPLAY");
  const size_t colon = display.find(':');
  if (colon != std::string::npos && (colon == 0 || display.compare(0, colon, "unix") == 0)) {
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (!number.empty()) found.push_back("/tmp/.X11-unix/X" + number);
  }
  const std::string wayland = env("WAYLAND_DISPLAY");
  if (!wayland.empty()) found.push_back(wayland[0] == '/' ? wayland : env("XDG_RUNTIME_DIR") + "/" + wayland);
  const std::string bus = env("DBUS_SESSION_BUS_ADDRESS");
  for (const char* kind : {"unix:path=", "unix:abstract="}) {
    if (bus.compare(0, strlen(kind), kind) != 0) continue;
    const std::string name = bus.substr(strlen(kind), bus.find(',') - strlen(kind));
    found.push_back((strcmp(kind, "unix:abstract=") == 0 ? "@" : "") + name);
  }
  return found;
}

std::string sessionKey() {
  if (!graphical()) return "";
  const std::string id = env("XDG_SESSION_ID");
  const std::string key = !id.empty() ? "session-" + id
                                      : env("DISPLAY") + "|" + env("WAYLAND_DISPLAY") + "|" +
                                            env("DBUS_SESSION_BUS_ADDRESS");
  // One short word in the lock's record, read back whole: a long key or
  // one with blanks is kept as its digest (64-bit FNV-1a).
  if (key.size() <= 64 && key.find_first_of(" \t\n") == std::string::npos) return key;
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  char digest[32];
  snprintf(digest, sizeof digest, "digest-%016llx", static_cast<unsigned long long>(hash));
  return digest;
}

bool sessionAlive() {
  static const std::vector<std::string> watched = [] {
    std::vector<std::string> live;
    if (graphical())
      for (const std::string& e : sessionEndpoints(env))
        if (answers(e)) live.push_back(e);
    return live;
  }();
  for (const std::string& e : watched)
    if (!answers(e)) return false;
  return true;
}
