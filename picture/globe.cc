#include "picture/globe.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/thread.h"
#include "picture/atmosphere.h"
#include "picture/fast_angles.h"
#include "picture/latitude_view.h"
#include "picture/picture.h"
#include "picture/shade.h"
#include "picture/sun_position.h"
#include "picture/view.h"

void computeSunGeometryAt(Picture* picture, const DATETIME& now) {
  Picture& p = *picture;
  p.globeDiameter = static_cast<int64_t>(p.pictureHeight) - 2 * static_cast<int64_t>(p.pictureMargin);
  p.globeRadius = static_cast<double>(p.globeDiameter / 2);
  p.globeCentreColumn = p.pictureWidth / 2;

  // Sun tilt: a triangle wave over a year of twelve 31-day months.
  const int m = now.month, d = now.day;
  double delta;
  if (m >= 1 && m <= 6) {
    int n = 31 * m + d - 32;
    delta = -(0.41 * (n - 93)) / 93;
  } else {
    int n = 31 * (m - 6) + d - 32;
    delta = 0.41 * (n - 93) / 93;
  }

  int64_t h = static_cast<int64_t>(now.hours) + p.settings.gmtOffset;
  if (h < 0) h += 24;
  if (h > 24) h -= 24;
  double tau = (6.2832 * static_cast<double>(60 * h + now.minutes)) / 1440.0;
  if (p.looks.trueSun) {
    // The real declination, and the hour angle of the apparent Sun, to the
    // second.
    // This frame's polar axis points south (the wave above is negative in
    // June): a northern declination is a negative delta here.
    const SunPosition sun = sunPositionAt(now);
    delta = -sun.declination;
    tau = 2 * M_PI * (60.0 * h + now.minutes + (now.seconds + now.hundredths / 100.0) / 60 + sun.equationOfTime) / 1440;
  }

  const double a = (p.settings.angleDegrees * 6.2832) / 360;
  double rotation = (p.settings.modeFlags & staticSun) ? (tau - 1.5708) + a : a + 1.5708;
  if (rotation < 0) rotation += 6.2832;
  if (rotation >= 6.2832) rotation -= 6.2832;
  // Only out-of-range settings get here: keep the map column inside the map.
  if (rotation < 0 || rotation >= 6.2832) {
    rotation = std::fmod(rotation, 6.2832);
    if (rotation < 0) rotation += 6.2832;
    if (rotation >= 6.2832) rotation = 0;
  }
  p.globeRotation = rotation;

  p.sunA = std::sin(delta);
  p.sunB = std::cos(delta) * std::cos(tau);
  p.sunC = std::cos(delta) * std::sin(tau);
}

namespace {

struct GlobeRow {
  int64_t w;           // half-width in pixels
  double halfWidth;    // the same, not rounded down
  double sinTheta, cosTheta;
  double colatitude;   // theta in half turns, as the map rows count it
  const uint8_t* mapRow;
  uint8_t* frameRow;   // the pixel of the centre column
};

// A pixel's light varies with its sunlight c only between these (with a
// margin far above the rounding of c): below, it is the ambient light;
// above, full. False when it never rises above the ambient light.
constexpr double kSure = 1e-9;
bool lightVaries(const Picture& p, double* low, double* high) {
  const double ambient = p.ambientFactor, direct = p.lightFactor;
  if (!(direct > ambient)) return false;
  *low = ambient / direct - ambient - kSure;
  *high = 1 - ambient + kSure;
  return true;
}

// What every pixel at offset x of a row with half-width w shares: phi and
// its sine and cosine, and the sampled map column. Rows with the same w
// (north/south pairs, long runs near the equator) reuse one table.
struct ColumnTable {
  // What a table is for: the classic picture; the looks with the map's
  // nearest pixel (at the table's longitudes); smooth looks (each row
  // takes its own longitudes).
  enum Use { kClassic, kNearest, kSmooth };

  std::vector<double> sinPhi, cosPhi;
  std::vector<uint32_t> mapColumn;  // the classic picture's
  std::vector<double> longitude;    // phi in turns, for the map's nearest pixel
  std::vector<double> phi;
  std::vector<uint8_t> exact;

