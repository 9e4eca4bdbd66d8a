#include "picture/map_image.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "picture/png_whole.h"
#include "platform/system.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

#ifdef __x86_64__
// Sixteen pixels (three registers) in the opposite order: each byte of an
// output register comes from one of the three inputs, by a shuffle each.
struct Reversal {
  alignas(16) int8_t from[3][3][16];  // [output][input]: its bytes, or -1
  Reversal() {
    for (int out = 0; out < 3; ++out)
      for (int in = 0; in < 3; ++in)
        for (int b = 0; b < 16; ++b) {
          const int at = 16 * out + b, source = 3 * (15 - at / 3) + at % 3;
          from[out][in][b] = static_cast<int8_t>(source / 16 == in ? source % 16 : -1);
        }
  }
};

[[gnu::target("ssse3")]] void reverseSixteen(const uint8_t* in, __m128i out[3]) {
  static const Reversal r;
  __m128i part[3];
  for (int k = 0; k < 3; ++k) part[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
  for (int o = 0; o < 3; ++o) {
    __m128i v = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k)
      v = _mm_or_si128(v, _mm_shuffle_epi8(part[k], _mm_load_si128(reinterpret_cast<const __m128i*>(r.from[o][k]))));
    out[o] = v;
  }
}

// Sixteen pixels from each end swapped and turned, until under 32 are
// left in the middle; returns how many were done from each end.
[[gnu::target("ssse3")]] uint32_t turnEnds(uint8_t* row, uint32_t width) {
  uint32_t done = 0;
  for (; width - 2 * done >= 32; done += 16) {
    uint8_t* left = row + 3 * size_t{done};
    uint8_t* right = row + 3 * (size_t{width} - done - 16);
    __m128i l[3], r[3];
    reverseSixteen(left, l);
    reverseSixteen(right, r);
    for (int k = 0; k < 3; ++k) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(left + 16 * k), r[k]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(right + 16 * k), l[k]);
    }
  }
  return done;
}

// Sixteen bytes from each end swapped and turned, until under 32 are left
// in the middle; returns how many were done from each end.
[[gnu::target("ssse3")]] size_t turnByteEnds(uint8_t* p, size_t n) {
  const __m128i back = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  size_t done = 0;
  for (; n - 2 * done >= 32; done += 16) {
    auto* left = reinterpret_cast<__m128i*>(p + done);
    auto* right = reinterpret_cast<__m128i*>(p + n - done - 16);
    const __m128i l = _mm_loadu_si128(left), r = _mm_loadu_si128(right);
    _mm_storeu_si128(left, _mm_shuffle_epi8(r, back));
    _mm_storeu_si128(right, _mm_shuffle_epi8(l, back));
  }
  return done;
}
#endif

// `n` pixels end to end.
void turnPixels(uint8_t* row, uint32_t n) {
  uint32_t done = 0;
#ifdef __x86_64__
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) done = turnEnds(row, n);
#endif
  uint8_t* left = row + 3 * size_t{done};
  uint8_t* right = row + 3 * (size_t{n} - done - 1);
  for (; left < right; left += 3, right -= 3) std::swap_ranges(left, left + 3, right);
}

// `n` bytes end to end, sixteen a step from each end where SSSE3 is.
void turnBytes(uint8_t* p, size_t n) {
  size_t done = 0;
#ifdef __x86_64__
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) done = turnByteEnds(p, n);
#endif
  std::reverse(p + done, p + n - done);
}

void holdColour(uint8_t* pixels, uint32_t width, uint32_t height, EarthMap* map) {
  map->release();
  map->pixels = pixels;
  map->width = width;
  map->height = height;
  map->trueColour = true;
}

// The published map's rows were read bottom first into `pixels`; turning
// each row end to end completes the half turn. *map then holds them.
void keepTurned(uint8_t* pixels, uint32_t width, uint32_t height, EarthMap* map) {
  for (uint32_t r = 0; r < height; ++r) turnPixels(pixels + static_cast<size_t>(r) * width * 3, width);
  holdColour(pixels, width, height, map);
}

// Whether a map of this size may be read; *why says why not.
bool sizeAllowed(uint32_t width, uint32_t height, std::string* why) {
  if (width < 2 || height < 2) {
    *why = "the map is " + std::to_string(width) + " x " + std::to_string(height) + ", under 2 x 2 pixels";
    return false;
  }
  if (!mapFitsInMemory(static_cast<size_t>(width) * height * 3)) {
    *why = "a map of " + std::to_string(width) + " x " + std::to_string(height) +
           " takes more memory than this machine gives a map";
    return false;
  }
  return true;
}

