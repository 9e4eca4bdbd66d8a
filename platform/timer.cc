// Each timer is a thread that waits on a condition variable with a timeout
// on the steady clock, so a stop ends it at once and clock changes do not
// disturb its rhythm.
#include "platform/timer.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Timer {
  std::mutex mutex;
  std::condition_variable stopped;
  bool stop = false;
  std::thread thread;
};

std::mutex tableMutex;
// Never destroyed: a timer still running at exit ends with the process.
auto& timers = *new std::map<HTIMER, std::unique_ptr<Timer>>;
HTIMER lastHandle = 0;

void run(Timer* t, std::chrono::milliseconds interval, HEV hev) {
  // Signals belong to the main thread.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  auto next = std::chrono::steady_clock::now() + interval;
  std::unique_lock<std::mutex> lock(t->mutex);
  while (!t->stopped.wait_until(lock, next, [t] { return t->stop; })) {
    DosPostEventSem(hev);
    next += interval;
  }
}

}  // namespace

APIRET DosStartTimer(uint32_t milliseconds, HEV hev, HTIMER* handle) {
  auto t = std::make_unique<Timer>();
  t->thread = std::thread(run, t.get(), std::chrono::milliseconds(milliseconds), hev);
  std::lock_guard<std::mutex> lock(tableMutex);
  *handle = ++lastHandle;
  timers[*handle] = std::move(t);
  return NO_ERROR;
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
  {
    std::lock_guard<std::mutex> lock(t->mutex);
    t->stop = true;
  }
  t->stopped.notify_all();
  t->thread.join();
  return NO_ERROR;
}
