// The view from a latitude: the globe turned about the picture's horizontal
// axis so that the disc's centre is at that latitude, north still up.
// Points are on the unit sphere. On the screen: s from 1 (the south side)
// to -1 (the north side) as the globe's rows count, z toward the viewer.
// On the globe: cosTheta along the frame's polar axis (which points
// south), `toward` the part in the equator's plane that faces the viewer
// at 0 degrees. The part across (to the right) is the same on both.
#pragma once
#include <cmath>

struct View {
  double sinV = 0, cosV = 1;

  View() = default;
  explicit View(int degrees) : sinV(std::sin(degrees * M_PI / 180)), cosV(std::cos(degrees * M_PI / 180)) {}

  /// The globe's point seen at (s, z) of the screen.
  void toGlobe(double s, double z, double* cosTheta, double* toward) const {
    *cosTheta = s * cosV - z * sinV;
    *toward = s * sinV + z * cosV;
  }
  /// Where a globe's point is seen: visible when *z > 0.
  void toScreen(double cosTheta, double toward, double* s, double* z) const {
    *s = cosTheta * cosV + toward * sinV;
    *z = toward * cosV - cosTheta * sinV;
  }
};