struct PngFailure {
  char text[200];
};

void pngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  snprintf(failure->text, sizeof failure->text, "%s", message);
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

struct JpegFailure {
  jpeg_error_mgr manager;
  jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
  bool truncated;
};

void jpegError(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  info->err->format_message(info, failure->text);
  longjmp(failure->jump, 1);
}

// Warnings pass, but for data that ends early (libjpeg would paint the
// rest grey): a truncated map is refused.
void jpegMessage(j_common_ptr info, int level) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) failure->truncated = true;
}

// What averaging takes while a map is read: a row of the file and the
// sums. The decoder holds it and gives it back also when the library jumps
// out.
struct AveragingBuffers {
  uint8_t* volatile row = nullptr;
  float* volatile scratch = nullptr;

  bool take(uint32_t width, uint32_t keptWidth) {
    row = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * 3));
    scratch = static_cast<float*>(malloc(6 * size_t{keptWidth} * sizeof(float)));
    return row && scratch;
  }
  void give() {
    free(row);
    free(scratch);
    row = nullptr;
    scratch = nullptr;
  }
  // The file's rows, top first, each from next(row), averaged into `out`
  // at the size kept; the buffers are given back after.
  template <typename NextRow>
  void average(uint32_t width, uint32_t height, MapSize kept, uint8_t* out, NextRow next) {
    AreaAverage area(width, height, kept.width, kept.height, out, scratch);
    for (uint32_t r = 0; r < height; ++r) {
      next(row);
      area.add(row);
    }
    give();
  }
};

// A PNG read whole as a map: grey levels where asked and the file is grey
// (its alpha left out), else red, green and blue. Its rows are packed in
// place, top first, and the whole turned end to end: the map's half turn.
// Only a grey file as colour takes memory of its own.
bool holdPlainPng(PlainPng* png, bool asGrey, EarthMap* map) {
  const uint32_t width = png->width(), height = png->height();
  const int channels = png->channels();
  const bool levels = asGrey && channels <= 2, expand = !asGrey && channels <= 2;
  const size_t pixelBytes = size_t{width} * height * (levels ? 1 : 3);
  uint8_t* pixels = expand ? takePages(pixelBytes) : png->data();
  if (!pixels) return false;
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t* in = png->row(r);
    uint8_t* out = pixels + r * (pixelBytes / height);
    if (channels == (levels ? 1 : 3)) {
      memmove(out, in, pixelBytes / height);
    } else if (levels) {
      for (uint32_t x = 0; x < width; ++x) out[x] = in[size_t{x} * channels];
    } else {
      for (uint32_t x = 0; x < width; ++x, in += channels, out += 3) {
        out[0] = in[0];
        out[1] = in[expand ? 0 : 1];
        out[2] = in[expand ? 0 : 2];
      }
    }
  }
  if (!expand) shrinkPages(png->release(), png->bytes(), pixelBytes);
  if (levels) {
    turnBytes(pixels, pixelBytes);
    holdGreyLevels(map, pixels, width, height);
  } else {
    turnPixels(pixels, width * height);
    holdColour(pixels, width, height, map);
  }
  map->fileWidth = width;
  map->fileHeight = height;
  return true;
}

}  // namespace