  // Phi's sine and cosine come from the angle's, x / w and its complement.
  // For the classic picture, settle(k) then takes the library's where a
  // pixel's bytes could depend on which (see paintRow).
  void build(const Picture& p, int64_t w, int64_t xFirst, int64_t xLast, Use use) {
    const size_t n = static_cast<size_t>(xLast - xFirst + 1);
    const bool classic = use == kClassic;
    sinPhi.resize(n);
    cosPhi.resize(n);
    mapColumn.resize(classic ? n : 0);
    phi.resize(classic ? n : 0);
    exact.assign(classic ? n : 0, 0);
    longitude.resize(use == kNearest ? n : 0);
    const double width = static_cast<double>(w);
    const double columns = static_cast<double>(p.dayMap->width - 1);
    // The rotation, and the rotation less the turn taken off a wrapped phi.
    const double sinR[2] = {std::sin(p.globeRotation), std::sin(p.globeRotation - 6.2832)};
    const double cosR[2] = {std::cos(p.globeRotation), std::cos(p.globeRotation - 6.2832)};
    for (size_t k = 0; k < n; ++k) {
      const double x = static_cast<double>(xFirst + static_cast<int64_t>(k));
      int turned = 0;
      if (use != kSmooth) {
        double angle = std::acos(x / width) + p.globeRotation;
        while (angle >= 6.2832) angle -= 6.2832, turned = 1;
        if (classic) {
          phi[k] = angle;
          const uint32_t mc = static_cast<uint32_t>(angle * columns / 6.2832);
          mapColumn[k] = std::min(mc, p.dayMap->width - 2) + 1;
        } else {
          longitude[k] = angle / 6.2832;
          turned = 0;  // the looks take the angle as it is
        }
      }
      const double t = x / width, across = std::sqrt(std::max(0.0, 1 - t * t));
      sinPhi[k] = across * cosR[turned] + t * sinR[turned];
      cosPhi[k] = t * cosR[turned] - across * sinR[turned];
    }
  }

  /// Column k's sine and cosine from the library, once; false if they were.
  bool settle(size_t k) {
    if (exact[k]) return false;
    sinPhi[k] = std::sin(phi[k]);
    cosPhi[k] = std::cos(phi[k]);
    exact[k] = 1;
    return true;
  }
};

// A pixel's light from an angle's own sine and cosine is within 1e-13 of
// the one from the library's, and each product light x channel within
// 1e-10 of its own (channels up to 255, direct light up to 2.6). Its bytes
// are the same unless a product is this near a whole number of levels
// (from 1 up: below, both give 0).
constexpr double kByteSure = 1e-9;

// One pixel blue-green-red from its light and map colour (red-green-blue).
inline void paintPixel(uint8_t* at, double light, const uint8_t* rgb) {
  for (int c = 0; c < 3; ++c) at[c] = toByte(light * rgb[2 - c]);
}

// Pixels blue-green-red from their light and map colour (red-green-blue):
// toByte(light * channel) each, two pixels at a time with SSE2 (the same
// products, clamps and truncations). A pixel `doubt` marks (its light from
// the angle's sine and cosine, null: none) with a product near a whole
// number of levels is painted again if settle(k) gives it its own light.
template <typename ColourOf, typename Settle>
void paintColours(uint8_t* out, const double* l, size_t n, ColourOf colourOf, const uint8_t* doubt, Settle settle) {
  const auto again = [&](size_t k, uint8_t* at) {
    if (settle(k)) paintPixel(at, l[k], colourOf(k));
  };
  size_t k = 0;
#ifdef __SSE2__
  const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(255);
  const __m128d sure = _mm_set1_pd(kByteSure), unsure = _mm_set1_pd(1 - kByteSure);
  bool check = false;  // whether one of the pair is in doubt
  const auto bytes = [&](__m128d light, int a, int b, int* near) {
    const __m128d v = _mm_mul_pd(light, _mm_cvtepi32_pd(_mm_set_epi32(0, 0, b, a)));
    const __m128i whole = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, zero), top));
    if (check) {
      const __m128d part = _mm_sub_pd(v, _mm_cvtepi32_pd(_mm_cvttpd_epi32(v)));
      *near = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(v, unsure),
                                         _mm_or_pd(_mm_cmplt_pd(part, sure), _mm_cmpgt_pd(part, unsure))));
    }
    return whole;
  };
  for (; k + 2 <= n; k += 2, out += 6) {
    const uint8_t* p = colourOf(k);
    const uint8_t* q = colourOf(k + 1);
    const __m128d l0 = _mm_set1_pd(l[k]), l1 = _mm_set1_pd(l[k + 1]), l01 = _mm_set_pd(l[k + 1], l[k]);
    check = doubt && (doubt[k] | doubt[k + 1]);
    int nearA = 0, nearB = 0, nearC = 0;  // lanes: first pixel's blue, green; its red, the second's blue; ...
    const __m128i first = _mm_unpacklo_epi64(bytes(l0, p[2], p[1], &nearA), bytes(l01, p[0], q[2], &nearB));
    const __m128i last = bytes(l1, q[1], q[0], &nearC);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(first, last), _mm_setzero_si128());
    const uint64_t six = static_cast<uint64_t>(_mm_cvtsi128_si64(packed));
    memcpy(out, &six, 6);
    if (nearA | nearB | nearC) {
      if ((nearA || (nearB & 1)) && doubt[k]) again(k, out);
      if (((nearB & 2) || nearC) && doubt[k + 1]) again(k + 1, out + 3);
    }
  }
