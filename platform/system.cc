#include "platform/system.h"

#include <dirent.h>
#include <malloc.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/files.h"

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

DATETIME dateTimeOf(time_t seconds, long nanoseconds) {
  struct tm utc;
  gmtime_r(&seconds, &utc);
  DATETIME dt;
  dt.hours = static_cast<uint8_t>(utc.tm_hour);
  dt.minutes = static_cast<uint8_t>(utc.tm_min);
  dt.seconds = static_cast<uint8_t>(utc.tm_sec);
  dt.hundredths = static_cast<uint8_t>(nanoseconds / 10000000);
  dt.day = static_cast<uint8_t>(utc.tm_mday);
  dt.month = static_cast<uint8_t>(utc.tm_mon + 1);
  dt.year = static_cast<uint16_t>(utc.tm_year + 1900);
  return dt;
}

APIRET DosGetDateTime(DATETIME* dt) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // The Linux clock is Universal Time; the time zone only changes how it is
  // shown, and the sun does not care.
  *dt = dateTimeOf(now.tv_sec, now.tv_nsec);
  return NO_ERROR;
}

APIRET DosSleep(uint32_t milliseconds) {
  struct timespec t = {static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
  return NO_ERROR;
}

void installStopHandler(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) sigaction(sig, &action, nullptr);
}

bool isHangUp(int signal) { return signal == SIGHUP; }

bool isHandOver(int signal) { return signal == SIGUSR1; }

bool isTakenByOtherSession(int signal) { return signal == SIGUSR2; }

namespace {

// The file a process runs: its path as the kernel gives it (" (deleted)"
// once an upgrade replaced it) and its identity, when it is still there.
struct Executable {
  std::string path;
  struct stat st = {};
  bool present = false;
};

Executable executableOf(const std::string& proc) {
  Executable e;
  char target[4096];
  const ssize_t n = readlink((proc + "/exe").c_str(), target, sizeof target - 1);
  if (n <= 0) return e;
  e.path.assign(target, static_cast<size_t>(n));
  const std::string deleted = " (deleted)";
  if (e.path.size() > deleted.size() && e.path.compare(e.path.size() - deleted.size(), deleted.size(), deleted) == 0)
    e.path.resize(e.path.size() - deleted.size());
  e.present = stat((proc + "/exe").c_str(), &e.st) == 0;
  return e;
}

// The real and effective user of the process whose /proc directory is dir,
// from the Uid: line of its status; false when it cannot be read.
bool processUsers(const std::string& dir, unsigned* real, unsigned* effective) {
  std::string status, why;
  if (!readRegularFile(dir + "/status", kMostSettingsBytes, &status, &why)) return false;
  const size_t at = status.find("\nUid:");
  return at != std::string::npos && sscanf(status.c_str() + at, "\nUid: %u %u", real, effective) == 2;
}

}  // namespace

bool programFileReplaced() {
  // The kernel names a program file that is no longer there "PATH (deleted)".
  char target[4096];
  const ssize_t n = readlink("/proc/self/exe", target, sizeof target - 1);
  const std::string deleted = " (deleted)";
  return n > static_cast<ssize_t>(deleted.size()) &&
         std::string(target, static_cast<size_t>(n)).compare(static_cast<size_t>(n) - deleted.size(), deleted.size(),
                                                               deleted) == 0;
}

bool processIsOurs(int pid, const char* name) {
  if (pid <= 0) return false;
  const std::string dir = "/proc/" + std::to_string(pid);
  // Known by what it runs, not by what it is called: a program file named
  // `name` (whatever link started it), or this very program.
  const Executable its = executableOf(dir), mine = executableOf("/proc/self");
  if (its.path.empty()) return false;
  const bool named = its.path.compare(its.path.rfind('/') + 1, std::string::npos, name) == 0;
  const bool same = its.present && mine.present && its.st.st_dev == mine.st.st_dev && its.st.st_ino == mine.st.st_ino;
  unsigned realUid = ~0u, effectiveUid = ~0u;
  return (named || same) && processUsers(dir, &realUid, &effectiveUid) && realUid == getuid() &&
         effectiveUid == getuid();
}

