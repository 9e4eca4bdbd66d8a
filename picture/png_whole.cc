#include "picture/png_whole.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "picture/earthmap.h"
#include "platform/files.h"
#include "platform/system.h"
#include "shared/bytes.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr size_t kHeaderEnd = 8 + 8 + 13 + 4;  // the signature and IHDR

// A chunk's type and data against its CRC.
bool crcHolds(const uint8_t* type, uint32_t length) {
  return libdeflate_crc32(0, type, size_t{length} + 4) == get_u32be(type + 4 + length);
}

// Bytes a pixel for a colour type of 8-bit channels; 0 for the others
// (palette, and no such type).
int channelsOf(uint8_t colourType) {
  switch (colourType) {
    case 0:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 0;
  }
}

struct Header {
  uint32_t width, height;
  int channels;
};

// The signature and IHDR of a kind read whole.
bool plainHeader(const uint8_t* file, Header* h) {
  const uint8_t* ihdr = file + 8;
  if (memcmp(file, kSignature, 8) != 0 || get_u32be(ihdr) != 13 || memcmp(ihdr + 4, "IHDR", 4) != 0 ||
      !crcHolds(ihdr + 4, 13))
    return false;
  const uint8_t* d = ihdr + 8;
  h->width = get_u32be(d);
  h->height = get_u32be(d + 4);
  h->channels = channelsOf(d[9]);
  // 8 bits a channel, deflate, the one filter method, not interlaced.
  return h->width >= 2 && h->height >= 2 && h->width <= 0x7fffffff && h->height <= 0x7fffffff && d[8] == 8 &&
         h->channels && d[10] == 0 && d[11] == 0 && d[12] == 0;
}

#ifdef __x86_64__
#define WIDE [[gnu::target("avx2")]] static inline

// A 16 x 16 block of bytes turned about its diagonal: four rounds of
// interleaving row i with row i + 8.
WIDE void transpose16(__m128i v[16]) {
  for (int round = 0; round < 4; ++round) {
    __m128i out[16];
    for (int i = 0; i < 8; ++i) {
      out[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
      out[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
    }
    for (int i = 0; i < 16; ++i) v[i] = out[i];
  }
}

// Each 16-bit lane takes the lane below's value; lane 0 takes 0.
WIDE __m256i fromLaneBelow(__m256i v) { return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14); }

// A row's filter undone needs the row above and the byte `bpp` to the
// left, both undone. Sixteen rows go at once, a lane (16-bit) each, in a
// wave: lane j works on column t - j at step t, so the row above has done
// that column a step earlier, in the lane below. Lane 0 holds the row
// above the sixteen, done already, with filter type 0 (its bytes as they
// are). The rows are padded: 16 zero bytes on the left, so that columns
// left of the row come out as zeros (what the filters take there), and 32
// on the right for the wave's tail. Steps go in blocks of 16, turned to
// and from rows by transposing.
constexpr size_t kLeftPad = 16, kRightPad = 32;

template <int kBpp>
[[gnu::target("avx2")]] void undoWave(uint8_t* const rows[16], const uint8_t types[16], size_t rowBytes) {
  alignas(32) int16_t lanes[16];
  for (int j = 0; j < 16; ++j) lanes[j] = types[j];
  const __m256i type = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
  const __m256i sub = _mm256_cmpeq_epi16(type, _mm256_set1_epi16(1)),
                up = _mm256_cmpeq_epi16(type, _mm256_set1_epi16(2));
  const __m256i average = _mm256_cmpeq_epi16(type, _mm256_set1_epi16(3));
  const __m256i paeth = _mm256_cmpeq_epi16(type, _mm256_set1_epi16(4));
  const __m256i low = _mm256_set1_epi16(0xff);
  // The last kBpp + 1 steps' results and the rows above they took.
  __m256i done[8], above[8];
  for (int k = 0; k < 8; ++k) done[k] = above[k] = _mm256_setzero_si256();
  __m256i last = _mm256_setzero_si256();
  for (size_t t0 = 0; t0 < rowBytes + 15; t0 += 16) {
    __m128i block[16];
    for (int j = 0; j < 16; ++j)
      block[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + kLeftPad + t0 - j));
    transpose16(block);
    for (size_t k = 0; k < 16; ++k) {
      const size_t t = t0 + k;
      const __m256i x = _mm256_cvtepu8_epi16(block[k]);
      const __m256i b = fromLaneBelow(last);
      const __m256i a = kBpp == 1 ? last : done[(t - kBpp) & 7];
      const __m256i c = above[(t - kBpp) & 7];
      // Paeth: the one of a, b, c nearest a + b - c, in that order on ties.
      const __m256i pa = _mm256_abs_epi16(_mm256_sub_epi16(b, c)), pb = _mm256_abs_epi16(_mm256_sub_epi16(a, c));
      const __m256i pc = _mm256_abs_epi16(_mm256_add_epi16(_mm256_sub_epi16(a, c), _mm256_sub_epi16(b, c)));
      const __m256i bOrC = _mm256_blendv_epi8(b, c, _mm256_cmpgt_epi16(pb, pc));
      const __m256i nearest = _mm256_blendv_epi8(a, bOrC, _mm256_cmpgt_epi16(pa, _mm256_min_epi16(pb, pc)));
      const __m256i mean = _mm256_srli_epi16(_mm256_add_epi16(a, b), 1);
      const __m256i guess =
          _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(sub, a), _mm256_and_si256(up, b)),
                          _mm256_or_si256(_mm256_and_si256(average, mean), _mm256_and_si256(paeth, nearest)));
      last = _mm256_and_si256(_mm256_add_epi16(x, guess), low);
      done[t & 7] = last;
      above[t & 7] = b;
      const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(last, last), 0x08);
      block[k] = _mm256_castsi256_si128(bytes);
    }
    transpose16(block);
    for (int j = 1; j < 16; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[j] + kLeftPad + t0 - j), block[j]);
  }
}
#undef WIDE

