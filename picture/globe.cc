#include "picture/globe.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/thread.h"
#include "picture/earthmap.h"
#include "picture/canvas.h"
#include "picture/sun_position.h"

int64_t globeDiameter = 0;
double globeRadius = 0;
int32_t globeCentreColumn = 0;
double globeRotation = 0;
double sunA = 0, sunB = 0, sunC = 0;
unsigned globeThreads = 0;
bool trueSun = false;

void computeSunGeometryAt(const DATETIME& now) {
  globeDiameter = static_cast<int64_t>(pictureHeight) - 2 * static_cast<int64_t>(pictureMargin);
  globeRadius = static_cast<double>(globeDiameter / 2);
  globeCentreColumn = pictureWidth / 2;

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

  int64_t h = static_cast<int64_t>(now.hours) + settings.gmtOffset;
  if (h < 0) h += 24;
  if (h > 24) h -= 24;
  double tau = (6.2832 * static_cast<double>(60 * h + now.minutes)) / 1440.0;
  if (trueSun) {
    // The real declination, and the hour angle of the apparent Sun, to the
    // second.
    const SunPosition sun = sunPositionAt(now);
    delta = sun.declination;
    tau = 2 * M_PI * (60.0 * h + now.minutes + (now.seconds + now.hundredths / 100.0) / 60 + sun.equationOfTime) / 1440;
  }

  const double a = (settings.angleDegrees * 6.2832) / 360;
  double rotation = (settings.modeFlags & staticSun) ? (tau - 1.5708) + a : a + 1.5708;
  if (rotation < 0) rotation += 6.2832;
  if (rotation >= 6.2832) rotation -= 6.2832;
  // Only out-of-range settings get here: keep the map column inside the map.
  if (rotation < 0 || rotation >= 6.2832) {
    rotation = std::fmod(rotation, 6.2832);
    if (rotation < 0) rotation += 6.2832;
    if (rotation >= 6.2832) rotation = 0;
  }
  globeRotation = rotation;

  sunA = std::sin(delta);
  sunB = std::cos(delta) * std::cos(tau);
  sunC = std::cos(delta) * std::sin(tau);
}

namespace {

struct GlobeRow {
  int64_t w;           // half-width in pixels
  double sinTheta, cosTheta;
  const uint8_t* mapRow;
  uint8_t* frameRow;   // the pixel of the centre column
};

// What every pixel at offset x of a row with half-width w shares: phi and
// its sine and cosine, and the sampled map column. Rows with the same w
// (north/south pairs, long runs near the equator) reuse one table.
struct ColumnTable {
  std::vector<double> sinPhi, cosPhi;
  std::vector<uint32_t> mapColumn;

  void build(int64_t w, int64_t xFirst, int64_t xLast) {
    const size_t n = static_cast<size_t>(xLast - xFirst + 1);
    sinPhi.resize(n);
    cosPhi.resize(n);
    mapColumn.resize(n);
    const double width = static_cast<double>(w);
    const double columns = static_cast<double>(mapWidth - 1);
    for (size_t k = 0; k < n; ++k) {
      const double x = static_cast<double>(xFirst + static_cast<int64_t>(k));
      double phi = std::acos(x / width) + globeRotation;
      while (phi >= 6.2832) phi -= 6.2832;
      sinPhi[k] = std::sin(phi);
      cosPhi[k] = std::cos(phi);
      uint32_t mc = static_cast<uint32_t>(phi * columns / 6.2832);
      mapColumn[k] = std::min(mc, mapWidth - 2) + 1;
    }
  }
};

// min(a, b) as `a < b ? a : b` and max(a, b) as `a > b ? a : b`, exactly
// what the SSE2 instructions do, so both paths give the same bits.
#ifdef __SSE2__
inline double minOf(double a, double b) { return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a), _mm_set_sd(b))); }
inline double maxOf(double a, double b) { return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b))); }
#else
inline double minOf(double a, double b) { return a < b ? a : b; }
inline double maxOf(double a, double b) { return a > b ? a : b; }
#endif

// trunc(v) as a byte, clamped to 0..255 (only out-of-range settings need it).
inline uint8_t toByte(double v) { return static_cast<uint8_t>(static_cast<int>(minOf(maxOf(v, 0), 255))); }

