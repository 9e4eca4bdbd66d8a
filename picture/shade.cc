#include "picture/shade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

LookLight::LookLight(const Picture& p)
    : ambient(p.ambientFactor),
      direct(p.lightFactor),
      band(p.looks.twilight > 0 ? std::sin(p.looks.twilight * M_PI / 180) : 0),
      nightLevel(p.withCityLights() || band > 0 ? std::min(ambient, p.looks.nightLight / 100.0) : ambient),
      level(p.looks.smooth ? 1.0 / 65536 : 1),  // of a colour sampled
      lights(p.withCityLights()),
      clouds(p.withClouds()),
      smooth(p.looks.smooth),
      maps{p.dayMap, p.nightMap, p.cloudMap} {}

namespace {

// A map's colour at a longitude (in turns, as the columns count it) and
// colatitude (in half turns), red, green, blue: the pixel the classic
// picture takes, or smooth, bilinear between the four nearest.
struct Colour {
  double red, green, blue;
};

inline const uint8_t* mapPixel(const EarthMap& m, size_t at) {
  return m.trueColour ? m.pixels + 3 * at : m.palette[m.pixels[at]];
}

inline Colour nearestColour(const EarthMap& m, double longitude, double colatitude) {
  const uint32_t column = std::min(static_cast<uint32_t>(longitude * (m.width - 1)), m.width - 2) + 1;
  const uint32_t row = std::min(static_cast<uint32_t>(colatitude * (m.height - 1)), m.height - 2);
  const uint8_t* p = mapPixel(m, static_cast<size_t>(row) * m.width + column);
  return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

// Smooth sampling along one globe row: the map's two rows about its
// colatitude and the second one's share, then at each longitude two
// columns and the second one's share, in 256ths. The centre of the pixel
// the classic picture takes is at a whole position; columns wrap around
// the globe, rows stop at the poles. A colour comes in 65536ths of a level.
struct SmoothRow {
  const EarthMap* m = nullptr;
  size_t row0 = 0, row1 = 0;  // the rows' first pixels
  uint32_t down = 0;          // row1's share
  double across = 0;          // 256ths of a column a turn

  SmoothRow() = default;
  SmoothRow(const EarthMap& map, double colatitude) : m(&map), across((map.width - 1) * 256.0) {
    const double y = colatitude * (map.height - 1) - 0.5;
    const double y0 = static_cast<double>(static_cast<int64_t>(y + 1) - 1);  // floor: y > -1, no library call
    const int64_t last = map.height - 1;
    row0 = static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(y0), 0, last)) * map.width;
    row1 = static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(y0) + 1, 0, last)) * map.width;
    down = static_cast<uint32_t>((y - y0) * 256 + 0.5);
  }

  [[gnu::always_inline]] Colour at(double longitude) const {  // longitude in 0..1
    const uint32_t u = static_cast<uint32_t>(longitude * across + 128.5);
    size_t c0 = u >> 8;
    c0 = c0 < m->width ? c0 : c0 - m->width;
    const size_t c1 = c0 + 1 < m->width ? c0 + 1 : 0;
    const uint32_t right = u & 255, left = 256 - right, up = 256 - down;
    const uint8_t *a = mapPixel(*m, row0 + c0), *b = mapPixel(*m, row0 + c1);
    const uint8_t *c = mapPixel(*m, row1 + c0), *d = mapPixel(*m, row1 + c1);
    uint32_t v[3];
    for (int k = 0; k < 3; ++k) v[k] = (a[k] * left + b[k] * right) * up + (c[k] * left + d[k] * right) * down;
    return {static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])};
  }
};