// Every row's filter undone in place (each row its type byte, then its
// `rowBytes`); false for a type that is none of the five.
bool undoFilters(uint8_t* data, uint32_t height, size_t rowBytes, int bpp) {
  const size_t stride = rowBytes + 1;
  const size_t padded = kLeftPad + rowBytes + kRightPad;
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[16 * padded]());
  if (!work) return false;
  uint8_t* rows[16];
  for (int j = 0; j < 16; ++j) rows[j] = work.get() + j * padded;
  uint8_t types[16] = {};  // lane 0: the row above, as it is
  for (uint32_t first = 0; first < height; first += 15) {
    const uint32_t n = std::min<uint32_t>(15, height - first);
    for (uint32_t j = 1; j <= 15; ++j) {
      uint8_t* row = data + (first + j - 1) * stride;
      if (j <= n && row[0] > 4) return false;
      types[j] = j <= n ? row[0] : 0;
      if (j <= n)
        memcpy(rows[j] + kLeftPad, row + 1, rowBytes);
      else
        memset(rows[j] + kLeftPad, 0, rowBytes);
    }
    switch (bpp) {
      case 1:
        undoWave<1>(rows, types, rowBytes);
        break;
      case 2:
        undoWave<2>(rows, types, rowBytes);
        break;
      case 3:
        undoWave<3>(rows, types, rowBytes);
        break;
      default:
        undoWave<4>(rows, types, rowBytes);
        break;
    }
    for (uint32_t j = 1; j <= n; ++j) memcpy(data + (first + j - 1) * stride + 1, rows[j] + kLeftPad, rowBytes);
    // The last row done is the next sixteen's row above; its left pad is
    // zeros still (the wave writes zeros there).
    std::swap(rows[0], rows[n]);
  }
  return true;
}

