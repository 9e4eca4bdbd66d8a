// One picture to draw, as a value: what it is drawn with (the settings, the
// looks, the maps), where (its pixels) and the moment's Sun and geometry.
// The picture code reads nothing else; the program fills one per picture.
#pragma once
#include <atomic>
#include <cstdint>

#include "picture/earthmap.h"
#include "picture/looks.h"
#include "picture/settings.h"

struct Picture {
  // What it is drawn with.
  Settings settings;
  Looks looks;
  const EarthMap* dayMap = nullptr;    // never empty when a globe is drawn
  const EarthMap* nightMap = nullptr;  // null or empty: no city lights
  const EarthMap* cloudMap = nullptr;  // null or empty: no clouds
  /// The screen the globe's diameter refers to (the first monitor's height).
  int32_t screenHeight = 0;
  /// Set when the program is asked to stop: drawing ends at the next row.
  const std::atomic<uint8_t>* quitRequested = nullptr;
  /// Threads that paint the globe; 0 means two (one on a single core).
  unsigned globeThreads = 0;

  // Where: pictureWidth x pictureHeight pixels of blue, green, red; row 0 is
  // the bottom row, rows pictureStride bytes apart (a monitor's picture may
  // be drawn in place inside a wider spanned one); the margin above and
  // below its globe.
  uint8_t* frameBuffer = nullptr;
  size_t pictureStride = 0;
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  int32_t pictureMargin = 0;
  /// Set while the pixels are known to be all zero (fresh from the
  /// system): a black background then needs no filling.
  bool frameIsZero = false;

  // The moment's light, geometry and Sun (computeSunGeometryAt sets them).
  double ambientFactor = 0;
  double lightFactor = 0;
  int64_t globeDiameter = 0;
  double globeRadius = 0;        // R: globeDiameter / 2, truncated
  int32_t globeCentreColumn = 0; // cx: pictureWidth / 2, truncated
  double globeRotation = 0;      // azimuth at the disc's right-hand edge, [0, 6.2832)
  double sunA = 0, sunB = 0, sunC = 0;  // sun vector (As, Bs, Cs)

  bool stopped() const { return quitRequested && *quitRequested; }
  bool withCityLights() const { return looks.cityLights && nightMap && nightMap->pixels; }
  bool withClouds() const { return cloudMap && cloudMap->pixels; }
};
