#include "picture/backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/install.h"
#include "picture/globe.h"
#include "picture/canvas.h"
#include "shared/citylist.h"

void fillBackground() {
  const size_t rowBytes = static_cast<size_t>(pictureWidth) * 3;
  if (rowBytes == 0 || pictureHeight <= 0) return;
  const uint8_t pixel[3] = {settings.backgroundBlue, settings.backgroundGreen,
                            settings.backgroundRed};
  if (frameIsZero && !(pixel[0] | pixel[1] | pixel[2])) return;
  // The first row by doubling its painted part, the others copied from it;
  // the padding between rows is left alone (zero, as the file wants it).
  memcpy(frameBuffer, pixel, 3);
  for (size_t done = 3; done < rowBytes && !quitRequested;) {
    const size_t n = std::min(done, rowBytes - done);
    memcpy(frameBuffer + done, frameBuffer, n);
    done += n;
  }
  for (int32_t y = 1; y < pictureHeight && !quitRequested; ++y)
    memcpy(frameBuffer + y * pictureStride, frameBuffer, rowBytes);
}

namespace {

uint32_t starState = 1;

// A square of side `size` from (column, row) up and to the right, in one
// grey or colour, clipped at the frame.
void paintSquare(int64_t column, int64_t row, int64_t size, const uint8_t bgr[3]) {
  const int64_t c0 = std::max<int64_t>(column, 0);
  const int64_t c1 = std::min<int64_t>(column + size, pictureWidth);
  const int64_t r0 = std::max<int64_t>(row, 0);
  const int64_t r1 = std::min<int64_t>(row + size, pictureHeight);
  for (int64_t y = r0; y < r1; ++y)
    for (int64_t x = c0; x < c1; ++x) memcpy(frameBuffer + y * pictureStride + x * 3, bgr, 3);
}

void paintMarker(int32_t x, int32_t y, const uint8_t bgr[3]) {
  const double phiC = ((2048 - static_cast<double>(x)) * 6.2832) / 2048;
  const double thetaC = (3.1416 * y) / 1023;
  double d = phiC - (globeRotation - 0.005);
  // Far-off values (an edited home city) first come near the range.
  if (std::fabs(d) > 1000) d = std::fmod(d, 6.2832);
  while (d < 0) d += 6.2832;
  while (d > 6.2832) d -= 6.2832;
  if (!(d > 0 && d < 3.1415)) return;
  const double r = globeRadius;
  const int64_t v = static_cast<int64_t>(r - r * std::cos(thetaC)) + 2;
  const int64_t u = static_cast<int64_t>(globeCentreColumn + r * std::cos(d) * std::sin(thetaC));
  paintSquare(u, pictureMargin + v, settings.cityDiameter, bgr);
}

}  // namespace

void starSeed(uint32_t seed) { starState = seed; }

int starRandom() {
  starState = starState * 1103515245u + 12345u;
  return static_cast<int>(starState / 65536 % 32768);
}

void drawStars() {
  if (settings.paintStars != 1) return;
  const uint8_t grey[3] = {settings.starIntensity, settings.starIntensity, settings.starIntensity};
  starSeed(1);
  for (int32_t i = 0; i < settings.starDensity && !(i % 1024 == 0 && quitRequested); ++i) {
    const int64_t r1 = starRandom(), r2 = starRandom(), r3 = starRandom();
    const int64_t x = 1 + ((pictureWidth - 2) * r1) / 32768;
    const int64_t y = 1 + ((pictureHeight - 2) * r2) / 32768;
    const int64_t s = 1 + (10 * r3) / 32768;
    paintSquare(x, y, s > 7 ? 2 : 1, grey);
  }
}

void drawCityMarkers() {
  if (settings.cityDiameter == 0) return;
  static const uint8_t cityColour[3] = {0, 0, 255};
  static const uint8_t homeColour[3] = {255, 255, 50};
  bool homeFound = false;
  {
    SharedFile file(dataFile(kCityListFile).c_str());
    if (!file.isOpen()) fatalError("Error opening file USERS.NFO");
    CityListReader list(file.fd());
    int32_t x, y;
    // A list without its end mark ends at the end of the file; a stop ends
    // it at once.
    while (!quitRequested && list.next(x) && x != kCityListEnd && list.next(y)) {
      if (x == settings.homeCityX && y == settings.homeCityY) homeFound = true;
      paintMarker(x, y, cityColour);
    }
  }
  if (homeFound) paintMarker(settings.homeCityX, settings.homeCityY, homeColour);
}
