#include <unistd.h>

#include "platform/sem_tables.h"
#include "test_util.h"

void semResetForTests() {
  using namespace semTables;
  for (int i = 0; i < eventCount; ++i) {
    close(events[i].fd);
    close(events[i].id.lockFd);
  }
  for (int i = 0; i < mutexCount; ++i) close(mutexes[i].id.lockFd);
  eventCount = 0;
  mutexCount = 0;
}
