#include "picture/earthmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "picture/map_image.h"
#include "platform/files.h"
#include "platform/system.h"
#include "shared/bytes.h"

void EarthMap::release() {
  givePages(pixels, bytes());
  pixels = nullptr;
  width = height = fileWidth = fileHeight = 0;
  grey = false;
}

// Taking from itself would release the very pixels to be kept. The struct copy duplicates the
// pointer, so the other map's is cleared to leave one owner.
void EarthMap::take(EarthMap* other) {
  if (other == this) return;
  release();
  *this = *other;
  other->pixels = nullptr;
  other->width = other->height = 0;
}

namespace {

constexpr size_t kBufferSize = 65536;
// Room past a plane line's end: a run is written as a whole block.
constexpr uint32_t kRunBlock = 64;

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
  uint8_t line[3][65536 + kRunBlock];  // a row's plane lines as decoded (a width is at most 65536)

  uint8_t next() {
    if (pos == end) fill();
    return buffer[pos++];
  }

  // A short read marks the file as exhausted, but its bytes are still served; the call after that
  // gets n == 0 and supplies zeros.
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

#ifdef __x86_64__
#define PCX_WIDE [[gnu::target("avx2,bmi")]]

// Which of the 32 bytes from `at` are 192 or more.
PCX_WIDE inline uint32_t highBytes(const uint8_t* at) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(static_cast<char>(192))), v)));
}

// Where steps begin among the 64 bytes from p (a step is a pixel, or a
// count and the byte it repeats), the first byte beginning one; *spills
// tells whether the last byte is a count, its byte past the 64. In a
// stretch of bytes >= 192 the counts are its first byte and every second
// one after it, each followed by its byte.
PCX_WIDE inline uint64_t stepStarts(const uint8_t* p, bool* spills) {
  const uint64_t high64 = highBytes(p) | uint64_t{highBytes(p + 32)} << 32;
  constexpr uint64_t kEven = 0x5555555555555555;
  const uint64_t firsts = high64 & ~(high64 << 1);
  // Adding a stretch's first bit carries through it: the stretches that
  // begin on an even byte are the bits the sum clears.
  const uint64_t fromEven = high64 & ~(high64 + (firsts & kEven));
  const uint64_t counts = (fromEven & kEven) | (high64 & ~fromEven & ~kEven);
  *spills = counts >> 63;
  return ~(counts << 1);
}

// decodePlaneLine's steps, a block of 64 bytes at a time while the buffer
// holds one more byte past the block (a last count's byte). Each step
// stores 16 bytes of its pixel, with no branch on whether it is a run; a
// run longer than that stores 48 more. From column *c; returns with *c the
// next column.
PCX_WIDE void wideSteps(MapReader& in, uint8_t* line, uint32_t width, uint32_t* c) {
  uint32_t at = *c;
  size_t pos = in.pos;
  while (at < width && pos + 65 <= in.end) {
    const uint8_t* p = in.buffer + pos;
    bool spills;
    uint64_t starts = stepStarts(p, &spills);
    size_t next = pos + 64 + spills;
    for (; starts; starts &= starts - 1) {
      const unsigned j = static_cast<unsigned>(__builtin_ctzll(starts));
      const uint8_t b = p[j];
      const bool run = b >= 192;
      // Arithmetic, not a choice: which kind of step comes next is a coin
      // toss for the processor, and a branch on it costs most of the time.
      const uint32_t n = 1 + ((b - 193u) & (0u - run));
      const __m128i fill = _mm_set1_epi8(static_cast<char>(p[j + run]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + at), fill);
      if (n > 16) {  // under one step in fifty in mundo.pcx
        for (int k = 1; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(line + at + 16 * k), fill);
      }
      at += n;
      if (at >= width) {  // the line is done (a run is cut at its end)
        at = width;
        next = pos + j + 1 + run;
        break;
      }
    }
    pos = next;
  }
  in.pos = pos;
  *c = at;
}

