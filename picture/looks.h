// The looks a user may choose beyond the classic picture, each off by
// default: city lights on the night side, a twilight band, smooth maps and
// limb, another day map, the true Sun. With all of them off the picture is
// the classic one, byte for byte.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Looks {
  bool cityLights = false;
  std::string nightMap;  // empty: kDefaultNightMap
  std::string dayMap;    // empty: mundo.pcx
  int twilight = 0;      // degrees of Sun below the horizon over which the light fades to the night's; 0: off
  int nightLight = 10;   // the night's light with city lights or twilight on, in percent of daylight
  bool smooth = false;   // maps sampled bilinear, the limb antialiased
  bool trueSun = false;  // the Sun's real declination and the equation of time, to the second

  bool operator==(const Looks&) const = default;
};

/// Debian's xplanet-images: NASA's Earth at night, 2048 x 1024.
constexpr char kDefaultNightMap[] = "/usr/share/xplanet/images/night.jpg";

/// The looks the next picture is drawn with.
extern Looks looks;

/// Puts `wanted` in force, reading the maps it names when they are not the
/// ones held (another name, or the file changed since), or not at the
/// screen's need: a named map is brought down, as it is read, to what a
/// globe `mostWidth` pixels round (pi times the largest globe's diameter)
/// can show (0: every pixel kept), and read again when that changes what
/// it would keep. A map that cannot be read is one line in *problems, and
/// the picture goes on without it: mundo.pcx by day, no lights by night.
void setLooks(const Looks& wanted, std::vector<std::string>* problems, uint32_t mostWidth = 0);
/// Why the maps named now could not be read, one line a map; empty when
/// they were (or none is named).
std::vector<std::string> mapProblems();
