// Everything in an image that is not the shaded globe: the background fill,
// the star field and the city markers.
#pragma once
#include <cstdint>

#include "picture/picture.h"

/// Paints every pixel of the picture in the background colour.
void fillBackground(const Picture& picture);

/// The star generator: the C standard's example generator, next = next *
/// 1103515245 + 12345, giving (next / 65536) % 32768, so 0..32767.
void starSeed(uint32_t seed);
int starRandom();

/// Paints starDensity stars (1 pixel, or 2 x 2 for a third draw of 22,938 or
/// more) when paintStars is 1; the field is the same in every image.
void drawStars(const Picture& picture);

/// Where the city at (x, y) of users.nfo is marked: the lower left corner
/// of its marker; false when it is on the far side of the globe.
bool markerPlace(const Picture& picture, int32_t x, int32_t y, int64_t* column, int64_t* row);
/// The markers' side in pixels: cityDiameter, larger with labels in a large
/// picture.
int64_t markerSize(const Picture& picture);

/// Reads users.nfo and marks its cities on the visible half of the globe,
/// the home city last in its own colour; does nothing when cityDiameter is
/// 0. False when the list cannot be opened. Markers are clipped at the
/// picture.
bool drawCityMarkers(const Picture& picture);
