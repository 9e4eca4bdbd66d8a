// atan2 and acos several times faster than the library's, within a small
// share of a map pixel, one at a time and (with AVX2) four at a time, the
// same operations in the same order so both give the same bits.
#pragma once
#include <algorithm>
#include <cmath>

#ifdef __x86_64__
#include <immintrin.h>
#endif

// atan2(y, x) within 2e-6 radians (a 1/500 of a pixel of the largest map
// held at 4K): an odd polynomial for the angle up to 45 degrees, and the
// octant's turn.
constexpr double kAtanTerms[] = {0.99997726, -0.33262347, 0.19354346, -0.11643287, 0.05265332, -0.01172120};
// acos(x) within 3e-8 radians: sqrt(1 - |x|) times a polynomial
// (Abramowitz and Stegun, 4.4.46).
constexpr double kAcosTerms[] = {1.5707963050, -0.2145988016, 0.0889789874, -0.0501743046,
                                 0.0308918810, -0.0170881256, 0.0066700901, -0.0012624911};

inline double fastAtan2(double y, double x) {
  const double* c = kAtanTerms;
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool steep = ay > ax;
  const double z = steep ? ax / ay : ax > 0 ? ay / ax : 0, z2 = z * z;
  double a = z * (c[0] + z2 * (c[1] + z2 * (c[2] + z2 * (c[3] + z2 * (c[4] + z2 * c[5])))));
  if (steep) a = M_PI / 2 - a;
  if (x < 0) a = M_PI - a;
  return y < 0 ? -a : a;
}

inline double fastAcos(double x) {
  const double* c = kAcosTerms;
  const double a = std::min(std::fabs(x), 1.0);
  const double v =
      std::sqrt(1 - a) * (c[0] + a * (c[1] + a * (c[2] + a * (c[3] + a * (c[4] + a * (c[5] + a * (c[6] + a * c[7])))))));
  return x < 0 ? M_PI - v : v;
}

#ifdef __x86_64__
#define FAST_WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

FAST_WIDE __m256d wideAbs(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
/// `then` where `yes` is set, else `otherwise`.
FAST_WIDE __m256d wideIf(__m256d yes, __m256d then, __m256d otherwise) { return _mm256_blendv_pd(otherwise, then, yes); }
FAST_WIDE __m256d wideTimes(__m256d a, double b) { return _mm256_mul_pd(a, _mm256_set1_pd(b)); }

// atan2 in three steps, so that x and -x share the first: the angle from
// |y| and |x|, then the turn for x's sign, then y's sign.
FAST_WIDE __m256d wideAtanUpToSign(__m256d y, __m256d x) {
  const __m256d zero = _mm256_setzero_pd(), ax = wideAbs(x), ay = wideAbs(y);
  const __m256d steep = _mm256_cmp_pd(ay, ax, _CMP_GT_OQ);
  const __m256d over = wideIf(steep, ay, ax);
  const __m256d z = wideIf(_mm256_cmp_pd(over, zero, _CMP_GT_OQ), _mm256_div_pd(wideIf(steep, ax, ay), over), zero);
  const __m256d z2 = _mm256_mul_pd(z, z);
  __m256d poly = _mm256_set1_pd(kAtanTerms[5]);
  for (int k = 4; k >= 0; --k) poly = _mm256_add_pd(_mm256_set1_pd(kAtanTerms[k]), _mm256_mul_pd(z2, poly));
  const __m256d a = _mm256_mul_pd(z, poly);
  return wideIf(steep, _mm256_sub_pd(_mm256_set1_pd(M_PI / 2), a), a);
}
FAST_WIDE __m256d wideAtanForSignOf(__m256d x, __m256d a) {
  return wideIf(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_sub_pd(_mm256_set1_pd(M_PI), a), a);
}
FAST_WIDE __m256d wideAtanSigned(__m256d y, __m256d a) {
  return wideIf(_mm256_cmp_pd(y, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_xor_pd(a, _mm256_set1_pd(-0.0)), a);
}

FAST_WIDE __m256d wideAcos(__m256d x) {
  const __m256d one = _mm256_set1_pd(1), a = _mm256_min_pd(wideAbs(x), one);
  __m256d poly = _mm256_set1_pd(kAcosTerms[7]);
  for (int k = 6; k >= 0; --k) poly = _mm256_add_pd(_mm256_set1_pd(kAcosTerms[k]), _mm256_mul_pd(a, poly));
  const __m256d v = _mm256_mul_pd(_mm256_sqrt_pd(_mm256_sub_pd(one, a)), poly);
  return wideIf(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_sub_pd(_mm256_set1_pd(M_PI), v), v);
}
#undef FAST_WIDE
#endif