#endif
  for (; k < n; ++k, out += 3) {
    const uint8_t* rgb = colourOf(k);
    bool near = false;
    for (int c = 2; c >= 0; --c) {
      const double v = l[k] * rgb[c];
      out[2 - c] = toByte(v);
      if (v < 1 - kByteSure || v >= 256) continue;  // 0 or 255 either way
      const double part = v - static_cast<double>(static_cast<int>(v));
      near |= part < kByteSure || part > 1 - kByteSure;
    }
    if (near && doubt && doubt[k]) again(k, out);
  }
}

#ifdef __x86_64__
// What paintRowWide needs of a row.
struct RowLight {
  double sinT, cosTA, cs, bs, ambient, direct, low, high;
  bool varies;
};

// paintRow's light and colours four pixels a step with AVX2, for a colour
// map: the same operations as two at a time. The pixels in doubt with a
// product near a whole level go to *again. Returns how many it painted.
[[gnu::target("avx2")]] size_t paintRowWide(const RowLight& f, const double* sinPhi, const double* cosPhi,
                                            const uint8_t* exact, const uint8_t* mapRow, const uint32_t* mapColumn,
                                            size_t n, double* l, uint8_t* out, std::vector<size_t>* again) {
  const __m256d sinT = _mm256_set1_pd(f.sinT), cs = _mm256_set1_pd(f.cs), bs = _mm256_set1_pd(f.bs);
  const __m256d cosTA = _mm256_set1_pd(f.cosTA), ambient = _mm256_set1_pd(f.ambient);
  const __m256d direct = _mm256_set1_pd(f.direct), one = _mm256_set1_pd(1.0);
  const __m256d low = _mm256_set1_pd(f.low), high = _mm256_set1_pd(f.high);
  const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255);
  const __m256d sure = _mm256_set1_pd(kByteSure), unsure = _mm256_set1_pd(1 - kByteSure);
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    __m256d c = _mm256_mul_pd(_mm256_mul_pd(sinT, _mm256_loadu_pd(sinPhi + k)), cs);
    c = _mm256_add_pd(c, cosTA);
    c = _mm256_add_pd(c, _mm256_mul_pd(_mm256_mul_pd(sinT, _mm256_loadu_pd(cosPhi + k)), bs));
    __m256d v = _mm256_add_pd(c, ambient);
    v = _mm256_min_pd(one, v);
    v = _mm256_mul_pd(v, direct);
    const __m256d light = _mm256_max_pd(ambient, v);
    _mm256_storeu_pd(l + k, light);
    const uint8_t* p[4];
    for (int j = 0; j < 4; ++j) p[j] = mapRow + 3 * static_cast<size_t>(mapColumn[k + j]);
    __m128i whole[3];
    __m256d near = zero;
    for (int m = 0; m < 3; ++m) {  // blue, green, red: the map's third, second and first
      const __m128i level = _mm_setr_epi32(p[0][2 - m], p[1][2 - m], p[2][2 - m], p[3][2 - m]);
      const __m256d product = _mm256_mul_pd(light, _mm256_cvtepi32_pd(level));
      whole[m] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(product, zero), top));
      const __m256d part = _mm256_sub_pd(product, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(product)));
      near = _mm256_or_pd(near, _mm256_and_pd(_mm256_cmp_pd(product, unsure, _CMP_GE_OQ),
                                              _mm256_or_pd(_mm256_cmp_pd(part, sure, _CMP_LT_OQ),
                                                           _mm256_cmp_pd(part, unsure, _CMP_GT_OQ))));
    }
    storeFourPixels(out + 3 * k, whole[0], whole[1], whole[2]);
    if (!f.varies) continue;
    const __m256d in = _mm256_and_pd(_mm256_cmp_pd(c, low, _CMP_GT_OQ), _mm256_cmp_pd(c, high, _CMP_LT_OQ));
    const int doubtful = _mm256_movemask_pd(_mm256_and_pd(in, near));
    for (int j = 0; j < 4; ++j)
      if ((doubtful >> j & 1) && !exact[k + j]) again->push_back(k + j);
  }
  return k;
}
#endif

