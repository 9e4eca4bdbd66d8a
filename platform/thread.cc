/*
 * Runs a std::function on a pthread, one at a time per object. The new thread gets a pointer to
 * fn_ rather than a copy, so the object must outlive it, which the joining destructor ensures.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <signal.h>

namespace {

void* entry(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

Thread::~Thread() { join(); }

bool Thread::start(std::function<void()> fn, size_t stackBytes) {
  // An earlier thread may still be executing fn_, so it has to end before the next line overwrites
  // it.
  join();
  fn_ = std::move(fn);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  if (stackBytes) pthread_attr_setstacksize(&attr, stackBytes);
  // The new thread inherits the mask in force here.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  pthread_t id;
  started_ = pthread_create(&id, &attr, entry, &fn_) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_attr_destroy(&attr);
  if (started_) id_ = id;
  return started_;
}

void Thread::join() {
  if (!started_) return;
  pthread_join(static_cast<pthread_t>(id_), nullptr);
  started_ = false;
}
