// The semaphores of this process: fixed tables, filled before any signal
// handler or other thread can look at them, never moved. The counts are
// lock-free atomics: safe in a signal handler. Used by sem.cc, and by the
// tests to start each test afresh.
#pragma once
#include <atomic>
#include <mutex>

namespace semTables {

constexpr int kSlots = 8;

struct Named {
  char name[64];
  int lockFd;      // in the lock directory
  int userLockFd;  // the lock of this user on this machine, or -1
};

struct EventSlot {
  Named id;
  int fd;
};

struct MutexSlot {
  Named id;
  std::mutex mutex;
};

extern EventSlot events[kSlots];
extern MutexSlot mutexes[kSlots];
extern std::atomic<int> eventCount;
extern std::atomic<int> mutexCount;

}  // namespace semTables
