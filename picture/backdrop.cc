#include "picture/backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/view.h"
#include "platform/install.h"
#include "shared/citylist.h"

void fillBackground(const Picture& p) {
  const size_t rowBytes = static_cast<size_t>(p.pictureWidth) * 3;
  if (rowBytes == 0 || p.pictureHeight <= 0) return;
  const uint8_t pixel[3] = {p.settings.backgroundBlue, p.settings.backgroundGreen,
                            p.settings.backgroundRed};
  if (p.frameIsZero && !(pixel[0] | pixel[1] | pixel[2])) return;
  // The first row by doubling its painted part, the others copied from it;
  // the padding between rows is left alone (zero, as the file wants it).
  memcpy(p.frameBuffer, pixel, 3);
  for (size_t done = 3; done < rowBytes && !p.stopped();) {
    const size_t n = std::min(done, rowBytes - done);
    memcpy(p.frameBuffer + done, p.frameBuffer, n);
    done += n;
  }
  for (int32_t y = 1; y < p.pictureHeight && !p.stopped(); ++y)
    memcpy(p.frameBuffer + y * p.pictureStride, p.frameBuffer, rowBytes);
}

namespace {

uint32_t starState = 1;

// A square of side `size` from (column, row) up and to the right, in one
// grey or colour, clipped at the frame.
void paintSquare(const Picture& p, int64_t column, int64_t row, int64_t size, const uint8_t bgr[3]) {
  const int64_t c0 = std::max<int64_t>(column, 0);
  const int64_t c1 = std::min<int64_t>(column + size, p.pictureWidth);
  const int64_t r0 = std::max<int64_t>(row, 0);
  const int64_t r1 = std::min<int64_t>(row + size, p.pictureHeight);
  for (int64_t y = r0; y < r1; ++y)
    for (int64_t x = c0; x < c1; ++x) memcpy(p.frameBuffer + y * p.pictureStride + x * 3, bgr, 3);
}

void paintMarker(const Picture& p, int32_t x, int32_t y, const uint8_t bgr[3]) {
  int64_t column, row;
  if (markerPlace(p, x, y, &column, &row)) paintSquare(p, column, row, markerSize(p), bgr);
}

}  // namespace

bool markerPlace(const Picture& p, int32_t x, int32_t y, int64_t* column, int64_t* row) {
  const double phiC = ((2048 - static_cast<double>(x)) * 6.2832) / 2048;
  const double thetaC = (3.1416 * y) / 1023;
  double d = phiC - (p.globeRotation - 0.005);
  // Far-off values (an edited home city) first come near the range.
  if (std::fabs(d) > 1000) d = std::fmod(d, 6.2832);
  while (d < 0) d += 6.2832;
  while (d > 6.2832) d -= 6.2832;
  const double r = p.globeRadius;
  // The looks' larger markers are centred where the classic ones start.
  const int64_t back = p.looks.labels ? (markerSize(p) - p.settings.cityDiameter) / 2 : 0;
  if (p.looks.viewLatitude != 0) {
    // Seen from another latitude: where the view puts the place.
    double s, z;
    View(p.looks.viewLatitude).toScreen(std::cos(thetaC), std::sin(thetaC) * std::sin(d), &s, &z);
    if (!(z > 0)) return false;
    *row = p.pictureMargin + static_cast<int64_t>(r - r * s) + 2 - back;
    *column = static_cast<int64_t>(p.globeCentreColumn + r * std::cos(d) * std::sin(thetaC)) - back;
    return true;
  }
  if (!(d > 0 && d < 3.1415)) return false;
  const int64_t v = static_cast<int64_t>(r - r * std::cos(thetaC)) + 2;
  *column = static_cast<int64_t>(p.globeCentreColumn + r * std::cos(d) * std::sin(thetaC)) - back;
  *row = p.pictureMargin + v - back;
  return true;
}

int64_t markerSize(const Picture& p) {
  // With labels, markers that read as markers at any size: a 300th of the globe.
  return p.looks.labels ? std::max<int64_t>(p.settings.cityDiameter, p.globeDiameter / 300) : p.settings.cityDiameter;
}

void starSeed(uint32_t seed) { starState = seed; }

int starRandom() {
  starState = starState * 1103515245u + 12345u;
  return static_cast<int>(starState / 65536 % 32768);
}

void drawStars(const Picture& p) {
  if (p.settings.paintStars != 1) return;
  const uint8_t grey[3] = {p.settings.starIntensity, p.settings.starIntensity, p.settings.starIntensity};
  starSeed(1);
  for (int32_t i = 0; i < p.settings.starDensity && !(i % 1024 == 0 && p.stopped()); ++i) {
    const int64_t r1 = starRandom(), r2 = starRandom(), r3 = starRandom();
    const int64_t x = 1 + ((p.pictureWidth - 2) * r1) / 32768;
    const int64_t y = 1 + ((p.pictureHeight - 2) * r2) / 32768;
    const int64_t s = 1 + (10 * r3) / 32768;
    paintSquare(p, x, y, s > 7 ? 2 : 1, grey);
  }
}

bool drawCityMarkers(const Picture& p) {
  if (p.settings.cityDiameter == 0) return true;
  static const uint8_t cityColour[3] = {0, 0, 255};
  static const uint8_t homeColour[3] = {255, 255, 50};
  bool homeFound = false;
  {
    SharedFile file(dataFile(kCityListFile).c_str());
    if (!file.isOpen()) return false;
    CityListReader list(file.fd());
    int32_t x, y;
    // A list without its end mark ends at the end of the file; a stop ends
    // it at once.
    while (!p.stopped() && list.next(x) && x != kCityListEnd && list.next(y)) {
      if (x == p.settings.homeCityX && y == p.settings.homeCityY) homeFound = true;
      paintMarker(p, x, y, cityColour);
    }
  }
  // With labels the home city is marked where it is named, listed or not.
  if (homeFound || p.looks.labels) paintMarker(p, p.settings.homeCityX, p.settings.homeCityY, homeColour);
  return true;
}