// The light of every pixel of a row first, then the colours: the same
// operations in the same order as pixel by pixel, two at a time with SSE2.
//   c = (sin theta sin phi) Cs + cos theta As + (sin theta cos phi) Bs
//   L = min(c + ambient, 1) * direct, at least ambient
// A pixel whose c is where the light varies and whose column's sine and
// cosine are the angle's is in doubt: where its bytes could differ, its
// column is settled (the library's) and it takes its light again.
void paintRow(const Picture& p, const GlobeRow& row, ColumnTable& t, int64_t xFirst, std::vector<double>& light,
              std::vector<uint8_t>& doubt) {
  const size_t n = t.sinPhi.size();
  light.resize(n);
  doubt.assign(n, 0);
  const double sinT = row.sinTheta;
  const double cosTA = row.cosTheta * p.sunA;
  const double ambient = p.ambientFactor, direct = p.lightFactor;
  const double cs = p.sunC, bs = p.sunB;
  const double* sinPhi = t.sinPhi.data();
  const double* cosPhi = t.cosPhi.data();
  double* l = light.data();
  double low = 0, high = 0;
  const bool varies = lightVaries(p, &low, &high);
  const auto sunlight = [&](size_t k) { return (sinT * sinPhi[k]) * cs + cosTA + (sinT * cosPhi[k]) * bs; };
  const auto lightOf = [&](double c) {
    double v = c + ambient;
    v = v > 1 ? 1 : v;
    v = v * direct;
    return v < ambient ? ambient : v;
  };
  const auto settle = [&](size_t k) {
    if (!t.settle(k)) return false;
    l[k] = lightOf(sunlight(k));
    return true;
  };
  uint8_t* out = row.frameRow + xFirst * 3;
  const auto colourOf = [&](size_t k) { return row.mapRow + 3 * static_cast<size_t>(t.mapColumn[k]); };
  size_t from = 0;  // the first pixel two at a time paint
#ifdef __x86_64__
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide && p.dayMap->trueColour) {
    std::vector<size_t> again;
    const RowLight f = {sinT, cosTA, cs, bs, ambient, direct, low, high, varies};
    from = paintRowWide(f, sinPhi, cosPhi, t.exact.data(), row.mapRow, t.mapColumn.data(), n, l, out, &again);
    for (const size_t k : again)
      if (settle(k)) paintPixel(out + 3 * k, l[k], colourOf(k));
  }
#endif
  size_t k = from;
#ifdef __SSE2__
  const __m128d vSinT = _mm_set1_pd(sinT), vCs = _mm_set1_pd(cs), vBs = _mm_set1_pd(bs);
  const __m128d vCosTA = _mm_set1_pd(cosTA), vAmbient = _mm_set1_pd(ambient);
  const __m128d vDirect = _mm_set1_pd(direct), vOne = _mm_set1_pd(1.0);
  const __m128d vLow = _mm_set1_pd(low), vHigh = _mm_set1_pd(high);
  for (; k + 2 <= n; k += 2) {
    __m128d c = _mm_mul_pd(_mm_mul_pd(vSinT, _mm_loadu_pd(sinPhi + k)), vCs);
    c = _mm_add_pd(c, vCosTA);
    c = _mm_add_pd(c, _mm_mul_pd(_mm_mul_pd(vSinT, _mm_loadu_pd(cosPhi + k)), vBs));
    __m128d v = _mm_add_pd(c, vAmbient);
    v = _mm_min_pd(vOne, v);      // v > 1 ? 1 : v
    v = _mm_mul_pd(v, vDirect);
    v = _mm_max_pd(vAmbient, v);  // v < ambient ? ambient : v
    _mm_storeu_pd(l + k, v);
    if (!varies) continue;
    const int in = _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(c, vLow), _mm_cmplt_pd(c, vHigh)));
    doubt[k] = (in & 1) && !t.exact[k];
    doubt[k + 1] = (in & 2) && !t.exact[k + 1];
  }
