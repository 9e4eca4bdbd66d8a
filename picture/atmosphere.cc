/*
 * Brightens the pixels in a ring around the globe's edge, in place in the frame buffer.
 * drawAtmosphere works out for each row which columns the ring crosses and puts what the row
 * shares into a GlowRow. Each span goes to glowWide in groups of four where the processor allows
 * it, and glowPixel does the pixels left over. The glow is added to the bytes already there, so
 * the globe has to be painted first, and a pixel visited twice would be lit twice.
 */
#include "picture/atmosphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/fast_angles.h"
#include "picture/shade.h"
#include "picture/view.h"

namespace {

constexpr double kGlow[3] = {255, 150, 90};  // blue, green, red

// What a row of the glow shares.
struct GlowRow {
  // Distances are in pixels from the globe's centre. perBand is 1 / band width, so a distance
  // times perBand is a share of the band. Only y changes from row to row.
  double r, perBand, y, sinR, cosR, sinV, cosV, sunA, sunB, sunC;
};

// The glow added to one pixel x of the row.
void glowPixel(const GlowRow& g, int64_t x, uint8_t* at) {
  const double d = std::sqrt(static_cast<double>(x * x) + g.y * g.y);
  // Falls linearly from the limb to 0 one band away, from 1 outside but from 0.6 inside. With r =
  // 100 and a band of 3, d = 101.5 gives 0.5 and d = 98.5 gives 0.3.
  const double a = d > g.r ? 1 - (d - g.r) * g.perBand : 0.6 * (1 - (g.r - d) * g.perBand);
  if (a <= 0 || d == 0) return;
  // The light at the nearest point of the limb (z = 0 on the screen).
  const double perD = 1 / d, across = static_cast<double>(x) * perD, s = g.y * perD;
  const double cosT = s * g.cosV - 0 * g.sinV, toward = s * g.sinV + 0 * g.cosV;
  const double c = (across * g.sinR + toward * g.cosR) * g.sunC + cosT * g.sunA + (across * g.cosR - toward * g.sinR) * g.sunB;
  // Sunlight fades in over c from -0.25 to 0.25. At c = 0, t is 0.5 and the smooth step gives 0.5,
  // so the light factor is 0.15 + 0.85 * 0.5 = 0.575; at full night 0.15 remains.
  const double t = std::clamp((c + 0.25) * 2, 0.0, 1.0);  // (c + 0.25) / 0.5, exactly
  const double strength = a * a * (0.15 + 0.85 * t * t * (3 - 2 * t));
  for (int k = 0; k < 3; ++k) at[k] = toByte(at[k] + kGlow[k] * strength + 0.5);
}

#ifdef __x86_64__
// glowPixel for four pixels a step from x, n of them; returns how many it
// did. A pixel without glow gets strength 0, which leaves its bytes.
[[gnu::target("avx2")]] size_t glowWide(const GlowRow& g, int64_t x, size_t n, uint8_t* out) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1), r = _mm256_set1_pd(g.r);
  const __m256d yy = _mm256_set1_pd(g.y * g.y);
  // Takes bytes 0, 3, 6 and 9, one channel of four pixels, each into the low byte of a 32-bit
  // lane; -1 clears the other bytes.
  const __m128i spread = _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
  __m256d column = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(x)), _mm256_setr_pd(0, 1, 2, 3));
  size_t k = 0;
  for (; k + 4 <= n; k += 4, column = _mm256_add_pd(column, _mm256_set1_pd(4))) {
    const __m256d d = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(column, column), yy));
    const __m256d outside = _mm256_sub_pd(one, wideTimes(_mm256_sub_pd(d, r), g.perBand));
    const __m256d inside = wideTimes(_mm256_sub_pd(one, wideTimes(_mm256_sub_pd(r, d), g.perBand)), 0.6);
    const __m256d a = _mm256_blendv_pd(inside, outside, _mm256_cmp_pd(d, r, _CMP_GT_OQ));
    const __m256d glows = _mm256_and_pd(_mm256_cmp_pd(a, zero, _CMP_GT_OQ), _mm256_cmp_pd(d, zero, _CMP_NEQ_OQ));
    if (!_mm256_movemask_pd(glows)) continue;
    const __m256d perD = _mm256_div_pd(one, d), across = _mm256_mul_pd(column, perD);
    const __m256d s = wideTimes(perD, g.y);
    const __m256d cosT = _mm256_sub_pd(wideTimes(s, g.cosV), _mm256_set1_pd(0 * g.sinV));
    const __m256d toward = _mm256_add_pd(wideTimes(s, g.sinV), _mm256_set1_pd(0 * g.cosV));
    const __m256d c = _mm256_add_pd(
        _mm256_add_pd(wideTimes(_mm256_add_pd(wideTimes(across, g.sinR), wideTimes(toward, g.cosR)), g.sunC),
                      wideTimes(cosT, g.sunA)),
        wideTimes(_mm256_sub_pd(wideTimes(across, g.cosR), wideTimes(toward, g.sinR)), g.sunB));
    const __m256d t = _mm256_min_pd(_mm256_max_pd(wideTimes(_mm256_add_pd(c, _mm256_set1_pd(0.25)), 2), zero), one);
    // Multiplied in the same order as in glowPixel, since another grouping could round differently
    // and make the two paths disagree.
    const __m256d smooth = _mm256_mul_pd(_mm256_mul_pd(wideTimes(t, 0.85), t),
                                         _mm256_sub_pd(_mm256_set1_pd(3), wideTimes(t, 2)));
    // The mask is needed because a * a is positive for a negative a too, which would light pixels
    // beyond the band.
    const __m256d strength = _mm256_and_pd(
        _mm256_mul_pd(_mm256_mul_pd(a, a), _mm256_add_pd(_mm256_set1_pd(0.15), smooth)), glows);
    uint8_t* at = out + 3 * k;
    alignas(16) uint8_t twelve[16] = {};
    // Copies just the four pixels' 12 bytes: a 16-byte load could read past the end of the frame
    // buffer.
    memcpy(twelve, at, 12);
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(twelve));
    // Each channel's four bytes as 32-bit lanes, then its glow added.
    const __m256d was[3] = {_mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, spread)),
                            _mm256_cvtepi32_pd(_mm_shuffle_epi8(_mm_srli_si128(bytes, 1), spread)),
                            _mm256_cvtepi32_pd(_mm_shuffle_epi8(_mm_srli_si128(bytes, 2), spread))};
    __m128i level[3];
    for (int m = 0; m < 3; ++m) {
      const __m256d v = _mm256_add_pd(_mm256_add_pd(was[m], wideTimes(strength, kGlow[m])), _mm256_set1_pd(0.5));
      level[m] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, zero), _mm256_set1_pd(255)));
    }
    storeFourPixels(at, level[0], level[1], level[2]);
  }
  // A multiple of four: for n = 10 it is 8, and the caller does the last two.
  return k;
}
#endif

}  // namespace