inline double smoothStep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// One pixel with the looks, from its sunlight c and its maps' colours,
// sample(kDay...).
template <typename Sample>
[[gnu::always_inline]] inline void shade(const LookLight& s, double c, Sample sample, uint8_t* out) {
  double light, night;
  if (c >= 0) {
    light = std::max(s.ambient, std::min(c + s.ambient, 1.0) * s.direct);
    night = 0;
  } else {
    const double dusk = s.band > 0 ? smoothStep((c + s.band) / s.band) : 0;  // 1 at the horizon, 0 T degrees below
    light = s.nightLevel + (s.ambient - s.nightLevel) * dusk;
    night = 1 - dusk;
  }
  Colour day = sample(kDay);
  // Clouds: white over the ground by their brightness, lit as the ground
  // is; city lights show through thin cloud only.
  double cover = 0;
  if (s.clouds) {
    const Colour c = sample(kClouds);
    cover = (c.red + c.green + c.blue) * s.level / (3 * 255);
    const double white = 255 / s.level;  // in the samples' units
    day = {day.red + (white - day.red) * cover, day.green + (white - day.green) * cover,
           day.blue + (white - day.blue) * cover};
  }
  light *= s.level;
  night *= s.level * (1 - cover);
  day = {day.red * light, day.green * light, day.blue * light};
  if (s.lights && night > 0) {
    const Colour city = sample(kNight);
    day = {day.red + city.red * night, day.green + city.green * night, day.blue + city.blue * night};
  }
  out[0] = toByte(day.blue);
  out[1] = toByte(day.green);
  out[2] = toByte(day.red);
}

}  // namespace

void shadeRowOneByOne(const LookLight& s, const double* c, const double* longitude, const double* colatitude,
                      double rowColatitude, size_t from, size_t n, uint8_t* out) {
  SmoothRow rows[3];
  if (s.smooth && !colatitude)
    for (int m = kDay; m <= kClouds; ++m)
      if (s.maps[m] && s.maps[m]->pixels) rows[m] = SmoothRow(*s.maps[m], rowColatitude);
  for (size_t k = from; k < n; ++k) {
    const double at = colatitude ? colatitude[k] : rowColatitude;
    shade(s, c[k], [&](int m) {
      if (!s.smooth) return nearestColour(*s.maps[m], longitude[k], at);
      return colatitude ? SmoothRow(*s.maps[m], at).at(longitude[k]) : rows[m].at(longitude[k]);
    }, out + 3 * k);
  }
}

namespace {

#ifdef __x86_64__
#define WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

// Four pixels' smooth sampling: each one's two map rows (pixel indexes of
// their first pixels) and the second one's share, as SmoothRow has them;
// the shares of both rows spread as wideSample takes them.
struct WideRows {
  __m128i row0, row1, up, down;
  __m256i ups, downs;
};

// Four pixels' columns in a map of a width: each one's first column, where
// that is the last (the second is then the row's first), and both
// columns' shares in 16-bit words, spread as the rows' are.
struct WideColumns {
  __m128i c0, wrap, across;  // `across`: a pixel's lane, as across16 has them
  __m256i across16;
};

// Per half of a register: pixel p's lane, then p + 1's, twice.
WIDE __m256i spreadForPairs(__m128i v) {
  return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(v), _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3));
}

// A map row's first pixel, the row clamped to the map.
WIDE __m128i wideRowStart(const EarthMap& m, __m128i row) {
  const __m128i last = _mm_set1_epi32(static_cast<int>(m.height - 1));
  return _mm_mullo_epi32(_mm_min_epi32(_mm_max_epi32(row, _mm_setzero_si128()), last),
                         _mm_set1_epi32(static_cast<int>(m.width)));
}

WIDE WideRows wideRows(const EarthMap& m, __m256d colatitude) {
  const __m256d y = _mm256_sub_pd(_mm256_mul_pd(colatitude, _mm256_set1_pd(m.height - 1)), _mm256_set1_pd(0.5));
  const __m128i y0 = _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(y, _mm256_set1_pd(1))), _mm_set1_epi32(1));
  const __m256d share = _mm256_sub_pd(y, _mm256_cvtepi32_pd(y0));
  const __m128i down = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(share, _mm256_set1_pd(256)), _mm256_set1_pd(0.5)));
  const __m128i up = _mm_sub_epi32(_mm_set1_epi32(256), down);
  return {wideRowStart(m, y0), wideRowStart(m, _mm_add_epi32(y0, _mm_set1_epi32(1))), up, down,
          spreadForPairs(up), spreadForPairs(down)};
}

