// The globe's pixels with the looks: a pixel's light from the Sun's height,
// its maps' colours (nearest or smooth), clouds over the ground and city
// lights at night. A row at a time: four pixels a step with AVX2 where the
// processor has it and the maps are colour (clouds also grey), the same
// operations in the same order as one by one, so both give the same bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "picture/picture.h"

// min(a, b) as `a < b ? a : b` and max(a, b) as `a > b ? a : b`, exactly
// what the SSE2 instructions do, so both paths give the same bits.
#ifdef __SSE2__
inline double minOf(double a, double b) { return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a), _mm_set_sd(b))); }
inline double maxOf(double a, double b) { return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b))); }
#else
inline double minOf(double a, double b) { return a < b ? a : b; }
inline double maxOf(double a, double b) { return a > b ? a : b; }
#endif

/// trunc(v) as a byte, clamped to 0..255 (only out-of-range settings need it).
inline uint8_t toByte(double v) { return static_cast<uint8_t>(static_cast<int>(minOf(maxOf(v, 0), 255))); }

#ifdef __x86_64__
/// Four pixels' blue, green and red levels (0..255, a 32-bit lane each)
/// stored as their 12 bytes.
[[gnu::target("avx2"), gnu::always_inline]] inline void storeFourPixels(uint8_t* out, __m128i blue, __m128i green,
                                                                       __m128i red) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m128i words = _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi32(green, 8)), _mm_slli_epi32(red, 16));
  alignas(16) uint8_t twelve[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(twelve), _mm_shuffle_epi8(words, pack));
  memcpy(out, twelve, 12);
}
#endif

/// What every pixel drawn with the looks shares. Where the Sun is up, the
/// light of the classic picture (which is the ambient light at the
/// horizon). With city lights or a twilight band the night is darker,
/// night_light percent of daylight (at most the ambient light): below the
/// horizon the light fades to it over the band's T degrees (at once with no
/// band), and the city lights fade in as it does.
struct LookLight {
  double ambient, direct, band, nightLevel, level;
  bool lights, clouds, smooth;
  const EarthMap* maps[3];  // day, night, clouds

  explicit LookLight(const Picture& p);
};
enum { kDay, kNight, kClouds };

/// A row of n pixels (blue, green, red from `out`) with the looks, each
/// from its sunlight c (the cosine of the Sun's distance from the zenith),
/// its longitude (in turns, 0..1) and colatitude (in half turns);
/// `colatitude` null when the whole row has `rowColatitude`.
void shadeRow(const LookLight& s, const double* c, const double* longitude, const double* colatitude,
              double rowColatitude, size_t n, uint8_t* out);

/// Pixels `from` to n of such a row one by one: what shadeRow gives.
void shadeRowOneByOne(const LookLight& s, const double* c, const double* longitude, const double* colatitude,
                      double rowColatitude, size_t from, size_t n, uint8_t* out);