void drawAtmosphere(const Picture& p, bool fourAtATime) {
  // A globe of radius 50 would get a band of 1.5 pixels, so it is raised to 2.
  const double r = p.globeRadius, band = std::max(2.0, r * 0.03);
  const int64_t margin = p.pictureMargin, cx = p.globeCentreColumn;
  const View view(p.looks.viewLatitude);
  GlowRow g = {r, 1 / band, 0, std::sin(p.globeRotation), std::cos(p.globeRotation), view.sinV, view.cosV,
               p.sunA, p.sunB, p.sunC};
  const int64_t reach = static_cast<int64_t>(std::ceil(band));
#ifdef __x86_64__
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const bool wide = avx2 && fourAtATime;
#else
  (void)fourAtATime;
#endif
  for (int64_t i = -reach; i <= p.globeDiameter + reach; ++i) {
    const int64_t row = margin + i;
    if (row < 0 || row >= p.pictureHeight) continue;
    g.y = r - static_cast<double>(i);
    const double outer = (r + band) * (r + band) - g.y * g.y;
    if (outer <= 0) continue;
    const double inner = (r - band) * (r - band) - g.y * g.y;
    // With r = 100 and a band of 3, the middle row (y = 0) gives from = 97 and to = 104. At y = 98
    // the row misses the inner circle, so from is 0.
    const int64_t from = inner > 0 ? static_cast<int64_t>(std::sqrt(inner)) : 0;
    const int64_t to = static_cast<int64_t>(std::sqrt(outer)) + 1;
    uint8_t* centre = p.frameBuffer + row * p.pictureStride + cx * 3;
    // From `first` to `last`, within the picture's columns.
    const auto span = [&](int64_t first, int64_t last) {
      // Columns count from the globe's centre, so -cx is the picture's column 0.
      first = std::max(first, -cx);
      last = std::min(last, static_cast<int64_t>(p.pictureWidth) - 1 - cx);
      if (first > last) return;
      const size_t n = static_cast<size_t>(last - first + 1);
      size_t k = 0;
#ifdef __x86_64__
      if (wide) k = glowWide(g, first, n, centre + first * 3);
#endif
      for (; k < n; ++k) glowPixel(g, first + static_cast<int64_t>(k), centre + (first + static_cast<int64_t>(k)) * 3);
    };
    // The disc's middle has no glow.
    if (from > 0) {
      span(-to, -from);
      span(from, to);
    } else {
      // One span here, as two would both hold column 0 and add its glow twice.
      span(-to, to);
    }
  }
}
