// The map readers on any file: PCX headers with any dimensions, truncated
// data, runs across line ends; PNG and JPEG files of any shape, damaged or
// cut short, through libpng and libjpeg; then each map read as grey levels.
// A PNG read whole is read again by libpng, which must give the same rows.
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "picture/earthmap.h"
#include "picture/png_whole.h"
#include "shared/bytes.h"

namespace {

// The pixels the file says it has, as far as can be told from its header:
// maps between 16 MiB and the 1 GiB limit are read like small ones but
// cost a second each under AddressSanitizer; the unit tests cover them.
size_t declaredBytes(const uint8_t* data, size_t size) {
  if (size >= 66 && data[0] == 10) {
    const size_t planes = data[65] == 1 ? 1 : 3;
    return (size_t{get_u16le(data + 8)} + 1) * (get_u16le(data + 10) + 1) * planes;
  }
  if (size >= 24 && data[0] == 0x89) return size_t{get_u32be(data + 16)} * get_u32be(data + 20) * 3;
  for (size_t k = 2; k + 9 <= size; ++k)  // a JPEG's frame header: its height and width
    if (data[k] == 0xFF && data[k + 1] >= 0xC0 && data[k + 1] <= 0xCF && data[k + 1] != 0xC4 &&
        data[k + 1] != 0xC8 && data[k + 1] != 0xCC)
      return size_t{get_u16be(data + k + 5)} * get_u16be(data + k + 7) * 3;
  return 0;
}

struct Unread {
  const uint8_t* data;
  size_t size;
};

void fromMemory(png_structp png, png_bytep out, size_t n) {
  auto* in = static_cast<Unread*>(png_get_io_ptr(png));
  if (n > in->size) png_error(png, "cut short");
  memcpy(out, in->data, n);
  in->data += n;
  in->size -= n;
}

void quiet(png_structp, png_const_charp) {}

// libpng's rows, as the file has them (no change asked), top first; empty
// when libpng refuses the file.
std::vector<uint8_t> libpngRows(const uint8_t* data, size_t size) {
  Unread in = {data, size};
  std::vector<uint8_t> rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_set_read_fn(png, &in, fromMemory);
  png_read_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const uint32_t height = png_get_image_height(png, info);
  rows.resize(rowBytes * height);
  for (uint32_t r = 0; r < height; ++r) png_read_row(png, rows.data() + r * rowBytes, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return rows;
}

// Read whole and by libpng, the same rows (where libpng reads it at all).
void compareWholeWithLibpng(int fd, const uint8_t* data, size_t size) {
  lseek(fd, 0, SEEK_SET);
  PlainPng whole;
  if (!whole.read(fd, 0)) return;
  const std::vector<uint8_t> rows = libpngRows(data, size);
  if (rows.empty()) return;
  const size_t rowBytes = size_t{whole.width()} * whole.channels();
  if (rows.size() != rowBytes * whole.height()) abort();
  for (uint32_t r = 0; r < whole.height(); ++r)
    if (memcmp(whole.row(r), rows.data() + r * rowBytes, rowBytes) != 0) abort();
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
    // As clouds are held: a byte a pixel, the last one readable; read
    // grey straight away, the same levels.
    if (!greyMap(&map) || !map.grey || map.bytes() != size_t{map.width} * map.height) abort();
    last = map.pixels[map.bytes() - 1];
    EarthMap grey;
    if (!readMapFile("/proc/self/fd/" + std::to_string(fd), &grey, &why, 0, true) || !greyMap(&grey) ||
        grey.width != map.width || grey.height != map.height || memcmp(grey.pixels, map.pixels, map.bytes()) != 0)
      abort();
    grey.release();
    if (size >= 8 && data[0] == 0x89) compareWholeWithLibpng(fd, data, size);
  } else if (why.empty()) {
    abort();  // a map refused says why
  }
  close(fd);
  map.release();
  return 0;
}
