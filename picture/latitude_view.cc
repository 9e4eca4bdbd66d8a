#include "picture/latitude_view.h"

#include <algorithm>
#include <cmath>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

// A turn and a half turn as the map's columns and rows count them.
constexpr double kTurn = 6.2832, kHalfTurn = 3.1416;

// atan2(y, x) within 2e-6 radians (a 1/500 of a pixel of the largest map
// held at 4K): an odd polynomial for the angle up to 45 degrees, and the
// octant's turn.
constexpr double kAtan[] = {0.99997726, -0.33262347, 0.19354346, -0.11643287, 0.05265332, -0.01172120};
// acos(x) within 3e-8 radians: sqrt(1 - |x|) times a polynomial
// (Abramowitz and Stegun, 4.4.46).
constexpr double kAcos[] = {1.5707963050, -0.2145988016, 0.0889789874, -0.0501743046,
                            0.0308918810, -0.0170881256, 0.0066700901, -0.0012624911};

// What a row's pixels share.
struct RowFrame {
  double perPixel, s, sinV, cosV, rotation, sinR, cosR, sunA, sunB, sunC;
};

inline double fastAtan2(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool steep = ay > ax;
  const double z = steep ? ax / ay : ax > 0 ? ay / ax : 0, z2 = z * z;
  double a = z * (kAtan[0] + z2 * (kAtan[1] + z2 * (kAtan[2] + z2 * (kAtan[3] + z2 * (kAtan[4] + z2 * kAtan[5])))));
  if (steep) a = M_PI / 2 - a;
  if (x < 0) a = M_PI - a;
  return y < 0 ? -a : a;
}

inline double fastAcos(double x) {
  const double a = std::min(std::fabs(x), 1.0);
  const double v = std::sqrt(1 - a) * (kAcos[0] + a * (kAcos[1] + a * (kAcos[2] + a * (kAcos[3] + a * (kAcos[4] +
                   a * (kAcos[5] + a * (kAcos[6] + a * kAcos[7])))))));
  return x < 0 ? M_PI - v : v;
}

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
#define WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

WIDE __m256d wideAbs(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
WIDE __m256d wideIf(__m256d yes, __m256d then, __m256d otherwise) { return _mm256_blendv_pd(otherwise, then, yes); }
WIDE __m256d wideTimes(__m256d a, double b) { return _mm256_mul_pd(a, _mm256_set1_pd(b)); }

WIDE __m256d wideAtan2(__m256d y, __m256d x) {
  const __m256d zero = _mm256_setzero_pd(), ax = wideAbs(x), ay = wideAbs(y);
  const __m256d steep = _mm256_cmp_pd(ay, ax, _CMP_GT_OQ);
  const __m256d over = wideIf(steep, ay, ax);
  const __m256d z = wideIf(_mm256_cmp_pd(over, zero, _CMP_GT_OQ), _mm256_div_pd(wideIf(steep, ax, ay), over), zero);
  const __m256d z2 = _mm256_mul_pd(z, z);
  __m256d poly = _mm256_set1_pd(kAtan[5]);
  for (int k = 4; k >= 0; --k) poly = _mm256_add_pd(_mm256_set1_pd(kAtan[k]), _mm256_mul_pd(z2, poly));
  __m256d a = _mm256_mul_pd(z, poly);
  a = wideIf(steep, _mm256_sub_pd(_mm256_set1_pd(M_PI / 2), a), a);
  a = wideIf(_mm256_cmp_pd(x, zero, _CMP_LT_OQ), _mm256_sub_pd(_mm256_set1_pd(M_PI), a), a);
  return wideIf(_mm256_cmp_pd(y, zero, _CMP_LT_OQ), _mm256_xor_pd(a, _mm256_set1_pd(-0.0)), a);
}

WIDE __m256d wideAcos(__m256d x) {
  const __m256d one = _mm256_set1_pd(1), a = _mm256_min_pd(wideAbs(x), one);
  __m256d poly = _mm256_set1_pd(kAcos[7]);
  for (int k = 6; k >= 0; --k) poly = _mm256_add_pd(_mm256_set1_pd(kAcos[k]), _mm256_mul_pd(a, poly));
  const __m256d v = _mm256_mul_pd(_mm256_sqrt_pd(_mm256_sub_pd(one, a)), poly);
  return wideIf(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_sub_pd(_mm256_set1_pd(M_PI), v), v);
}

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
#undef WIDE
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