#endif
  for (; k < n; ++k) {
    const double c = sunlight(k);
    l[k] = lightOf(c);
    doubt[k] = varies && c > low && c < high && !t.exact[k];
  }
  const uint8_t* unsure = varies ? doubt.data() + from : nullptr;
  const auto settleFrom = [&](size_t k) { return settle(from + k); };
  if (p.dayMap->trueColour)
    paintColours(out + 3 * from, l + from, n - from, [&](size_t k) { return colourOf(from + k); }, unsure, settleFrom);
  else
    paintColours(out, l, n, [&](size_t k) { return p.dayMap->palette[row.mapRow[t.mapColumn[k]]]; }, unsure, settle);
}

// A pixel's longitude in turns at x, `across` being 1 / the row's
// half-width.
inline double longitudeAt(double rotation, double across, double x) {
  double phi = fastAcos(x * across) + rotation;
  phi -= phi >= 6.2832 ? 6.2832 : 0;
  return phi * (1 / 6.2832);
}

#ifdef __x86_64__
[[gnu::target("avx2")]] size_t rowLongitudesWide(double rotation, double across, int64_t xFirst, size_t n,
                                                 double* out) {
  const __m256d turn = _mm256_set1_pd(6.2832), zero = _mm256_setzero_pd();
  __m256d x = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(xFirst)), _mm256_setr_pd(0, 1, 2, 3));
  size_t k = 0;
  for (; k + 4 <= n; k += 4, x = _mm256_add_pd(x, _mm256_set1_pd(4))) {
    __m256d phi = _mm256_add_pd(wideAcos(wideTimes(x, across)), _mm256_set1_pd(rotation));
    phi = _mm256_sub_pd(phi, wideIf(_mm256_cmp_pd(phi, turn, _CMP_GE_OQ), turn, zero));
    _mm256_storeu_pd(out + k, wideTimes(phi, 1 / 6.2832));
  }
  return k;
}
#endif

// Each pixel's own longitude (in turns) along a row of n from xFirst, its
// half-width not rounded down `halfWidth`; four a step with AVX2.
void rowLongitudes(double rotation, double halfWidth, int64_t xFirst, size_t n, double* out) {
  const double across = 1 / halfWidth;  // x / halfWidth as x times this
  size_t k = 0;
#ifdef __x86_64__
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) k = rowLongitudesWide(rotation, across, xFirst, n, out);
#endif
  for (; k < n; ++k) out[k] = longitudeAt(rotation, across, static_cast<double>(xFirst + static_cast<int64_t>(k)));
}

// A row with the looks, seen from the equator's plane: the row's map rows
// taken once; smooth, each pixel its own longitude, unless *longitudesFor
// says `longitudes` holds them for its half-width already (the row
// mirrored about the equator). `sunlight` is the caller's.
void paintRowWithLooks(const Picture& p, const LookLight& s, const GlobeRow& row, const ColumnTable& t,
                       int64_t xFirst, std::vector<double>& longitudes, double* longitudesFor,
                       std::vector<double>& sunlight) {
  const size_t n = t.sinPhi.size();
  if (s.smooth && *longitudesFor != row.halfWidth) {
    longitudes.resize(n);
    rowLongitudes(p.globeRotation, row.halfWidth, xFirst, n, longitudes.data());
    *longitudesFor = row.halfWidth;
  }
  const double sinT = row.sinTheta, cosTA = row.cosTheta * p.sunA;
  sunlight.resize(n);
  for (size_t k = 0; k < n; ++k) sunlight[k] = (sinT * t.sinPhi[k]) * p.sunC + cosTA + (sinT * t.cosPhi[k]) * p.sunB;
  shadeRow(s, sunlight.data(), s.smooth ? longitudes.data() : t.longitude.data(), nullptr, row.colatitude, n,
           row.frameRow + xFirst * 3);
}