// The light of every pixel of a row first, then the colours: the same
// operations in the same order as pixel by pixel, two at a time with SSE2.
//   c = (sin theta sin phi) Cs + cos theta As + (sin theta cos phi) Bs
//   L = min(c + ambient, 1) * direct, at least ambient
void paintRow(const GlobeRow& row, const ColumnTable& t, int64_t xFirst, std::vector<double>& light) {
  const size_t n = t.sinPhi.size();
  light.resize(n);
  const double sinT = row.sinTheta;
  const double cosTA = row.cosTheta * sunA;
  const double ambient = ambientFactor, direct = lightFactor;
  const double cs = sunC, bs = sunB;
  const double* sinPhi = t.sinPhi.data();
  const double* cosPhi = t.cosPhi.data();
  double* l = light.data();
  size_t k = 0;
#ifdef __SSE2__
  const __m128d vSinT = _mm_set1_pd(sinT), vCs = _mm_set1_pd(cs), vBs = _mm_set1_pd(bs);
  const __m128d vCosTA = _mm_set1_pd(cosTA), vAmbient = _mm_set1_pd(ambient);
  const __m128d vDirect = _mm_set1_pd(direct), vOne = _mm_set1_pd(1.0);
  for (; k + 2 <= n; k += 2) {
    __m128d c = _mm_mul_pd(_mm_mul_pd(vSinT, _mm_loadu_pd(sinPhi + k)), vCs);
    c = _mm_add_pd(c, vCosTA);
    c = _mm_add_pd(c, _mm_mul_pd(_mm_mul_pd(vSinT, _mm_loadu_pd(cosPhi + k)), vBs));
    __m128d v = _mm_add_pd(c, vAmbient);
    v = _mm_min_pd(vOne, v);      // v > 1 ? 1 : v
    v = _mm_mul_pd(v, vDirect);
    v = _mm_max_pd(vAmbient, v);  // v < ambient ? ambient : v
    _mm_storeu_pd(l + k, v);
  }
#endif
  for (; k < n; ++k) {
    const double c = (sinT * sinPhi[k]) * cs + cosTA + (sinT * cosPhi[k]) * bs;
    double v = c + ambient;
    v = v > 1 ? 1 : v;
    v = v * direct;
    l[k] = v < ambient ? ambient : v;
  }
  uint8_t* out = row.frameRow + xFirst * 3;
  const uint32_t* column = t.mapColumn.data();
  if (mapIsTrueColour) {
    for (size_t k = 0; k < n; ++k, out += 3) {
      const uint8_t* rgb = row.mapRow + 3 * static_cast<size_t>(column[k]);
      out[0] = toByte(l[k] * rgb[2]);
      out[1] = toByte(l[k] * rgb[1]);
      out[2] = toByte(l[k] * rgb[0]);
    }
  } else {
    for (size_t k = 0; k < n; ++k, out += 3) {
      const uint8_t* rgb = earthPalette[row.mapRow[column[k]]];
      out[0] = toByte(l[k] * rgb[2]);
      out[1] = toByte(l[k] * rgb[1]);
      out[2] = toByte(l[k] * rgb[0]);
    }
  }
}

}  // namespace

void drawGlobe() {
  const int64_t d = globeDiameter;
  const double r = globeRadius;
  if (d < 2 || r <= 0) return;
  const int64_t margin = pictureMargin;
  const int64_t cx = globeCentreColumn;
  // Only rows inside the frame are painted.
  const int64_t iFirst = std::max<int64_t>(0, -margin);
  const int64_t iLast = std::min<int64_t>(d - 1, pictureHeight - 1 - margin);
  const size_t planes = mapIsTrueColour ? 3 : 1;
  const double mapRows = static_cast<double>(mapHeight - 1);

  std::vector<GlobeRow> rows;
  for (int64_t i = iFirst; i <= iLast; ++i) {
    const double theta = std::acos((r - static_cast<double>(i)) / r);
    const double sinT = std::sin(theta);
    const int64_t w = static_cast<int64_t>(r * sinT);
    if (w == 0) continue;
    uint32_t mr = std::min(static_cast<uint32_t>(theta * mapRows / 3.1416), mapHeight - 2);
    rows.push_back({w, sinT, std::cos(theta),
                    earthMap + static_cast<size_t>(mr) * mapWidth * planes,
                    frameBuffer + ((margin + i) * pictureWidth + cx) * 3});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const GlobeRow& a, const GlobeRow& b) { return a.w < b.w; });
  std::vector<std::pair<size_t, size_t>> groups;  // [first, last) of equal w
  for (size_t a = 0; a < rows.size();) {
    size_t b = a;
    while (b < rows.size() && rows[b].w == rows[a].w) ++b;
    groups.emplace_back(a, b);
    a = b;
  }

  // The widest groups first, handed out to the workers one at a time.
  std::atomic<size_t> nextGroup{0};
  auto work = [&] {
    ColumnTable table;
    std::vector<double> light;
    for (size_t g; (g = nextGroup.fetch_add(1)) < groups.size();) {
      const auto [a, b] = groups[groups.size() - 1 - g];
      const int64_t w = rows[a].w;
      const int64_t xFirst = std::max(-w, -cx);
      const int64_t xLast = std::min(w, pictureWidth - 1 - cx);
      if (xFirst <= xLast) table.build(w, xFirst, xLast);
      for (size_t k = a; k < b; ++k) {
        if (quitRequested) return;
        if (xFirst <= xLast) paintRow(rows[k], table, xFirst, light);
      }
    }
  };
  const unsigned cores =
      globeThreads ? globeThreads : std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));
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
}
