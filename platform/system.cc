#include "platform/system.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/console.h"
#include "platform/desktop.h"

APIRET DosSetPriority(uint32_t, uint32_t priorityClass, int32_t, uint32_t) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return ERROR_INVALID_HANDLE;
  APIRET result = NO_ERROR;
  while (struct dirent* entry = readdir(tasks)) {
    pid_t tid = static_cast<pid_t>(atoi(entry->d_name));
    if (tid <= 0) continue;
    struct sched_param param = {};
    if (priorityClass == PRTYC_IDLETIME) {
      if (sched_setscheduler(tid, SCHED_IDLE, &param) != 0) result = ERROR_INVALID_HANDLE;
    } else {
      // Nice first: leaving SCHED_IDLE unprivileged needs an allowed nice.
      setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 19);
      if (sched_setscheduler(tid, SCHED_OTHER, &param) != 0) result = ERROR_INVALID_HANDLE;
    }
  }
  closedir(tasks);
  return result;
}

APIRET DosBeep(uint32_t frequency, uint32_t milliseconds) {
  consoleBackend().beep(static_cast<int>(frequency), static_cast<int>(milliseconds));
  return NO_ERROR;
}

APIRET DosGetDateTime(DATETIME* dt) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // The Linux clock is Universal Time; the time zone only changes how it is
  // shown, and the sun does not care.
  struct tm utc;
  gmtime_r(&now.tv_sec, &utc);
  dt->hours = static_cast<uint8_t>(utc.tm_hour);
  dt->minutes = static_cast<uint8_t>(utc.tm_min);
  dt->seconds = static_cast<uint8_t>(utc.tm_sec);
  dt->hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
  dt->day = static_cast<uint8_t>(utc.tm_mday);
  dt->month = static_cast<uint8_t>(utc.tm_mon + 1);
  dt->year = static_cast<uint16_t>(utc.tm_year + 1900);
  return NO_ERROR;
}

APIRET DosSleep(uint32_t milliseconds) {
  struct timespec t = {static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
  return NO_ERROR;
}

namespace {

// "WIDTHxHEIGHT" within what a bitmap (16 bits) and picture loaders (32767) take.
bool parseSize(const char* text, int* width, int* height) {
  int w, h;
  char end;
  if (sscanf(text, "%dx%d%c", &w, &h, &end) != 2 || w < 1 || h < 1 || w > 32767 || h > 32767)
    return false;
  *width = w;
  *height = h;
  return true;
}

// The preferred (first listed) mode of a connected DRM output.
bool drmScreenSize(int* width, int* height) {
  DIR* cards = opendir("/sys/class/drm");
  if (!cards) return false;
  bool found = false;
  while (struct dirent* entry = readdir(cards)) {
    if (found || entry->d_name[0] == '.') continue;
    std::string dir = std::string("/sys/class/drm/") + entry->d_name;
    char status[32] = {}, mode[64] = {};
    FILE* f = fopen((dir + "/status").c_str(), "r");
    if (!f) continue;
    bool connected = fgets(status, sizeof status, f) && strncmp(status, "connected", 9) == 0;
    fclose(f);
    if (!connected || !(f = fopen((dir + "/modes").c_str(), "r"))) continue;
    if (fgets(mode, sizeof mode, f)) {
      mode[strcspn(mode, "\n")] = '\0';
      found = parseSize(mode, width, height);
    }
    fclose(f);
  }
  closedir(cards);
  return found;
}

}  // namespace

int32_t WinQuerySysValue(int32_t, int32_t index) {
  // Asked for width and height in turn: look the size up once.
  static int width = 0, height = 0;
  if (width == 0) {
    width = 1920;
    height = 1080;
    const char* size = getenv("HELIORAMA_SCREEN");
    if (!(size && parseSize(size, &width, &height)) && !x11ScreenSize(&width, &height))
      drmScreenSize(&width, &height);
  }
  return index == SV_CXSCREEN ? width : height;
}
