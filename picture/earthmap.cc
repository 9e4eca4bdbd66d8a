#include "picture/earthmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "platform/install.h"
#include "platform/system.h"
#include "picture/canvas.h"
#include "shared/bytes.h"

uint8_t* earthMap = nullptr;
uint32_t mapWidth = 0;
uint32_t mapHeight = 0;
uint8_t mapIsTrueColour = 0;
uint8_t earthPalette[256][3];

namespace {

constexpr size_t kBufferSize = 65536;

// Buffered reading of the data after the header. Past the end of the file
// every byte reads as 0.
struct MapReader {
  explicit MapReader(int file) : fd(file) {}

  int fd;
  uint8_t buffer[kBufferSize];
  size_t pos = kBufferSize;
  size_t end = kBufferSize;
  bool exhausted = false;  // the file gave its last bytes
  bool pastEnd = false;    // now reading the zeros after them

  uint8_t next() {
    if (pos == end) fill();
    return buffer[pos++];
  }

  void fill() {
    size_t n = exhausted ? 0 : readFully(fd, buffer, kBufferSize);
    if (n < kBufferSize) exhausted = true;
    if (n == 0) {
      memset(buffer, 0, kBufferSize);
      n = kBufferSize;
      pastEnd = true;
    }
    pos = 0;
    end = n;
  }

  // Every byte of the file consumed: all that follows reads as 0.
  bool atEnd() const { return pastEnd || (exhausted && pos == end); }
};

// One plane line of `width` pixels, `stride` bytes apart. A run never
// carries over into the next line.
void decodePlaneLine(MapReader& in, uint8_t* out, uint32_t width, size_t stride) {
  uint32_t c = 0;
  while (c < width) {
    uint8_t b = in.next();
    if (b < 192) {
      out[c * stride] = b;
      ++c;
      continue;
    }
    uint32_t n = b - 192;
    uint8_t v = in.next();
    if (n > width - c) n = width - c;
    for (uint32_t k = 0; k < n; ++k) out[(c + k) * stride] = v;
    c += n;
  }
}

// The largest world maps published (21,600 x 10,800 in colour) take 700 MB;
// beyond 1 GiB, or half the machine's memory, the map cannot be had.
bool enoughMemory(size_t bytes) {
  if (bytes > (size_t{1} << 30)) return false;
  const uint64_t memory = physicalMemory();
  return memory == 0 || bytes <= memory / 2;
}

}  // namespace

bool decodeEarthMap(int fd) {
  uint8_t header[128] = {};
  readFully(fd, header, sizeof header);
  if (header[0] != 10 || header[2] != 1 || header[3] != 8 || header[64] != 0) return false;
  const uint32_t width = get_u16le(header + 8) + 1;
  const uint32_t height = get_u16le(header + 10) + 1;
  if (width < 2 || height < 2) return false;
  const uint8_t trueColour = header[65] != 1;
  const size_t planes = trueColour ? 3 : 1;
  const size_t bytes = static_cast<size_t>(width) * height * planes;
  if (!enoughMemory(bytes)) return false;
  // Zeroed memory: a map that ends early needs no further decoding.
  auto* pixels = static_cast<uint8_t*>(calloc(bytes, 1));
  if (!pixels) return false;
  auto* in = new (std::nothrow) MapReader(fd);
  if (!in) {
    free(pixels);
    return false;
  }
  for (uint32_t r = 0; r < height && !in->atEnd(); ++r)
    for (size_t k = 0; k < planes; ++k)
      decodePlaneLine(*in, pixels + r * width * planes + k, width, planes);
  memset(earthPalette, 0, sizeof earthPalette);
  if (!trueColour) {
    in->next();  // the palette marker, whatever its value
    for (auto& entry : earthPalette)
      for (uint8_t& component : entry) component = in->next();
  }
  delete in;
  freeEarthMap();
  earthMap = pixels;
  mapWidth = width;
  mapHeight = height;
  mapIsTrueColour = trueColour;
  return true;
}

void loadEarthMap() {
  SharedFile map(dataFile("mundo.pcx").c_str());
  if (!map.isOpen() || !decodeEarthMap(map.fd())) fatalError("Error while loading earth map");
}

void freeEarthMap() {
  free(earthMap);
  earthMap = nullptr;
}
