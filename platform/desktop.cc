#include "platform/desktop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr HOBJECT kLogDesktop = 1;
std::string logPath;
}  // namespace

HOBJECT WinQueryObject(const char* objectId) {
  if (strcmp(objectId, "<WP_DESKTOP>") != 0) return 0;
  const char* choice = getenv("HELIORAMA_DESKTOP");
  if (choice && strncmp(choice, "log:", 4) == 0 && choice[4]) {
    logPath = choice + 4;
    return kLogDesktop;
  }
  return 0;
}

bool WinSetObjectData(HOBJECT object, const char* setup) {
  if (object != kLogDesktop) return false;
  int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string line = std::string(setup) + "\n";
  bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return ok;
}
