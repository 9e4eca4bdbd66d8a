#include "picture/latitude_view.h"

#include <algorithm>
#include <cmath>

#include "picture/fast_angles.h"

namespace {

// A turn and a half turn as the map's columns and rows count them.
constexpr double kTurn = 6.2832, kHalfTurn = 3.1416;

// What a row's pixels share.
struct RowFrame {
  double perPixel, s, sinV, cosV, rotation, sinR, cosR, sunA, sunB, sunC;
};

// Pixel x's place: longitude in turns, colatitude in half turns, and its
// sunlight (the cosine of the Sun's distance from the zenith).
void placeOf(const RowFrame& f, int64_t x, double* longitude, double* colatitude, double* sunlight) {
  const double across = static_cast<double>(x) * f.perPixel;
  const double z = std::sqrt(std::max(0.0, 1 - across * across - f.s * f.s));
  const double cosT = f.s * f.cosV - z * f.sinV, toward = f.s * f.sinV + z * f.cosV;
  double phi = fastAtan2(toward, across) + f.rotation;
  phi += phi < 0 ? kTurn : 0;
  phi -= phi >= kTurn ? kTurn : 0;
  *longitude = phi * (1 / kTurn);
  *colatitude = fastAcos(cosT) * (1 / kHalfTurn);
  *sunlight = (across * f.sinR + toward * f.cosR) * f.sunC + cosT * f.sunA + (across * f.cosR - toward * f.sinR) * f.sunB;
}

#ifdef __x86_64__
// placeOf for four pixels a step from x; returns how many it did.
[[gnu::target("avx2")]] size_t placesWide(const RowFrame& f, int64_t x, size_t n, double* longitude,
                                          double* colatitude, double* sunlight) {
  const __m256d zero = _mm256_setzero_pd(), turn = _mm256_set1_pd(kTurn), s = _mm256_set1_pd(f.s);
  __m256d column = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(x)), _mm256_setr_pd(0, 1, 2, 3));
  size_t k = 0;
  for (; k + 4 <= n; k += 4, column = _mm256_add_pd(column, _mm256_set1_pd(4))) {
    const __m256d across = wideTimes(column, f.perPixel);
    const __m256d depth = _mm256_sub_pd(_mm256_sub_pd(_mm256_set1_pd(1), _mm256_mul_pd(across, across)),
                                        _mm256_mul_pd(s, s));
    const __m256d z = _mm256_sqrt_pd(_mm256_max_pd(depth, zero));
    const __m256d cosT = _mm256_sub_pd(wideTimes(s, f.cosV), wideTimes(z, f.sinV));
    const __m256d toward = _mm256_add_pd(wideTimes(s, f.sinV), wideTimes(z, f.cosV));
    __m256d phi = _mm256_add_pd(wideAtan2(toward, across), _mm256_set1_pd(f.rotation));
    phi = _mm256_add_pd(phi, wideIf(_mm256_cmp_pd(phi, zero, _CMP_LT_OQ), turn, zero));
    phi = _mm256_sub_pd(phi, wideIf(_mm256_cmp_pd(phi, turn, _CMP_GE_OQ), turn, zero));
    _mm256_storeu_pd(longitude + k, wideTimes(phi, 1 / kTurn));
    _mm256_storeu_pd(colatitude + k, wideTimes(wideAcos(cosT), 1 / kHalfTurn));
    const __m256d sinTsinPhi = _mm256_add_pd(wideTimes(across, f.sinR), wideTimes(toward, f.cosR));
    const __m256d sinTcosPhi = _mm256_sub_pd(wideTimes(across, f.cosR), wideTimes(toward, f.sinR));
    _mm256_storeu_pd(sunlight + k, _mm256_add_pd(_mm256_add_pd(wideTimes(sinTsinPhi, f.sunC), wideTimes(cosT, f.sunA)),
                                                 wideTimes(sinTcosPhi, f.sunB)));
  }
  return k;
}
#endif

}  // namespace

void paintRowFromLatitude(const Picture& p, const LookLight& s, const View& view, double sRow, int64_t xFirst,
                          int64_t xLast, uint8_t* centre, std::vector<double>* scratch) {
  const RowFrame f = {1 / p.globeRadius, sRow, view.sinV, view.cosV, p.globeRotation,
                      std::sin(p.globeRotation), std::cos(p.globeRotation), p.sunA, p.sunB, p.sunC};
  const size_t n = static_cast<size_t>(xLast - xFirst + 1);
  scratch->resize(3 * n);
  double* longitude = scratch->data();
  double* colatitude = longitude + n;
  double* sunlight = colatitude + n;
  size_t k = 0;
#ifdef __x86_64__
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) k = placesWide(f, xFirst, n, longitude, colatitude, sunlight);
#endif
  for (; k < n; ++k) placeOf(f, xFirst + static_cast<int64_t>(k), longitude + k, colatitude + k, sunlight + k);
  shadeRow(s, sunlight, longitude, colatitude, 0, n, centre + xFirst * 3);
}