StopResult stopAndWait(int pid, const char* name, StopRequest request, int seconds) {
  // A pidfd names this very process: no other that reuses the pid later.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return StopResult::notOurs;
  const auto signal = [process](int sig) { return syscall(SYS_pidfd_send_signal, process, sig, nullptr, 0) == 0; };
  const int asked = request == StopRequest::handOver            ? SIGUSR1
                    : request == StopRequest::otherSessionTakes ? SIGUSR2
                                                                : SIGTERM;
  if (!processIsOurs(pid, name) || !signal(asked)) {
    close(process);
    return StopResult::notOurs;
  }
  signal(SIGCONT);  // a stopped copy could not act on the request
  struct pollfd ended = {process, POLLIN, 0};
  int ready;
  while ((ready = poll(&ended, 1, seconds * 1000)) < 0 && errno == EINTR) {
  }
  close(process);
  return ready > 0 ? StopResult::stopped : StopResult::stillRunning;
}

namespace {

// A decimal 1 to 32767 (what a bitmap's 16 bits and picture loaders take),
// digits only; *text is moved past it.
bool parseDimension(const char** text, int* value) {
  int v = 0, digits = 0;
  for (; **text >= '0' && **text <= '9'; ++*text, ++digits) {
    v = v * 10 + (**text - '0');
    if (v > 32767) return false;
  }
  *value = v;
  return digits > 0 && v >= 1;
}

}  // namespace

bool parseSize(const char* text, int* width, int* height) {
  int w, h;
  if (!parseDimension(&text, &w) || *text++ != 'x' || !parseDimension(&text, &h) || *text)
    return false;
  *width = w;
  *height = h;
  return true;
}

namespace {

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

namespace {
bool (*screenSizeSource)(int*, int*) = nullptr;
}  // namespace

void setScreenSizeSource(bool (*source)(int* width, int* height)) { screenSizeSource = source; }

int32_t WinQuerySysValue(int32_t, int32_t index) {
  // Asked for width, then height: the width query looks the size up, the
  // height query that follows reuses it.
  thread_local int width = -1, height = -1;  // each thread its own pair
  if (index == SV_CXSCREEN || width < 0) {
    width = 1920;
    height = 1080;
    const char* size = getenv("HELIORAMA_SCREEN");
    if (size && *size) {
      if (!parseSize(size, &width, &height)) width = height = 0;
    } else if (!screenSizeSource || !screenSizeSource(&width, &height)) {
      drmScreenSize(&width, &height);
    }
  }
  return index == SV_CXSCREEN ? width : height;
}

bool screenVariableValid() {
  const char* size = getenv("HELIORAMA_SCREEN");
  int width, height;
  return !size || !*size || parseSize(size, &width, &height);
}

uint64_t physicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}

namespace {

// The NUL-ended fields of a process's command line or environment.
std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size(); at += out.back().size() + 1) out.emplace_back(text.c_str() + at);
  return out;
}

// A process's start, the 22nd field of its stat (the 20th after the
// command's closing parenthesis, which may itself hold spaces and ')').
uint64_t processStart(const std::string& dir) {
  std::string stat, why;
  if (!readRegularFile(dir + "/stat", kMostKernelValue, &stat, &why)) return 0;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::stringstream rest(stat.substr(close + 1));
  std::string field;
  for (int k = 0; k < 20 && rest >> field; ++k) {
  }
  return strtoull(field.c_str(), nullptr, 10);
}

}  // namespace

bool runningProcess(int pid, RunningProcess* p) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::string line, why;
  unsigned real = ~0u, effective = ~0u;
  if (pid <= 0 || !readRegularFile(dir + "/cmdline", kMostSettingsBytes, &line, &why) || line.empty() ||
      !processUsers(dir, &real, &effective))
    return false;
  p->pid = pid;
  p->uid = real == effective ? real : ~0u;
  p->started = processStart(dir);
  p->argv = fields(line);
  return p->started != 0;
}

std::vector<RunningProcess> runningProcesses(const std::string& program) {
  std::vector<RunningProcess> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = strtol(entry->d_name, &end, 10);
    RunningProcess p;
    if (pid <= 0 || *end || pid > INT32_MAX || !runningProcess(static_cast<int>(pid), &p)) continue;
    if (p.argv[0].substr(p.argv[0].rfind('/') + 1) == program) found.push_back(std::move(p));
  }
  closedir(proc);
  return found;
}