// The limb antialiased: each pixel within half a pixel of the circle takes
// the share of it the disc covers. One just inside is blended with the
// background colour; one just outside takes the nearest globe pixel's colour
// over what is there (background, a star).
void smoothLimb(const Picture& p) {
  const double r = p.globeRadius;
  const int64_t d = p.globeDiameter, margin = p.pictureMargin, cx = p.globeCentreColumn;
  const auto halfWidth = [&](int64_t i) {
    return static_cast<int64_t>(r * std::sin(std::acos((r - static_cast<double>(i)) / r)));
  };
  const auto pixelAt = [&](int64_t i, int64_t x) -> uint8_t* {
    const int64_t row = margin + i, column = cx + x;
    if (row < 0 || row >= p.pictureHeight || column < 0 || column >= p.pictureWidth) return nullptr;
    return p.frameBuffer + row * p.pictureStride + column * 3;
  };
  const double background[3] = {static_cast<double>(p.settings.backgroundBlue),
                                static_cast<double>(p.settings.backgroundGreen),
                                static_cast<double>(p.settings.backgroundRed)};
  struct Blend {
    uint8_t* at;
    double colour[3];
  };
  std::vector<Blend> blends;  // applied once all are known: the edge pixels are read unblended
  for (int64_t i = 0; i <= d; ++i) {
    const double y = r - static_cast<double>(i);
    const double outer = (r + 0.5) * (r + 0.5) - y * y, inner = (r - 0.5) * (r - 0.5) - y * y;
    if (outer < 0) continue;
    const int64_t w = i > 0 && i < d ? halfWidth(i) : 0;  // the row's painted half-width
    // Outside the painted pixels the colour comes from the nearest painted
    // row (above or below the globe, the first or last one).
    const int64_t nearest = std::clamp<int64_t>(i, 1, d - 1);
    const int64_t edge = nearest == i ? w : halfWidth(nearest);
    const auto blend = [&](int64_t x) {
      const double cover = std::clamp(r + 0.5 - std::sqrt(static_cast<double>(x * x) + y * y), 0.0, 1.0);
      uint8_t* at = pixelAt(i, x);
      if (cover <= 0 || cover >= 1 || !at) return;
      Blend b{at, {}};
      if (w > 0 && std::abs(x) <= w) {
        for (int k = 0; k < 3; ++k) b.colour[k] = at[k] * cover + background[k] * (1 - cover);
      } else {
        const uint8_t* source = pixelAt(nearest, std::clamp(x, -edge, edge));
        if (!source || edge <= 0) return;
        for (int k = 0; k < 3; ++k) b.colour[k] = source[k] * cover + at[k] * (1 - cover);
      }
      blends.push_back(b);
    };
    // Only the pixels near the circle, on either side.
    const int64_t from = inner > 0 ? static_cast<int64_t>(std::sqrt(inner)) : 0;
    const int64_t to = static_cast<int64_t>(std::sqrt(outer)) + 1;
    for (int64_t x = -to; x <= -from; ++x) blend(x);
    for (int64_t x = from > 0 ? from : 1; x <= to; ++x) blend(x);
  }
  for (const Blend& b : blends)
    for (int k = 0; k < 3; ++k) b.at[k] = toByte(b.colour[k] + 0.5);
}

}  // namespace

