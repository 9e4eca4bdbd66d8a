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
#define WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

// What pixels x and -x share: how far across (x's), toward the viewer and
// from the pole, and atan2's angle up to the signs.
struct WidePlaces {
  __m256d across, toward, cosT, angle, colatitude;
};

WIDE WidePlaces widePlaces(const RowFrame& f, __m256d column) {
  const __m256d s = _mm256_set1_pd(f.s);
  WidePlaces w;
  w.across = wideTimes(column, f.perPixel);
  const __m256d depth = _mm256_sub_pd(_mm256_sub_pd(_mm256_set1_pd(1), _mm256_mul_pd(w.across, w.across)),
                                      _mm256_mul_pd(s, s));
  const __m256d z = _mm256_sqrt_pd(_mm256_max_pd(depth, _mm256_setzero_pd()));
  w.cosT = _mm256_sub_pd(wideTimes(s, f.cosV), wideTimes(z, f.sinV));
  w.toward = _mm256_add_pd(wideTimes(s, f.sinV), wideTimes(z, f.cosV));
  w.angle = wideAtanUpToSign(w.toward, w.across);
  w.colatitude = wideTimes(wideAcos(w.cosT), 1 / kHalfTurn);
  return w;
}

// The longitude (in turns) of atan2's angle, turned for the sign of x.
WIDE __m256d wideLongitude(const RowFrame& f, const WidePlaces& w, __m256d angle) {
  const __m256d zero = _mm256_setzero_pd(), turn = _mm256_set1_pd(kTurn);
  __m256d phi = _mm256_add_pd(wideAtanSigned(w.toward, angle), _mm256_set1_pd(f.rotation));
  phi = _mm256_add_pd(phi, wideIf(_mm256_cmp_pd(phi, zero, _CMP_LT_OQ), turn, zero));
  phi = _mm256_sub_pd(phi, wideIf(_mm256_cmp_pd(phi, turn, _CMP_GE_OQ), turn, zero));
  return wideTimes(phi, 1 / kTurn);
}

WIDE __m256d reversed(__m256d v) { return _mm256_permute4x64_pd(v, 0x1B); }

// The sunlight of the place `across` (x's or -x's).
WIDE __m256d wideSunlight(const RowFrame& f, const WidePlaces& w, __m256d across) {
  const __m256d sinTsinPhi = _mm256_add_pd(wideTimes(across, f.sinR), wideTimes(w.toward, f.cosR));
  const __m256d sinTcosPhi = _mm256_sub_pd(wideTimes(across, f.cosR), wideTimes(w.toward, f.sinR));
  return _mm256_add_pd(_mm256_add_pd(wideTimes(sinTsinPhi, f.sunC), wideTimes(w.cosT, f.sunA)),
                       wideTimes(sinTcosPhi, f.sunB));
}

// placeOf for four pixels a step from x; returns how many it did.
[[gnu::target("avx2")]] size_t placesWide(const RowFrame& f, int64_t x, size_t n, double* longitude,
                                          double* colatitude, double* sunlight) {
  __m256d column = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(x)), _mm256_setr_pd(0, 1, 2, 3));
  size_t k = 0;
  for (; k + 4 <= n; k += 4, column = _mm256_add_pd(column, _mm256_set1_pd(4))) {
    const WidePlaces w = widePlaces(f, column);
    _mm256_storeu_pd(longitude + k, wideLongitude(f, w, wideAtanForSignOf(w.across, w.angle)));
    _mm256_storeu_pd(colatitude + k, w.colatitude);
    _mm256_storeu_pd(sunlight + k, wideSunlight(f, w, w.across));
  }
  return k;
}

// placeOf for the pixels 1 to n and, mirrored, -1 to -n: the same place
// but for the side, so most of the work is done once for both. The arrays
// point at pixel 0's values, pixel -x's x places before them. Returns how
// many pairs it did.
[[gnu::target("avx2")]] size_t placesMirrored(const RowFrame& f, size_t n, double* longitude, double* colatitude,
                                              double* sunlight) {
  __m256d column = _mm256_setr_pd(1, 2, 3, 4);
  size_t k = 1;
  for (; k + 3 <= n; k += 4, column = _mm256_add_pd(column, _mm256_set1_pd(4))) {
    const WidePlaces w = widePlaces(f, column);
    const __m256d mirror = _mm256_xor_pd(w.across, _mm256_set1_pd(-0.0));  // -x's across
    const ptrdiff_t left = -static_cast<ptrdiff_t>(k + 3);
    _mm256_storeu_pd(longitude + k, wideLongitude(f, w, w.angle));
    _mm256_storeu_pd(longitude + left, reversed(wideLongitude(f, w, wideAtanForSignOf(mirror, w.angle))));
    _mm256_storeu_pd(colatitude + k, w.colatitude);
    _mm256_storeu_pd(colatitude + left, reversed(w.colatitude));
    _mm256_storeu_pd(sunlight + k, wideSunlight(f, w, w.across));
    _mm256_storeu_pd(sunlight + left, reversed(wideSunlight(f, w, mirror)));
  }
  return k - 1;
}
#undef WIDE
#endif

}  // namespace

void paintRowFromLatitude(const Picture& p, const LookLight& s, const View& view, double sRow, int64_t xFirst,
                          int64_t xLast, uint8_t* centre, std::vector<double>* scratch) {
  const RowFrame f = {1 / p.globeRadius, sRow, view.sinV, view.cosV, p.globeRotation,
                      std::sin(p.globeRotation), std::cos(p.globeRotation), p.sunA, p.sunB, p.sunC};
  const size_t n = static_cast<size_t>(xLast - xFirst + 1);
#ifdef __x86_64__
  static const bool wide = __builtin_cpu_supports("avx2");
#endif
  scratch->resize(3 * n);
  double* longitude = scratch->data();
  double* colatitude = longitude + n;
  double* sunlight = colatitude + n;
  // Pixels x and -x mirror each other about the centre column: pairs
  // from 1 out are worked out together, the rest one at a time.
  const auto direct = [&](int64_t from, int64_t to) {
    const size_t at = static_cast<size_t>(from - xFirst), count = to >= from ? static_cast<size_t>(to - from + 1) : 0;
    size_t k = 0;
#ifdef __x86_64__
    if (wide) k = placesWide(f, from, count, longitude + at, colatitude + at, sunlight + at);
#endif
    for (; k < count; ++k)
      placeOf(f, from + static_cast<int64_t>(k), longitude + at + k, colatitude + at + k, sunlight + at + k);
  };
  int64_t paired = 0;
#ifdef __x86_64__
  if (wide && xFirst < 0 && xLast > 0)
    paired = static_cast<int64_t>(placesMirrored(f, static_cast<size_t>(std::min(-xFirst, xLast)), longitude - xFirst,
                                                 colatitude - xFirst, sunlight - xFirst));
#endif
  if (paired == 0) {
    direct(xFirst, xLast);
  } else {
    direct(xFirst, -paired - 1);
    direct(0, 0);
    direct(paired + 1, xLast);
  }
  shadeRow(s, sunlight, longitude, colatitude, 0, n, centre + xFirst * 3);
}
