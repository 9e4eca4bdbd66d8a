// Process priority, the bell, the clock (Universal Time), sleeping and the screen size.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/sem.h"

constexpr uint32_t PRTYS_PROCESS = 0;
constexpr uint32_t PRTYC_IDLETIME = 1;
constexpr uint32_t PRTYC_REGULAR = 2;

/// Idle-time class: SCHED_IDLE for every thread of the process. Regular
/// class: SCHED_OTHER at nice 19 (the lowest regular level) for every thread.
/// Neither direction needs privileges.
APIRET DosSetPriority(uint32_t scope, uint32_t priorityClass, int32_t delta, uint32_t pid);

/// A tone on the console (the terminal bell).
APIRET DosBeep(uint32_t frequency, uint32_t milliseconds);

struct DATETIME {
  uint8_t hours, minutes, seconds, hundredths;
  uint8_t day, month;
  uint16_t year;
};

/// The date and time of the computer's clock in Universal Time.
APIRET DosGetDateTime(DATETIME* dt);
/// A moment of the clock (seconds since 1970 UTC) as a DATETIME.
DATETIME dateTimeOf(time_t seconds, long nanoseconds);

APIRET DosSleep(uint32_t milliseconds);

/// Installs handler for the signals that ask for an orderly stop: SIGTERM,
/// SIGINT and SIGHUP, and the hand-over to another copy (SIGUSR1; SIGUSR2
/// from a copy of another session). The handler must be
/// async-signal-safe.
void installStopHandler(void (*handler)(int));
/// True for the signal of a hang-up (the terminal is gone).
bool isHangUp(int signal);
/// True for the signal that asks a copy to hand the desktop over as it is.
bool isHandOver(int signal);
/// True for the signal of a copy of another session taking over: the desktop
/// is handed over only when this copy's own session has ended.
bool isTakenByOtherSession(int signal);

/// Whether the machine runs on battery: no mains supply is online and a
/// battery is discharging, as /sys/class/power_supply (or the directory
/// HELIORAMA_POWER_SUPPLY_DIR names) says. False without a battery.
bool onBattery();

/// Gives the memory freed since to the system (the allocator keeps large
/// freed blocks otherwise).
void returnFreeMemory();

/// `bytes` of zeroed memory straight from the system, in huge pages where
/// it gives them (a map or a picture then costs a few page faults, not
/// thousands), and eight bytes past them readable; null when it has
/// no room. Given back by givePages with the same size.
uint8_t* takePages(size_t bytes);
void givePages(uint8_t* pages, size_t bytes);
/// Gives back what takePages(bytes) took beyond its first `fewer` bytes
/// and the eight past them, and the pages past those; givePages then takes
/// `fewer`.
void shrinkPages(uint8_t* pages, size_t bytes, size_t fewer);

/// Zeroed memory for a large picture, taken by takePages and given back
/// whole on release.
class PageMemory {
 public:
  PageMemory() = default;
  ~PageMemory() { release(); }
  PageMemory(PageMemory&& other) noexcept;
  PageMemory& operator=(PageMemory&& other) noexcept;
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;

  /// Replaces what it holds with `bytes` of zeroes; false (holding
  /// nothing) when the system has no room.
  bool take(size_t bytes);
  void release();
  uint8_t* data() const { return data_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

/// This process's pid.
int processId();

/// A running process: its pid, its user (~0u when its real and effective
/// users differ), its start (clock ticks after boot: with the pid, it names
/// this process and no later one) and its command line.
struct RunningProcess {
  int pid = 0;
  unsigned uid = ~0u;
  uint64_t started = 0;
  std::vector<std::string> argv;
};
/// The running processes, of any user, whose program (the last part of
/// argv[0]) is `program`, as far as /proc lets them be seen.
std::vector<RunningProcess> runningProcesses(const std::string& program);
/// Process pid as it runs now; false when it is gone or cannot be read.
bool runningProcess(int pid, RunningProcess* p);
/// A process's environment, "NAME=value" each; empty when it cannot be
/// read (another user's).
std::vector<std::string> processEnvironment(int pid);
/// Whether process pid is this user's and runs in this session: the same
/// runtime directory, X display and Wayland socket as this program.
bool inThisSession(const RunningProcess& p);

/// Whether the program file this process runs has been replaced or removed
/// since it started (a package upgrade renames the new file over it).
bool programFileReplaced();

/// True when pid is a live process of this user whose program file is
/// named `name` (through whatever link it was started) or is this program.
bool processIsOurs(int pid, const char* name);

enum class StopResult { notOurs, stopped, stillRunning };
enum class StopRequest { stop, handOver, otherSessionTakes };
/// Asks process pid, after checking it is a process of this user running
/// `name`, for an orderly stop (SIGTERM), a hand-over (SIGUSR1) or a
/// take-over by another session (SIGUSR2), and continues it should it be
/// stopped (job control); then waits up to `seconds` for it to end, on the
/// process itself.
StopResult stopAndWait(int pid, const char* name, StopRequest request, int seconds);

/// The machine's memory in bytes, 0 when it cannot be told.
uint64_t physicalMemory();

constexpr int32_t HWND_DESKTOP = 1;
constexpr int32_t SV_CXSCREEN = 20;
constexpr int32_t SV_CYSCREEN = 21;

/// Where the screen's size comes from before the connected outputs: the
/// chosen desktop's answer, given by the program that chose it (the
/// platform asks no desktop itself). Null: none.
void setScreenSizeSource(bool (*source)(int* width, int* height));

/// Screen width or height in pixels: HELIORAMA_SCREEN=WIDTHxHEIGHT when set
/// (0 when it is not exactly that, 1 to 32767 each), else the screen size
/// source's (the chosen desktop's first monitor), else
/// the preferred mode of a connected DRM output, else 1920 x 1080.
int32_t WinQuerySysValue(int32_t hwnd, int32_t index);
/// Exactly "WIDTHxHEIGHT", each 1 to 32767.
bool parseSize(const char* text, int* width, int* height);
/// False when HELIORAMA_SCREEN is set but not exactly WIDTHxHEIGHT within
/// bounds (checked at start, before anything waits).
bool screenVariableValid();