// The rows of a file whose header is `h`, inflated and their filters
// undone (takePages' memory, `raw` bytes); null for any fault.
uint8_t* unpack(const uint8_t* file, size_t size, const Header& h, size_t raw) {
  // The image data's chunks, one run of them, each whole and sound.
  std::vector<std::pair<const uint8_t*, uint32_t>> parts;
  bool ended = false, after = false;
  for (size_t at = kHeaderEnd; !ended;) {
    if (size - at < 12) return nullptr;
    const uint32_t length = get_u32be(file + at);
    const uint8_t* type = file + at + 4;
    if (length > 0x7fffffff || length > size - at - 12) return nullptr;
    for (int k = 0; k < 4; ++k)
      if (!((type[k] >= 'A' && type[k] <= 'Z') || (type[k] >= 'a' && type[k] <= 'z'))) return nullptr;
    const bool critical = type[0] <= 'Z';
    if (memcmp(type, "IDAT", 4) == 0) {
      if (after || !crcHolds(type, length)) return nullptr;
      parts.emplace_back(type + 4, length);
    } else {
      after = !parts.empty();
      if (memcmp(type, "IEND", 4) == 0) ended = crcHolds(type, length);
      if (!ended && critical) return nullptr;  // PLTE, a second IHDR, one unknown, or IEND unsound
    }
    at += size_t{length} + 12;
  }
  if (parts.empty()) return nullptr;
  std::vector<uint8_t> joined;
  const uint8_t* in = parts[0].first;
  size_t inBytes = parts[0].second;
  if (parts.size() > 1) {
    size_t total = 0;
    for (const auto& part : parts) total += part.second;
    joined.reserve(total);
    for (const auto& [data, length] : parts) joined.insert(joined.end(), data, data + length);
    in = joined.data();
    inBytes = joined.size();
  }
  const size_t rowBytes = size_t{h.width} * h.channels;
  uint8_t* data = takePages(raw);
  if (!data) return nullptr;
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  size_t used = 0, made = 0;
  const bool whole =
      inflater && libdeflate_zlib_decompress_ex(inflater, in, inBytes, data, raw, &used, &made) == LIBDEFLATE_SUCCESS &&
      made == raw;
  if (inflater) libdeflate_free_decompressor(inflater);
  if (!whole || !undoFilters(data, h.height, rowBytes, h.channels)) {
    givePages(data, raw);
    return nullptr;
  }
  return data;
}
#endif

}  // namespace

PlainPng::~PlainPng() { givePages(data_, bytes_); }

bool PlainPng::read(int fd, uint32_t mostWidth) {
#ifdef __x86_64__
  static const bool wide = __builtin_cpu_supports("avx2");
  if (!wide) return false;
  uint8_t start[kHeaderEnd];
  Header h;
  if (readFully(fd, start, sizeof start) != sizeof start || !plainHeader(start, &h)) return false;
  const MapSize kept = keptSize(h.width, h.height, mostWidth);
  if (kept.width != h.width || kept.height != h.height || !mapFitsInMemory(size_t{h.width} * h.height * 3))
    return false;
  const size_t rowBytes = size_t{h.width} * h.channels, raw = (rowBytes + 1) * h.height;
  // The wave's sixteen rows, next to the map's: a map of a few very long
  // rows is left to libpng.
  if (!mapFitsInMemory(raw) || 16 * (kLeftPad + rowBytes + kRightPad) > raw / 4 + (size_t{1} << 20)) return false;
  // The file held whole: its image data hardly outgrows the rows, and a
  // file much larger is mostly other chunks, left to libpng's stream.
  const size_t most = raw + raw / 8 + (size_t{1} << 20);
  uint8_t* file = takePages(most + 1);
  if (!file) return false;
  memcpy(file, start, sizeof start);
  const size_t size = sizeof start + readFully(fd, file + sizeof start, most + 1 - sizeof start);
  uint8_t* rows = size <= most ? unpack(file, size, h, raw) : nullptr;
  givePages(file, most + 1);
  if (!rows) return false;
  givePages(data_, bytes_);
  data_ = rows;
  bytes_ = raw;
  width_ = h.width;
  height_ = h.height;
  channels_ = h.channels;
  return true;
#else
  (void)fd;
  (void)mostWidth;
  return false;
#endif
}