void drawGlobe(const Picture& p) {
  const int64_t d = p.globeDiameter;
  const double r = p.globeRadius;
  if (d < 2 || r <= 0) return;
  const int64_t margin = p.pictureMargin;
  const int64_t cx = p.globeCentreColumn;
  // Only rows inside the frame are painted.
  const int64_t iFirst = std::max<int64_t>(0, -margin);
  const int64_t iLast = std::min<int64_t>(d - 1, p.pictureHeight - 1 - margin);
  const size_t planes = p.dayMap->trueColour ? 3 : 1;
  const double mapRows = static_cast<double>(p.dayMap->height - 1);
  const bool plain = !p.looks.smooth && p.looks.twilight <= 0 && !p.withCityLights() && !p.withClouds() &&
                     p.looks.viewLatitude == 0;
  const bool tilted = p.looks.viewLatitude != 0;
  const ColumnTable::Use use = plain ? ColumnTable::kClassic
                               : p.looks.smooth ? ColumnTable::kSmooth
                                                : ColumnTable::kNearest;
  const LookLight look(p);
  const View view(p.looks.viewLatitude);

  std::vector<GlobeRow> rows;
  for (int64_t i = iFirst; i <= iLast; ++i) {
    const double theta = std::acos((r - static_cast<double>(i)) / r);
    const double sinT = std::sin(theta);
    const int64_t w = static_cast<int64_t>(r * sinT);
    if (w == 0) continue;
    uint32_t mr = std::min(static_cast<uint32_t>(theta * mapRows / 3.1416), p.dayMap->height - 2);
    // The half-width not rounded down, the same for the rows mirrored about
    // the equator, which then share their longitudes.
    const double s = (r - static_cast<double>(i)) / r;
    rows.push_back({w, r * std::sqrt(1 - s * s), sinT, std::cos(theta), theta / 3.1416,
                    p.dayMap->pixels + static_cast<size_t>(mr) * p.dayMap->width * planes,
                    p.frameBuffer + (margin + i) * p.pictureStride + cx * 3});
  }
  // Rows of equal w share a column table; seen from another latitude no
  // row shares anything, and rows next to each other share the maps'
  // memory: eight at a time in their order.
  if (!tilted) {
    std::stable_sort(rows.begin(), rows.end(), [](const GlobeRow& a, const GlobeRow& b) {
      return a.w < b.w || (a.w == b.w && a.halfWidth < b.halfWidth);
    });
  }
  std::vector<std::pair<size_t, size_t>> groups;  // [first, last)
  for (size_t a = 0; a < rows.size();) {
    size_t b = a;
    while (b < rows.size() && (tilted ? b < a + 8 : rows[b].w == rows[a].w)) ++b;
    groups.emplace_back(a, b);
    a = b;
  }

  // The last groups (the widest, unless tilted) first, handed out to the
  // workers one at a time.
  std::atomic<size_t> nextGroup{0};
  auto work = [&] {
    ColumnTable table;
    std::vector<double> light, longitudes;
    std::vector<uint8_t> doubt;
    for (size_t g; (g = nextGroup.fetch_add(1)) < groups.size();) {
      const auto [a, b] = groups[groups.size() - 1 - g];
      const auto columns = [&](int64_t w) {
        return std::make_pair(std::max(-w, -cx), std::min(w, p.pictureWidth - 1 - cx));
      };
      const auto [xFirst, xLast] = columns(rows[a].w);
      if (xFirst <= xLast && !tilted) table.build(p, rows[a].w, xFirst, xLast, use);
      double longitudesFor = -1;  // the half-width `longitudes` were taken for
      for (size_t k = a; k < b; ++k) {
        if (p.stopped()) return;
        if (tilted) {
          const auto [from, to] = columns(rows[k].w);
          if (from <= to) paintRowFromLatitude(p, look, view, rows[k].cosTheta, from, to, rows[k].frameRow, &longitudes);
          continue;
        }
        if (xFirst > xLast) continue;
        if (plain) paintRow(p, rows[k], table, xFirst, light, doubt);
        else paintRowWithLooks(p, look, rows[k], table, xFirst, longitudes, &longitudesFor, light);
      }
    }
  };
  // Two painters by default: more of them cost more CPU than they save
  // time (a 4K picture from 47 N: eight took a sixth more CPU than two,
  // for 4 ms less).
  const unsigned cores =
      p.globeThreads ? p.globeThreads : std::max(1u, std::min(std::thread::hardware_concurrency(), 2u));
  // Helpers that cannot start leave their share to this thread.
  std::deque<Thread> helpers;
  for (unsigned k = 1; k < cores && rows.size() > 64; ++k) {
    if (!helpers.emplace_back().start(work)) {
      helpers.pop_back();
      break;
    }
  }
  work();
  helpers.clear();  // joins them
  if (p.looks.smooth && !p.stopped()) smoothLimb(p);
  if (p.looks.atmosphere && !p.stopped()) drawAtmosphere(p);
}
