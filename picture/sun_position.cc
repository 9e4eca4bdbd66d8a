/*
 * Computes the Sun's declination and the equation of time for a moment of Universal Time. The
 * calendar date becomes days from J2000, then Julian centuries; polynomials in those give the mean
 * longitude, the anomaly and the tilt of the Earth's axis, from which both results follow. No
 * state is kept between calls.
 */
#include "picture/sun_position.h"

#include <cmath>

namespace {

constexpr double kDegree = M_PI / 180;

// Days from 2000-01-01 12:00 UT (the J2000 epoch), by the Gregorian
// calendar.
double daysSinceJ2000(const DATETIME& t) {
  int year = t.year, month = t.month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the counted year's end.
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  // For 2000-01-01 the counted year is 1999: 2 - 19 + 4 = -13.
  const int century = year / 100, leapCorrection = 2 - century + century / 4;
  const double julianDay = std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + t.day +
                           leapCorrection - 1524.5 +
                           (t.hours + (t.minutes + (t.seconds + t.hundredths / 100.0) / 60) / 60) / 24;
  return julianDay - 2451545.0;
}

}  // namespace

SunPosition sunPositionAt(const DATETIME& utc) {
  const double c = daysSinceJ2000(utc) / 36525;  // Julian centuries
  const double meanLongitude = std::fmod(280.46646 + c * (36000.76983 + c * 0.0003032), 360) * kDegree;
  const double meanAnomaly = (357.52911 + c * (35999.05029 - 0.0001537 * c)) * kDegree;
  const double eccentricity = 0.016708634 - c * (0.000042037 + 0.0000001267 * c);
  // What the elliptical orbit adds to the mean longitude, in radians.
  const double centre = (std::sin(meanAnomaly) * (1.914602 - c * (0.004817 + 0.000014 * c)) +
                         std::sin(2 * meanAnomaly) * (0.019993 - 0.000101 * c) +
                         std::sin(3 * meanAnomaly) * 0.000289) *
                        kDegree;
  const double node = (125.04 - 1934.136 * c) * kDegree;
  const double apparentLongitude = meanLongitude + centre - (0.00569 + 0.00478 * std::sin(node)) * kDegree;
  const double meanObliquity =
      (23 + (26 + (21.448 - c * (46.815 + c * (0.00059 - c * 0.001813))) / 60) / 60) * kDegree;
  const double obliquity = meanObliquity + 0.00256 * std::cos(node) * kDegree;

  SunPosition sun;
  sun.declination = std::asin(std::sin(obliquity) * std::sin(apparentLongitude));
  const double y = std::tan(obliquity / 2) * std::tan(obliquity / 2);
  const double e = eccentricity, m = meanAnomaly, l = meanLongitude;
  // The bracket is in radians; at 4 minutes of time a degree, 4 / kDegree turns it into minutes.
  sun.equationOfTime = 4 / kDegree *
                       (y * std::sin(2 * l) - 2 * e * std::sin(m) + 4 * e * y * std::sin(m) * std::cos(2 * l) -
                        0.5 * y * y * std::sin(4 * l) - 1.25 * e * e * std::sin(2 * m));
  return sun;
}
