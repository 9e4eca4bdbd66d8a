// Each timer is a thread that waits with poll() on three descriptors: a
// timerfd on CLOCK_BOOTTIME (it counts time spent suspended, so an image
// that fell due during a suspend comes right after resume), a timerfd on
// CLOCK_REALTIME that is cancelled when the wall clock is stepped, and an
// eventfd that stops the thread at once.
//
// A step posts only once the wall clock has moved a minute or more against
// the boot-time clock since the last step that posted: some systems step
// the clock by fractions of a millisecond many times a second (a virtual
// machine's clock catching up after a restore), and each post is an image.
#include "platform/timer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "platform/thread.h"

namespace {

struct Timer {
  int stopFd = -1, tickFd = -1, clockFd = -1;
  Thread thread;
  ~Timer() {
    thread.join();
    for (int fd : {stopFd, tickFd, clockFd})
      if (fd >= 0) close(fd);
  }
};

std::mutex tableMutex;
// Never destroyed: a timer still running at exit ends with the process.
auto& timers = *new std::map<HTIMER, std::unique_ptr<Timer>>;
HTIMER lastHandle = 0;

// The wall clock's lead over the boot-time clock: what a step changes.
int64_t wallClockLeadMs() {
  timespec wall, boot;
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_BOOTTIME, &boot);
  return (static_cast<int64_t>(wall.tv_sec) - boot.tv_sec) * 1000 + (wall.tv_nsec - boot.tv_nsec) / 1000000;
}

timespec fromMilliseconds(int64_t ms) {
  return {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
}

// Fires never, but is cancelled by any step of the wall clock.
void watchClockSteps(int fd) {
  itimerspec far = {};
  far.it_value.tv_sec = INT_MAX;
  timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
}

void run(Timer* t, HEV hev) {
  pollfd fds[3] = {{t->stopFd, POLLIN, 0}, {t->tickFd, POLLIN, 0}, {t->clockFd, POLLIN, 0}};
  int64_t lead = wallClockLeadMs();
  for (;;) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    uint64_t expirations;
    // Several intervals missed during a suspend still make one post; the
    // timer keeps its rhythm from there.
    if (fds[1].revents && read(t->tickFd, &expirations, sizeof expirations) > 0)
      DosPostEventSem(hev);
    if (fds[2].revents) {
      if (read(t->clockFd, &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
        watchClockSteps(t->clockFd);
        const int64_t now = wallClockLeadMs();
        if (clockStepMovesTheSun(lead, now)) {
          DosPostEventSem(hev);
          lead = now;
        }
      } else {
        fds[2].fd = -1;  // a clock that reached the far future: watch no more
      }
    }
  }
}

}  // namespace

bool clockStepMovesTheSun(int64_t leadBeforeMs, int64_t leadNowMs) {
  return std::llabs(leadNowMs - leadBeforeMs) >= 60 * 1000;
}

APIRET timerStartDue(uint32_t milliseconds, int64_t firstDueMs, HEV hev, HTIMER* handle) {
  auto t = std::make_unique<Timer>();
  t->stopFd = eventfd(0, EFD_CLOEXEC);
  t->tickFd = timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  t->clockFd = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  if (t->stopFd < 0 || t->tickFd < 0 || t->clockFd < 0) return ERROR_NOT_ENOUGH_MEMORY;
  itimerspec when = {};
  when.it_interval = fromMilliseconds(milliseconds);
  int flags = 0;
  if (firstDueMs > 0) {
    when.it_value = fromMilliseconds(firstDueMs);
  } else {
    // Due already: an absolute time in the past counts the missed intervals.
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    const int64_t nowMs = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    when.it_value = fromMilliseconds(std::max<int64_t>(nowMs + firstDueMs, 1));
    flags = TFD_TIMER_ABSTIME;
  }
  if (timerfd_settime(t->tickFd, flags, &when, nullptr) != 0) return ERROR_INVALID_HANDLE;
  watchClockSteps(t->clockFd);
  Timer* raw = t.get();
  if (!t->thread.start([raw, hev] { run(raw, hev); }, 64 * 1024))
    return ERROR_NOT_ENOUGH_MEMORY;
  std::lock_guard<std::mutex> lock(tableMutex);
  *handle = ++lastHandle;
  timers[*handle] = std::move(t);
  return NO_ERROR;
}

APIRET DosStartTimer(uint32_t milliseconds, HEV hev, HTIMER* handle) {
  return timerStartDue(milliseconds, milliseconds, hev, handle);
}

APIRET DosStopTimer(HTIMER handle) {
  std::unique_ptr<Timer> t;
  {
    std::lock_guard<std::mutex> lock(tableMutex);
    auto it = timers.find(handle);
    if (it == timers.end()) return ERROR_INVALID_HANDLE;
    t = std::move(it->second);
    timers.erase(it);
  }
  uint64_t one = 1;
  if (write(t->stopFd, &one, sizeof one) != sizeof one) return ERROR_INVALID_HANDLE;
  t.reset();  // joins the thread
  return NO_ERROR;
}
