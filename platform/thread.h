// Helper threads. Signals belong to the main thread: every thread started
// here has them all blocked from its first instruction.
#pragma once
#include <cstddef>
#include <functional>

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();  // joins a thread still running

  /// Starts fn with a stack of stackBytes (0: the default). False when the
  /// system cannot start another thread.
  bool start(std::function<void()> fn, size_t stackBytes = 0);
  /// Waits for the thread to end; nothing when none was started.
  void join();

 private:
  std::function<void()> fn_;
  unsigned long id_ = 0;
  bool started_ = false;
};
