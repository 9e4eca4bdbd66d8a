// The map readers on any file: PCX headers with any dimensions, truncated
// data, runs across line ends; PNG and JPEG files of any shape, damaged or
// cut short, through libpng and libjpeg; then each map read as grey levels.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "picture/earthmap.h"
#include "shared/bytes.h"

namespace {

uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint32_t bigEndian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

// The pixels the file says it has, as far as can be told from its header:
// maps between 16 MiB and the 1 GiB limit are read like small ones but
// cost a second each under AddressSanitizer; the unit tests cover them.
size_t declaredBytes(const uint8_t* data, size_t size) {
  if (size >= 66 && data[0] == 10) {
    const size_t planes = data[65] == 1 ? 1 : 3;
    return (size_t{get_u16le(data + 8)} + 1) * (get_u16le(data + 10) + 1) * planes;
  }
  if (size >= 24 && data[0] == 0x89) return size_t{bigEndian32(data + 16)} * bigEndian32(data + 20) * 3;
  for (size_t k = 2; k + 9 <= size; ++k)  // a JPEG's frame header: its height and width
    if (data[k] == 0xFF && data[k + 1] >= 0xC0 && data[k + 1] <= 0xCF && data[k + 1] != 0xC4 &&
        data[k + 1] != 0xC8 && data[k + 1] != 0xCC)
      return size_t{bigEndian16(data + k + 5)} * bigEndian16(data + k + 7) * 3;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t bytes = declaredBytes(data, size);
  if (bytes > (size_t{16} << 20) && bytes <= (size_t{1} << 30)) return 0;
  int fd = memfd_create("map", 0);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  EarthMap map;
  std::string why;
  if (readMapFile("/proc/self/fd/" + std::to_string(fd), &map, &why)) {
    if (map.width < 2 || map.height < 2) abort();
    // Every decoded byte is readable, the last one included.
    const size_t held = size_t{map.width} * map.height * (map.trueColour ? 3 : 1);
    volatile uint8_t last = map.pixels[held - 1];
    (void)last;
    // As clouds are held: a byte a pixel, the last one readable.
    if (!greyMap(&map) || !map.grey || map.bytes() != size_t{map.width} * map.height) abort();
    last = map.pixels[map.bytes() - 1];
  } else if (why.empty()) {
    abort();  // a map refused says why
  }
  close(fd);
  map.release();
  return 0;
}
