/*
 * Closes the descriptors held in the semaphore tables and zeroes both counts, so the next test
 * starts from empty tables; a negative userLockFd is passed over.
 */
#include <unistd.h>

#include "platform/sem_tables.h"
#include "test_util.h"

void semResetForTests() {
  using namespace semTables;
  for (int i = 0; i < eventCount; ++i) {
    close(events[i].fd);
    close(events[i].id.lockFd);
    if (events[i].id.userLockFd >= 0) close(events[i].id.userLockFd);
  }
  for (int i = 0; i < mutexCount; ++i) {
    close(mutexes[i].id.lockFd);
    if (mutexes[i].id.userLockFd >= 0) close(mutexes[i].id.userLockFd);
  }
  eventCount = 0;
  mutexCount = 0;
}