WIDE WideColumns wideColumns(const EarthMap& m, __m256d longitude) {
  const __m256d across = _mm256_set1_pd((m.width - 1) * 256.0);
  const __m128i u = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(longitude, across), _mm256_set1_pd(128.5)));
  const __m128i width = _mm_set1_epi32(static_cast<int>(m.width));
  __m128i c0 = _mm_srli_epi32(u, 8);
  c0 = _mm_blendv_epi8(_mm_sub_epi32(c0, width), c0, _mm_cmpgt_epi32(width, c0));
  const __m128i right = _mm_and_si128(u, _mm_set1_epi32(255));
  const __m128i left = _mm_sub_epi32(_mm_set1_epi32(256), right);
  const __m128i shares = _mm_or_si128(left, _mm_slli_epi32(right, 16));
  return {c0, _mm_cmpeq_epi32(c0, _mm_sub_epi32(width, _mm_set1_epi32(1))), shares, spreadForPairs(shares)};
}

// Four pixels' texels at columns c0 and c0 + 1 of a row: eight bytes each,
// the first's red, green, blue, then the second's (the map's memory has
// room past its last pixel). Where c0 is the last column (`wrap`), the
// second is the row's first.
WIDE __m256i widePairs(const EarthMap& m, __m128i row, __m128i c0, __m128i wrap) {
  const __m128i at = _mm_add_epi32(row, c0);
  // Four loads, not a gather: on the processors measured, a gather costs more.
  alignas(16) uint32_t offset[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(offset), _mm_add_epi32(at, _mm_slli_epi32(at, 1)));
  uint64_t word[4];
  for (int k = 0; k < 4; ++k) memcpy(&word[k], m.pixels + offset[k], 8);
  __m256i pairs = _mm256_setr_epi64x(static_cast<long long>(word[0]), static_cast<long long>(word[1]),
                                     static_cast<long long>(word[2]), static_cast<long long>(word[3]));
  if (_mm_movemask_epi8(wrap)) {
    const __m128i first = _mm_add_epi32(row, _mm_slli_epi32(row, 1));
    const __m256i texel = _mm256_slli_epi64(
        _mm256_cvtepu32_epi64(_mm_i32gather_epi32(reinterpret_cast<const int*>(m.pixels), first, 1)), 24);
    const __m256i second = _mm256_set1_epi64x(0xFFFFFF000000);
    pairs = _mm256_blendv_epi8(pairs, _mm256_or_si256(_mm256_andnot_si256(second, pairs), _mm256_and_si256(texel, second)),
                               _mm256_cvtepi32_epi64(wrap));
  }
  return pairs;
}

// Four pixels' colours of a colour map, bilinear, in 65536ths of a level:
// red, green, blue. Each half of a register holds two pixels; the sums of
// products come from pairs of 16-bit words (texel, weight).
WIDE void wideSample(const EarthMap& m, const WideRows& r, const WideColumns& c, __m256d colour[3]) {
  // Words: red of p (first, second texel), red of p + 1, green of p, green of p + 1; then blue alike.
  const __m256i redGreen = _mm256_setr_epi8(0, -1, 3, -1, 8, -1, 11, -1, 1, -1, 4, -1, 9, -1, 12, -1,
                                            0, -1, 3, -1, 8, -1, 11, -1, 1, -1, 4, -1, 9, -1, 12, -1);
  const __m256i blue = _mm256_setr_epi8(2, -1, 5, -1, 10, -1, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        2, -1, 5, -1, 10, -1, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i top = widePairs(m, r.row0, c.c0, c.wrap), bottom = widePairs(m, r.row1, c.c0, c.wrap);
  const __m256i rg = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(top, redGreen), c.across16), r.ups),
      _mm256_mullo_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(bottom, redGreen), c.across16), r.downs));
  const __m256i b = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(top, blue), c.across16), r.ups),
      _mm256_mullo_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(bottom, blue), c.across16), r.downs));
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  const __m256i ordered = _mm256_permutevar8x32_epi32(rg, order);
  colour[0] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(ordered));
  colour[1] = _mm256_cvtepi32_pd(_mm256_extracti128_si256(ordered, 1));
  colour[2] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(b, order)));
}