// Three plane lines' first pixels (a multiple of 16) to red, green, blue:
// out's byte k is plane k % 3 of pixel k / 3.
struct Interleave {
  int8_t from[3][3][16];  // [out's 16 bytes][plane][byte]: the plane's byte, or -1
};
constexpr Interleave kInterleave = [] {
  Interleave t{};
  for (int q = 0; q < 3; ++q)
    for (int plane = 0; plane < 3; ++plane)
      for (int i = 0; i < 16; ++i) {
        const int k = 16 * q + i;
        t.from[q][plane][i] = static_cast<int8_t>(k % 3 == plane ? k / 3 : -1);
      }
  return t;
}();

[[gnu::target("ssse3")]] uint32_t interleaveWide(const uint8_t* const line[3], uint32_t width, uint8_t* out) {
  uint32_t x = 0;
  for (; x + 16 <= width; x += 16, out += 48) {
    __m128i plane[3];
    for (int k = 0; k < 3; ++k) plane[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line[k] + x));
    for (int q = 0; q < 3; ++q) {
      __m128i v = _mm_setzero_si128();
      for (int k = 0; k < 3; ++k)
        v = _mm_or_si128(
            v, _mm_shuffle_epi8(plane[k], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleave.from[q][k]))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * q), v);
    }
  }
  return x;
}
#undef PCX_WIDE
#endif

// One plane line of `width` pixels into `line` (kRunBlock bytes more of
// room). A run never carries over into the next line. The bytes at hand
// are read in place; a step with fewer than two of them left goes through
// next(), which brings more.
void decodePlaneLine(MapReader& in, uint8_t* line, uint32_t width) {
  uint32_t c = 0;
  const auto run = [&](uint8_t b, uint8_t v) {
    memset(line + c, v, kRunBlock);  // longer than any run: one store, no loop
    c += std::min<uint32_t>(b - 192, width - c);
  };
#ifdef __x86_64__
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
#endif
  while (c < width) {
#ifdef __x86_64__
    if (wide) {
      wideSteps(in, line, width, &c);
      if (c == width) break;
    }
#endif
    const uint8_t* p = in.buffer + in.pos;
    const uint8_t* const last = in.buffer + in.end - 1;
    for (; c < width && p < last; ++p) {
      if (*p < 192) {
        line[c++] = *p;
      } else {
        run(p[0], p[1]);
        ++p;
      }
    }
    in.pos = static_cast<size_t>(p - in.buffer);
    if (c == width) break;
    const uint8_t b = in.next();
    if (b < 192) {
      line[c++] = b;
    } else {
      run(b, in.next());
    }
  }
}

}  // namespace

bool mapFitsInMemory(size_t bytes) {
  if (bytes > (size_t{1} << 30)) return false;
  const uint64_t memory = physicalMemory();
  // A memory size of 0 counts as unknown and leaves just the fixed limit.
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
  uint8_t* pixels = takePages(bytes);
  if (!pixels) return false;
  auto* in = new (std::nothrow) MapReader(fd);
  if (!in) {
    givePages(pixels, bytes);
    return false;
  }
  for (uint32_t r = 0; r < height && !in->atEnd(); ++r) {
    for (size_t k = 0; k < planes; ++k) decodePlaneLine(*in, in->line[k], width);
    uint8_t* out = pixels + static_cast<size_t>(r) * width * planes;
    if (!trueColour) {
      memcpy(out, in->line[0], width);
      continue;
    }
    uint32_t c = 0;
#ifdef __x86_64__
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) {
      const uint8_t* const lines[3] = {in->line[0], in->line[1], in->line[2]};
      c = interleaveWide(lines, width, out);
      out += 3 * size_t{c};
    }
#endif
    for (; c < width; ++c, out += 3) {
      out[0] = in->line[0][c];
      out[1] = in->line[1][c];
      out[2] = in->line[2][c];
    }
  }
  map->release();
  memset(map->palette, 0, sizeof map->palette);
  if (!trueColour) {
    in->next();  // the palette marker, whatever its value
    for (auto& entry : map->palette)
      for (uint8_t& component : entry) component = in->next();
  }
  delete in;
  map->pixels = pixels;
  map->width = map->fileWidth = width;
  map->height = map->fileHeight = height;
  map->trueColour = trueColour;
  return true;
}

