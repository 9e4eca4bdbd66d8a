#include "picture/earthmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "picture/canvas.h"
#include "picture/map_image.h"
#include "platform/files.h"
#include "platform/install.h"
#include "platform/system.h"
#include "shared/bytes.h"

EarthMap dayMap;
EarthMap nightMap;

void EarthMap::release() {
  free(pixels);
  pixels = nullptr;
  width = height = 0;
}

void EarthMap::take(EarthMap* other) {
  if (other == this) return;
  release();
  *this = *other;
  other->pixels = nullptr;
  other->width = other->height = 0;
}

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

}  // namespace

bool mapFitsInMemory(size_t bytes) {
  if (bytes > (size_t{1} << 30)) return false;
  const uint64_t memory = physicalMemory();
  return memory == 0 || bytes <= memory / 2;
}

bool decodePcxMap(int fd, EarthMap* map) {
  uint8_t header[128] = {};
  readFully(fd, header, sizeof header);
  if (header[0] != 10 || header[2] != 1 || header[3] != 8 || header[64] != 0) return false;
  const uint32_t width = get_u16le(header + 8) + 1;
  const uint32_t height = get_u16le(header + 10) + 1;
  if (width < 2 || height < 2) return false;
  const bool trueColour = header[65] != 1;
  const size_t planes = trueColour ? 3 : 1;
  const size_t bytes = static_cast<size_t>(width) * height * planes;
  if (!mapFitsInMemory(bytes)) return false;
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
  map->release();
  memset(map->palette, 0, sizeof map->palette);
  if (!trueColour) {
    in->next();  // the palette marker, whatever its value
    for (auto& entry : map->palette)
      for (uint8_t& component : entry) component = in->next();
  }
  delete in;
  map->pixels = pixels;
  map->width = width;
  map->height = height;
  map->trueColour = trueColour;
  return true;
}

bool readMapFile(const std::string& path, EarthMap* map, std::string* why) {
  InputFile file;
  if (!file.open(path, why)) return false;
  uint8_t magic[8] = {};
  const size_t n = readFully(file.fd(), magic, sizeof magic);
  file.rewind();
  EarthMap read;
  bool ok;
  if (n >= 1 && magic[0] == 10) {
    ok = decodePcxMap(file.fd(), &read);
    if (!ok) *why = path + ": not a map globe can read (PCX header, size under 2 x 2, or too big)";
  } else if (n == 8 && memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) {
    ok = decodePngMap(file.stream(), &read, why);
    if (!ok) *why = path + ": " + *why;
  } else if (n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
    ok = decodeJpegMap(file.stream(), &read, why);
    if (!ok) *why = path + ": " + *why;
  } else {
    ok = false;
    *why = path + ": not a PCX, PNG or JPEG picture";
  }
  if (ok) map->take(&read);
  return ok;
}

void loadEarthMap() {
  SharedFile map(dataFile("mundo.pcx").c_str());
  if (!map.isOpen() || !decodePcxMap(map.fd(), &dayMap)) fatalError("Error while loading earth map");
}