// Four pixels' texels at columns c0 and c0 + 1 of a grey map's row, as
// 16-bit words, each times its share and the pair summed.
WIDE __m128i wideGreyPairs(const EarthMap& m, __m128i row, const WideColumns& c) {
  alignas(16) uint32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi32(row, c.c0));
  uint16_t two[4];  // the first texel in the low byte (x86 is little-endian)
  for (int k = 0; k < 4; ++k) memcpy(&two[k], m.pixels + at[k], 2);
  if (_mm_movemask_epi8(c.wrap)) {
    alignas(16) uint32_t first[4], wrap[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(first), row);
    _mm_store_si128(reinterpret_cast<__m128i*>(wrap), c.wrap);
    for (int k = 0; k < 4; ++k)
      if (wrap[k]) two[k] = static_cast<uint16_t>(m.pixels[at[k]] | m.pixels[first[k]] << 8);
  }
  uint64_t packed;
  memcpy(&packed, two, 8);
  return _mm_madd_epi16(_mm_cvtepu8_epi16(_mm_cvtsi64_si128(static_cast<long long>(packed))), c.across);
}

// Four pixels' levels of a grey map, bilinear as wideSample's colours.
WIDE __m256d wideLevels(const EarthMap& m, const WideRows& r, const WideColumns& c) {
  return _mm256_cvtepi32_pd(_mm_add_epi32(_mm_mullo_epi32(wideGreyPairs(m, r.row0, c), r.up),
                                          _mm_mullo_epi32(wideGreyPairs(m, r.row1, c), r.down)));
}