bool greyMap(EarthMap* map) {
  if (map->grey || !map->pixels) return true;
  const size_t n = size_t{map->width} * map->height;
  uint8_t* levels = takePages(n);
  if (!levels) return false;
  for (size_t k = 0; k < n; ++k) {
    const uint8_t* c = map->trueColour ? map->pixels + 3 * k : map->palette[map->pixels[k]];
    levels[k] = static_cast<uint8_t>((c[0] + c[1] + c[2] + 1) / 3);
  }
  const uint32_t fileWidth = map->fileWidth, fileHeight = map->fileHeight;
  holdGreyLevels(map, levels, map->width, map->height);
  map->fileWidth = fileWidth;
  map->fileHeight = fileHeight;
  return true;
}

void holdGreyLevels(EarthMap* map, uint8_t* levels, uint32_t width, uint32_t height) {
  map->release();
  map->pixels = levels;
  map->width = width;
  map->height = height;
  map->trueColour = false;
  map->grey = true;
  for (int i = 0; i < 256; ++i) map->palette[i][0] = map->palette[i][1] = map->palette[i][2] = static_cast<uint8_t>(i);
}

MapSize keptSize(uint32_t width, uint32_t height, uint32_t mostWidth) {
  if (mostWidth == 0 || width <= mostWidth) return {width, height};
  // Keeps the proportions, rounded to nearest: 21,600 x 10,800 at a width of 3,393 gives 1,697
  // rows. The clamp keeps at least one row for very flat maps.
  const uint64_t h = (uint64_t{height} * mostWidth + width / 2) / width;
  return {mostWidth, static_cast<uint32_t>(std::clamp<uint64_t>(h, 1, height))};
}

// Expects an output no larger than the input in either direction, as keptSize gives: add() closes
// at most one kept column per pixel and one kept row per call.
AreaAverage::AreaAverage(uint32_t width, uint32_t height, uint32_t outWidth, uint32_t outHeight, uint8_t* out,
                         float* scratch)
    : width_(width), height_(height), outWidth_(outWidth), outHeight_(outHeight),
      across_(static_cast<double>(width) / outWidth), down_(static_cast<double>(height) / outHeight),
      out_(out), sum_(scratch), row_(scratch + 3 * size_t{outWidth}) {
  std::fill(sum_, sum_ + 3 * size_t{outWidth}, 0.0f);
}

