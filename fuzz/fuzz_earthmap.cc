// The earth map decoder on any file: headers with any dimensions, truncated
// data, runs across line ends.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "picture/earthmap.h"
#include "shared/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Maps between 16 MiB and the 1 GiB limit are decoded like small ones but
  // cost a second each under AddressSanitizer: the unit tests cover them.
  if (size >= 66) {
    const size_t planes = data[65] == 1 ? 1 : 3;
    const size_t bytes = (size_t{get_u16le(data + 8)} + 1) * (get_u16le(data + 10) + 1) * planes;
    if (bytes > (size_t{16} << 20) && bytes <= (size_t{1} << 30)) return 0;
  }
  int fd = memfd_create("mundo.pcx", 0);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  lseek(fd, 0, SEEK_SET);
  if (decodePcxMap(fd, &dayMap)) {
    if (dayMap.width < 2 || dayMap.height < 2) abort();
    // Every decoded byte is readable, the last one included.
    const size_t bytes = size_t{dayMap.width} * dayMap.height * (dayMap.trueColour ? 3 : 1);
    volatile uint8_t last = dayMap.pixels[bytes - 1];
    (void)last;
  }
  close(fd);
  dayMap.release();
  return 0;
}