bool decodePngMap(FILE* f, EarthMap* map, std::string* why, uint32_t mostWidth, bool asGrey) {
  if (!f) {
    *why = strerror(errno);
    return false;
  }
  {
    PlainPng png;
    if (png.read(fileno(f), mostWidth) && holdPlainPng(&png, asGrey, map)) {
      fclose(f);
      return true;
    }
  }
  rewind(f);  // libpng reads it from the start
  PngFailure failure = {"damaged"};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  uint8_t* volatile pixels = nullptr;
  volatile size_t pixelBytes = 0;
  AveragingBuffers buffers;  // when brought down
  volatile bool whyTold = false;
  if (!info || setjmp(png_jmpbuf(png))) {
    givePages(pixels, pixelBytes);
    buffers.give();
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    if (!whyTold) *why = std::string("damaged or truncated PNG (") + failure.text + ")";
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (!sizeAllowed(width, height, why)) {
    whyTold = true;
    png_longjmp(png, 1);
  }
  // Any kind of PNG as 8-bit red, green, blue.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Brought down row by row, never held whole; an interlaced map (its rows
  // come in several passes) is read whole first.
  const MapSize kept = keptSize(width, height, mostWidth);
  const bool streamed = kept.width < width && passes == 1;
  pixelBytes = size_t{streamed ? kept.width : width} * (streamed ? kept.height : height) * 3;
  pixels = takePages(pixelBytes);
  if (!pixels || (streamed && !buffers.take(width, kept.width))) {
    *why = "no memory for the map";
    whyTold = true;
    png_longjmp(png, 1);
  }
  if (streamed) {
    buffers.average(width, height, kept, pixels, [&](uint8_t* row) { png_read_row(png, row, nullptr); });
  } else {
    for (int pass = 0; pass < passes; ++pass)
      for (uint32_t r = 0; r < height; ++r)
        png_read_row(png, pixels + static_cast<size_t>(height - 1 - r) * width * 3, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  keepTurned(pixels, streamed ? kept.width : width, streamed ? kept.height : height, map);
  map->fileWidth = width;
  map->fileHeight = height;
  if (!streamed && !reduceMap(map, kept)) map->release();
  if (!map->pixels) *why = "no memory for the map";
  return map->pixels != nullptr;
}

bool decodeJpegMap(FILE* f, EarthMap* map, std::string* why, uint32_t mostWidth, bool asGrey) {
  if (!f) {
    *why = strerror(errno);
    return false;
  }
  jpeg_decompress_struct info;
  JpegFailure failure = {};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpegError;
  failure.manager.emit_message = jpegMessage;
  uint8_t* volatile pixels = nullptr;
  volatile size_t pixelBytes = 0;
  AveragingBuffers buffers;  // when brought down
  volatile bool whyTold = false;
  if (setjmp(failure.jump)) {
    givePages(pixels, pixelBytes);
    buffers.give();
    jpeg_destroy_decompress(&info);
    fclose(f);
    const int code = failure.manager.msg_code;
    if (!whyTold)
      *why = code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY
                 ? "a JPEG too big to decode in this machine's memory"
                 : std::string("damaged JPEG (") + failure.text + ")";
    return false;
  }
  jpeg_create_decompress(&info);
  // A progressive JPEG keeps all its coefficients while it decodes (twice
  // the map's size): held to the maps' own limit, it is refused, not swapped.
  info.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(physicalMemory() / 2, size_t{1} << 30));
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    *why = "a CMYK JPEG, which maps cannot be (save it as RGB)";  // libjpeg makes no RGB of it
    whyTold = true;
    longjmp(failure.jump, 1);
  }
  info.out_color_space = JCS_RGB;
  // Brought down first by libjpeg's own scaling (1/2, 1/4 or 1/8, as it
  // decodes, while still at least as wide as kept), then by averaging.
  const uint32_t fileWidth = info.image_width, fileHeight = info.image_height;
  const MapSize kept = keptSize(fileWidth, fileHeight, mostWidth);
  info.scale_num = 1;
  info.scale_denom = 1;
  while (info.scale_denom < 8 && fileWidth / (2 * info.scale_denom) >= kept.width) info.scale_denom *= 2;
  jpeg_calc_output_dimensions(&info);
  // A grey map held whole as grey levels: its levels as they come (libjpeg
  // gives each of red, green and blue the level).
  const bool levels = asGrey && info.jpeg_color_space == JCS_GRAYSCALE && kept.width >= info.output_width;
  if (levels) info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  const uint32_t width = info.output_width, height = info.output_height;
  if (!sizeAllowed(width, height, why)) {
    whyTold = true;
    longjmp(failure.jump, 1);
  }
  const bool averaged = kept.width < width;
  const MapSize held = averaged ? kept : MapSize{width, height};
  const size_t pixel = levels ? 1 : 3;
  pixelBytes = size_t{held.width} * held.height * pixel;
  pixels = takePages(pixelBytes);
  if (!pixels || (averaged && !buffers.take(width, held.width))) {
    *why = "no memory for the map";
    whyTold = true;
    longjmp(failure.jump, 1);
  }
  if (averaged) {
    buffers.average(width, height, held, pixels, [&](uint8_t* row) { jpeg_read_scanlines(&info, &row, 1); });
  } else {
    while (info.output_scanline < height) {
      JSAMPROW row = pixels + static_cast<size_t>(height - 1 - info.output_scanline) * width * pixel;
      jpeg_read_scanlines(&info, &row, 1);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  fclose(f);
  if (failure.truncated) {
    givePages(pixels, pixelBytes);
    *why = "truncated JPEG";
    return false;
  }
  if (levels) {
    for (uint32_t r = 0; r < height; ++r) turnBytes(pixels + size_t{r} * width, width);
    holdGreyLevels(map, pixels, width, height);
  } else {
    keepTurned(pixels, held.width, held.height, map);
  }
  map->fileWidth = fileWidth;
  map->fileHeight = fileHeight;
  return true;
}
