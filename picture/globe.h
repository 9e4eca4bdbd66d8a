// The shaded globe: an orthographic view of the Earth from the plane of the
// equator (or from the latitude the looks name), north up, lit by the Sun
// for the clock's date and time.
#pragma once
#include "picture/picture.h"
#include "platform/system.h"

/// Sets the picture's geometry, rotation and sun vector for its settings
/// and the given date and time.
void computeSunGeometryAt(Picture* picture, const DATETIME& now);

/// Paints the globe into the picture's pixels, clipped to them, with its
/// day map and looks. Stops painting rows once a stop is asked for.
void drawGlobe(const Picture& picture);