// Smooth pixels four at a time, as shade() makes them one by one: both
// sides of the horizon worked out and the pixel's own taken. Returns how
// many it painted (a multiple of four).
[[gnu::target("avx2")]] size_t shadeWide(const LookLight& s, const double* c, const double* longitude,
                                         const double* colatitude, double rowColatitude, size_t n, uint8_t* out) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1), top = _mm256_set1_pd(255);
  const __m256d ambient = _mm256_set1_pd(s.ambient), direct = _mm256_set1_pd(s.direct);
  const __m256d band = _mm256_set1_pd(s.band), nightLevel = _mm256_set1_pd(s.nightLevel);
  const __m256d level = _mm256_set1_pd(s.level), white = _mm256_set1_pd(255 / s.level);
  const __m256d dimmer = _mm256_set1_pd(s.ambient - s.nightLevel), thirds = _mm256_set1_pd(3 * 255);
  const bool used[3] = {true, s.lights, s.clouds};
  // A map of the day map's size takes its rows at the same places.
  const auto sameSize = [&](int m) {
    return s.maps[m]->width == s.maps[kDay]->width && s.maps[m]->height == s.maps[kDay]->height;
  };
  const bool own[3] = {true, used[kNight] && !sameSize(kNight), used[kClouds] && !sameSize(kClouds)};
  // A map of the day map's width takes its columns at the same places.
  const auto sameWidth = [&](int m) { return s.maps[m]->width == s.maps[kDay]->width; };
  const bool ownColumns[3] = {true, used[kNight] && !sameWidth(kNight), used[kClouds] && !sameWidth(kClouds)};
  WideRows rows[3];
  if (!colatitude)
    for (int m = kDay; m <= kClouds; ++m)
      if (used[m]) rows[m] = wideRows(*s.maps[m], _mm256_set1_pd(rowColatitude));
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d cv = _mm256_loadu_pd(c + k), at = _mm256_loadu_pd(longitude + k);
    if (colatitude) {
      for (int m = kDay; m <= kClouds; ++m) {
        if (own[m]) rows[m] = wideRows(*s.maps[m], _mm256_loadu_pd(colatitude + k));
        else if (used[m]) rows[m] = rows[kDay];
      }
    }
    const __m256d up = _mm256_cmp_pd(cv, zero, _CMP_GE_OQ);
    const __m256d dayLight = _mm256_max_pd(_mm256_mul_pd(_mm256_min_pd(_mm256_add_pd(cv, ambient), one), direct), ambient);
    __m256d dusk = zero;
    if (s.band > 0) {
      const __m256d t = _mm256_min_pd(_mm256_max_pd(_mm256_div_pd(_mm256_add_pd(cv, band), band), zero), one);
      dusk = _mm256_mul_pd(_mm256_mul_pd(t, t), _mm256_sub_pd(_mm256_set1_pd(3), _mm256_add_pd(t, t)));
    }
    __m256d light = _mm256_blendv_pd(_mm256_add_pd(nightLevel, _mm256_mul_pd(dimmer, dusk)), dayLight, up);
    __m256d night = _mm256_blendv_pd(_mm256_sub_pd(one, dusk), zero, up);
    WideColumns columns[3];
    columns[kDay] = wideColumns(*s.maps[kDay], at);
    for (int m = kNight; m <= kClouds; ++m) columns[m] = ownColumns[m] ? wideColumns(*s.maps[m], at) : columns[kDay];
    __m256d day[3];
    wideSample(*s.maps[kDay], rows[kDay], columns[kDay], day);
    __m256d cover = zero;
    if (s.clouds) {
      __m256d sum;  // of red, green and blue, as one by one
      if (s.maps[kClouds]->grey) {
        sum = _mm256_mul_pd(wideLevels(*s.maps[kClouds], rows[kClouds], columns[kClouds]), _mm256_set1_pd(3));
      } else {
        __m256d cloud[3];
        wideSample(*s.maps[kClouds], rows[kClouds], columns[kClouds], cloud);
        sum = _mm256_add_pd(_mm256_add_pd(cloud[0], cloud[1]), cloud[2]);
      }
      cover = _mm256_div_pd(_mm256_mul_pd(sum, level), thirds);
      for (__m256d& v : day) v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_sub_pd(white, v), cover));
    }
    light = _mm256_mul_pd(light, level);
    night = _mm256_mul_pd(night, _mm256_mul_pd(level, _mm256_sub_pd(one, cover)));
    for (__m256d& v : day) v = _mm256_mul_pd(v, light);
    if (s.lights && _mm256_movemask_pd(_mm256_cmp_pd(night, zero, _CMP_GT_OQ))) {
      __m256d city[3];  // where night is 0 it adds 0
      wideSample(*s.maps[kNight], rows[kNight], columns[kNight], city);
      for (int m = 0; m < 3; ++m) day[m] = _mm256_add_pd(day[m], _mm256_mul_pd(city[m], night));
    }
    __m128i bytes[3];
    for (int m = 0; m < 3; ++m) bytes[m] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(day[m], zero), top));
    storeFourPixels(out + 3 * k, bytes[2], bytes[1], bytes[0]);
  }
  return k;
}
#undef WIDE
#endif

}  // namespace

void shadeRow(const LookLight& s, const double* c, const double* longitude, const double* colatitude,
              double rowColatitude, size_t n, uint8_t* out) {
  size_t done = 0;
#ifdef __x86_64__
  static const bool wide = __builtin_cpu_supports("avx2");
  const auto colour = [&](int m) { return s.maps[m]->trueColour; };
  if (wide && s.smooth && colour(kDay) && (!s.lights || colour(kNight)) &&
      (!s.clouds || colour(kClouds) || s.maps[kClouds]->grey))
    done = shadeWide(s, c, longitude, colatitude, rowColatitude, n, out);
#endif
  shadeRowOneByOne(s, c, longitude, colatitude, rowColatitude, done, n, out);
}
