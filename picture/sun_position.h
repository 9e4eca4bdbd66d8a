// Where the Sun stands, by NOAA's solar position formulas (Jean Meeus's
// "Astronomical Algorithms" as NOAA's calculators use them): good to about
// 0.01 degree for the years 1900 to 2100.
#pragma once
#include "platform/system.h"

struct SunPosition {
  double declination;   // radians, north positive
  double equationOfTime;  // minutes: apparent solar time less mean solar time
};

/// The Sun at a moment of Universal Time.
SunPosition sunPositionAt(const DATETIME& utc);