// Averages in two passes: the row is first summed into kept columns, then added by its share to
// the kept row being built. Calls after the last kept row is done are ignored.
void AreaAverage::add(const uint8_t* row) {
  if (done_ >= outHeight_) return;
  // Locals: the byte stores below could alias the members otherwise.
  const uint32_t width = width_, outWidth = outWidth_;
  const double across = across_;
  float* const sum = sum_;
  float* const across_sums = row_;
  // Across: kept column o covers the file's [o * across, (o + 1) * across);
  // a pixel on a border gives each side its share.
  uint32_t whole[3] = {0, 0, 0};  // the pixels wholly in the column so far
  float carried[3] = {0, 0, 0};   // the share of the one on its left border
  double border = outWidth == 1 ? width : across;
  uint32_t next = static_cast<uint32_t>(std::ceil(border)) - 1;  // the pixel on the border
  for (uint32_t x = 0, o = 0; x < width; ++x) {
    const uint8_t* p = row + 3 * size_t{x};
    if (x < next) {
      whole[0] += p[0];
      whole[1] += p[1];
      whole[2] += p[2];
      continue;
    }
    // For 5 pixels into 2 columns the first border is 2.5: pixel 2 gives half to column 0 and
    // carries half to column 1, which closes at pixel 4 with a full share.
    const float share = static_cast<float>(border - x), rest = 1 - share;
    float* to = across_sums + 3 * size_t{o};
    for (int k = 0; k < 3; ++k) {
      to[k] = carried[k] + static_cast<float>(whole[k]) + share * p[k];
      carried[k] = rest * p[k];
      whole[k] = 0;
    }
    ++o;
    // The last border is the exact width, as a product rounded slightly above it would leave the
    // last column unclosed.
    border = o + 1 >= outWidth ? width : (o + 1) * across;
    next = static_cast<uint32_t>(std::ceil(border)) - 1;
  }
  // Down: the row's share in the kept row it ends, the rest in the next.
  const size_t n = 3 * size_t{outWidth};
  const double end = done_ + 1 == outHeight_ ? height_ : (done_ + 1) * down_;
  const float here = static_cast<float>(std::min(1.0, end - rows_));
  ++rows_;
  for (size_t i = 0; i < n; ++i) sum[i] += here * across_sums[i];
  // The kept row is still open, so its sums wait for more rows.
  if (rows_ < end) return;
  const float perArea = static_cast<float>(1 / (across * down_)), rest = 1 - here;
  // Rows arrive top first and are stored bottom first, so the first one finished goes to the last
  // place.
  uint8_t* const to = out_ + size_t{outHeight_ - 1 - done_} * n;
  for (size_t i = 0; i < n; ++i) {
    to[i] = static_cast<uint8_t>(std::min(sum[i] * perArea + 0.5f, 255.0f));
    sum[i] = rest * across_sums[i];
  }
  ++done_;
}

bool reduceMap(EarthMap* map, MapSize size) {
  if (size.width == map->width && size.height == map->height) return true;
  uint8_t* out = takePages(size_t{size.width} * size.height * 3);
  if (!out) return false;
  std::vector<float> scratch(6 * size_t{size.width});
  AreaAverage average(map->width, map->height, size.width, size.height, out, scratch.data());
  std::vector<uint8_t> row(static_cast<size_t>(map->width) * 3);
  // Held maps start at the bottom row, so counting down gives AreaAverage the top row first.
  for (uint32_t r = map->height; r-- > 0;) {
    for (uint32_t x = 0; x < map->width; ++x) {
      const size_t at = static_cast<size_t>(r) * map->width + x;
      const uint8_t* p = map->trueColour ? map->pixels + 3 * at : map->palette[map->pixels[at]];
      std::copy(p, p + 3, row.data() + 3 * x);
    }
    average.add(row.data());
  }
  // Built apart from the source, whose pixels are read until the last row is averaged; take() then
  // releases them.
  EarthMap reduced;
  reduced.pixels = out;
  reduced.width = size.width;
  reduced.height = size.height;
  reduced.trueColour = true;
  reduced.fileWidth = map->fileWidth;
  reduced.fileHeight = map->fileHeight;
  map->take(&reduced);
  return true;
}

bool readMapFile(const std::string& path, EarthMap* map, std::string* why, uint32_t mostWidth, bool asGrey) {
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
    if (ok && !reduceMap(&read, keptSize(read.width, read.height, mostWidth))) {
      ok = false;
      *why = path + ": no memory for the map";
    }
  } else if (n == 8 && memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) {
    ok = decodePngMap(file.stream(), &read, why, mostWidth, asGrey);
    if (!ok) *why = path + ": " + *why;
  } else if (n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
    ok = decodeJpegMap(file.stream(), &read, why, mostWidth, asGrey);
    if (!ok) *why = path + ": " + *why;
  } else {
    ok = false;
    *why = path + ": not a PCX, PNG or JPEG picture";
  }
  if (ok) map->take(&read);
  return ok;
}
