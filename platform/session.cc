#include "platform/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/files.h"
#include "platform/sem.h"

namespace {

std::string env(const char* name) {
  const char* v = getenv(name);
  return v ? v : "";
}

bool graphical() { return !env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty(); }

// Whether a server listens at the socket; the connection in *connected
// when asked for (-1 when none was made), else closed.
bool answers(const std::string& address, int* connected) {
  if (connected) *connected = -1;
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
  if (ok && connected) *connected = fd;
  else close(fd);
  return ok;
}

// The pid of a process of this user that holds the listening end of the
// Unix socket at address (a path, or "@name"): its inode from the kernel's
// table of sockets, then the process with that socket among its
// descriptors. 0 when none is found. This finds the server where the one
// that made the socket is gone (dbus-daemon --fork, dbus-launch).
int socketServer(const std::string& address) {
  std::string table, why;
  if (!readRegularFile("/proc/net/unix", 64u << 20, &table, &why)) return 0;
  std::string inode;
  for (size_t at = 0, end; at < table.size(); at = end + 1) {
    end = std::min(table.find('\n', at), table.size());
    char flags[16] = {}, node[32] = {}, path[256] = {};
    const std::string line = table.substr(at, end - at);
    // Num RefCount Protocol Flags Type St Inode Path; 0x10000: listening.
    if (sscanf(line.c_str(), "%*s %*s %*s %15s %*s %*s %31s %255s", flags, node, path) == 3 && address == path &&
        strtoul(flags, nullptr, 16) & 0x10000) {
      inode = node;
      break;
    }
  }
  if (inode.empty()) return 0;
  const std::string wanted = "socket:[" + inode + "]";
  int found = 0;
  DIR* proc = opendir("/proc");
  while (proc && !found) {
    const dirent* entry = readdir(proc);
    if (!entry) break;
    const int pid = atoi(entry->d_name);
    struct stat st;
    const std::string fdDir = std::string("/proc/") + entry->d_name + "/fd";
    if (pid <= 0 || stat(fdDir.c_str(), &st) != 0 || st.st_uid != getuid()) continue;
    DIR* fds = opendir(fdDir.c_str());
    while (fds && !found) {
      const dirent* fd = readdir(fds);
      if (!fd) break;
      char target[64];
      const ssize_t n = readlinkat(dirfd(fds), fd->d_name, target, sizeof target - 1);
      if (n > 0 && wanted.compare(0, std::string::npos, target, static_cast<size_t>(n)) == 0) found = pid;
    }
    if (fds) closedir(fds);
  }
  if (proc) closedir(proc);
  return found;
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

namespace {

std::vector<int> servers;            // pidfds of the session's servers
std::vector<std::string> unwatched;  // sockets whose server is not known
std::vector<std::string> answering;  // every socket that answered at the start
int stopPipe[2] = {-1, -1};

}  // namespace

bool startSessionWatch() {
  if (pipe2(stopPipe, O_CLOEXEC) != 0) return false;
  if (!graphical()) return true;
  for (const std::string& e : sessionEndpoints(env)) {
    int fd = -1;
    if (!answers(e, &fd)) continue;  // not there now: nothing to lose
    answering.push_back(e);
    // The process holding the listening socket; else the peer the
    // connection names (the one that made the socket).
    ucred peer = {};
    socklen_t size = sizeof peer;
    int pid = socketServer(e);
    if (pid <= 0 && fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) pid = peer.pid;
    const int server = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (fd >= 0) close(fd);
    if (server >= 0) servers.push_back(server);
    else unwatched.push_back(e);
  }
  return true;
}

bool awaitSessionEnd() {
  std::vector<pollfd> fds = {{stopPipe[0], POLLIN, 0}, {semNamesWatch(), POLLIN, 0}};
  for (int server : servers) fds.push_back({server, POLLIN, 0});
  const int timeout = unwatched.empty() ? -1 : 2000;
  for (;;) {
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return false;
    if (fds[0].revents) return false;
    if (fds[1].revents) semKeepNames();
    for (size_t k = 2; k < fds.size(); ++k)
      if (fds[k].revents) return true;
    for (const std::string& e : unwatched)
      if (!answers(e, nullptr)) return true;
  }
}

bool sessionStillAnswers() {
  for (const std::string& e : answering)
    if (!answers(e, nullptr)) return false;
  return true;
}

void stopSessionWatch() {
  const char end = 1;
  if (write(stopPipe[1], &end, 1) != 1) {
    // the pipe already holds a byte: the watch ends all the same
  }
}
