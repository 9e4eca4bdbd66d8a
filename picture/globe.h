// The shaded globe: an orthographic view of the Earth from the plane of the
// equator, north up, lit by the Sun for the clock's date and time.
#pragma once
#include <cstdint>

#include "platform/system.h"

// Per-image geometry, also used by the city markers.
extern int64_t globeDiameter;
extern double globeRadius;        // R: globeDiameter / 2, truncated
extern int32_t globeCentreColumn; // cx: pictureWidth / 2, truncated
extern double globeRotation;      // azimuth at the disc's right-hand edge, [0, 6.2832)
extern double sunA, sunB, sunC;   // sun vector (As, Bs, Cs)

/// Sets the geometry, the rotation and the sun vector for the settings and
/// the given date and time.
void computeSunGeometryAt(const DATETIME& now);

/// Threads that paint the globe; 0 means one per core.
extern unsigned globeThreads;

/// Paints the globe into frameBuffer, clipped to the frame, with the day
/// map and the looks in force. Stops painting rows once quitRequested is set.
void drawGlobe();