std::vector<std::string> processEnvironment(int pid) {
  std::string text, why;
  if (!readRegularFile("/proc/" + std::to_string(pid) + "/environ", kMostSettingsBytes, &text, &why)) return {};
  return fields(text);
}

namespace {

// What names a session: its runtime directory, its X display and its
// Wayland socket (a path; a name is taken in the runtime directory).
std::vector<std::string> sessionMarks(const std::vector<std::string>& environment) {
  const auto value = [&](const std::string& name) {
    for (const std::string& e : environment)
      if (e.compare(0, name.size() + 1, name + "=") == 0) return e.substr(name.size() + 1);
    return std::string();
  };
  const std::string runtime = value("XDG_RUNTIME_DIR"), wayland = value("WAYLAND_DISPLAY");
  return {runtime, value("DISPLAY"), wayland.empty() || wayland[0] == '/' ? wayland : runtime + "/" + wayland};
}

}  // namespace

bool inThisSession(const RunningProcess& p) {
  if (p.uid != getuid()) return false;
  std::vector<std::string> mine;
  for (const char* name : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = getenv(name)) mine.push_back(std::string(name) + "=" + v);
  const std::vector<std::string> theirs = processEnvironment(p.pid);
  return !theirs.empty() && sessionMarks(theirs) == sessionMarks(mine);
}

int processId() { return getpid(); }

void returnFreeMemory() { malloc_trim(0); }

PageMemory::PageMemory(PageMemory&& other) noexcept { *this = std::move(other); }

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
  if (this != &other) {
    release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Eight bytes more than asked are mapped: a map's last pixel may be read
// with what would follow it as a word of eight bytes.
constexpr size_t kReadPast = 8;

// Large blocks are whole huge pages, aligned: the kernel backs only whole
// aligned 2 MiB stretches with them.
bool large(size_t bytes) { return bytes >= kHugePage / 2; }
size_t mappedSize(size_t bytes) {
  return large(bytes) ? (bytes + kReadPast + kHugePage - 1) & ~(kHugePage - 1) : bytes + kReadPast;
}

}  // namespace

uint8_t* takePages(size_t bytes) {
  if (bytes == 0) return nullptr;
  const size_t size = mappedSize(bytes);
  const size_t slack = large(bytes) ? kHugePage : 0;  // room to align the start
  void* p = mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(p);
  if (slack) {
    uint8_t* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    if (aligned + size < start + size + slack) munmap(aligned + size, static_cast<size_t>(start + size + slack - (aligned + size)));
    start = aligned;
    madvise(start, size, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
  }
  return start;
}

void givePages(uint8_t* pages, size_t bytes) {
  if (pages) munmap(pages, mappedSize(bytes));
}

void shrinkPages(uint8_t* pages, size_t bytes, size_t fewer) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const auto whole = [&](size_t n) { return (mappedSize(n) + page - 1) / page * page; };
  if (!pages || !fewer) return;
  if (whole(bytes) > whole(fewer)) munmap(pages + whole(fewer), whole(bytes) - whole(fewer));
  // The pages kept past the eight bytes: what they held is not wanted.
  const size_t used = (fewer + kReadPast + page - 1) / page * page;
  if (whole(fewer) > used) madvise(pages + used, whole(fewer) - used, MADV_DONTNEED);
}

bool PageMemory::take(size_t bytes) {
  release();
  if (bytes == 0) return true;
  data_ = takePages(bytes);
  if (!data_) return false;
  size_ = bytes;
  return true;
}

void PageMemory::release() {
  givePages(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

bool onBattery() {
  const char* chosen = getenv("HELIORAMA_POWER_SUPPLY_DIR");
  const std::string dir = chosen && *chosen ? chosen : "/sys/class/power_supply";
  DIR* supplies = opendir(dir.c_str());
  if (!supplies) return false;
  bool mains = false, discharging = false;
  const auto value = [](const std::string& path) {
    std::string text, why;
    readRegularFile(path, kMostKernelValue, &text, &why);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  };
  while (const dirent* entry = readdir(supplies)) {
    if (entry->d_name[0] == '.') continue;
    const std::string supply = dir + "/" + entry->d_name;
    const std::string type = value(supply + "/type");
    if (type == "Mains" && value(supply + "/online") == "1") mains = true;
    if (type == "Battery" && value(supply + "/status") == "Discharging") discharging = true;
  }
  closedir(supplies);
  return discharging && !mains;
}
