// The looks a user may choose beyond the classic picture, each off by
// default: city lights on the night side, a twilight band, smooth maps and
// limb, the atmosphere's rim, clouds, another day map, the true Sun, the
// view from a latitude, the home city's label, a picture for the lock
// screen. With all of them off the picture is the classic one, byte for
// byte.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture/earthmap.h"

struct Looks {
  bool cityLights = false;
  std::string nightMap;  // empty: kDefaultNightMap
  std::string dayMap;    // empty: mundo.pcx
  int twilight = 0;      // degrees of Sun below the horizon over which the light fades to the night's; 0: off
  int nightLight = 10;   // the night's light with city lights or twilight on, in percent of daylight
  bool smooth = false;   // maps sampled bilinear, the limb antialiased
  bool trueSun = false;  // the Sun's real declination and the equation of time, to the second
  bool atmosphere = false;  // a thin blue glow at the limb, brighter on the day side
  std::string cloudMap;     // a cloud map (white where cloudy), lit as the ground; empty: none
  int viewLatitude = 0;     // the latitude the globe is seen from, north positive; 0: the equator's plane
  bool labels = false;      // the home city named with its local time, and markers sized to the picture
  std::string lockPicture;  // where each refresh also writes the first monitor's picture as PNG; empty: nowhere

  bool operator==(const Looks&) const = default;
};

/// Debian's xplanet-images: NASA's Earth at night, 2048 x 1024.
constexpr char kDefaultNightMap[] = "/usr/share/xplanet/images/night.jpg";

/// One look, as heliorama.conf's reader, the panel's looks page and the
/// tests know it: its key, its label, its kind (with a number's range)
/// and where it lives in Looks. Off is what Looks() holds.
struct LookRow {
  enum Kind { kYesNo, kNumber, kFile };
  const char* key;
  const char* label;   // the looks page's, before the value
  const char* action;  // the looks page's key's text; a file has none (it is set in the file)
  Kind kind;
  const char* must;  // what a value must be, as a bad line is told
  int least, most;   // a number's range
  const char* unit;  // a number's, as the page shows it
  bool Looks::*yes;
  int Looks::*number;
  std::string Looks::*file;
  const char* whenEmpty;  // what a file left empty stands for
  bool drawn = true;      // whether it changes the picture (else what is done with it)
};

// clang-format off
inline constexpr LookRow kLookRows[] = {
    {"city_lights", "City lights", "Put/quit city lights", LookRow::kYesNo, "yes or no", 0, 0, nullptr,
     &Looks::cityLights, nullptr, nullptr, nullptr},
    {"twilight", "Twilight band", "Change twilight band", LookRow::kNumber, "degrees, 0 (off) to 18", 0, 18,
     "degrees", nullptr, &Looks::twilight, nullptr, nullptr},
    {"night_light", "Night light", "Change night light", LookRow::kNumber, "percent, 0 to 100", 0, 100,
     "percent", nullptr, &Looks::nightLight, nullptr, nullptr},
    {"smooth", "Smooth maps", "Smooth maps on/off", LookRow::kYesNo, "yes or no", 0, 0, nullptr,
     &Looks::smooth, nullptr, nullptr, nullptr},
    {"true_sun", "True sun", "True sun on/off", LookRow::kYesNo, "yes or no", 0, 0, nullptr,
     &Looks::trueSun, nullptr, nullptr, nullptr},
    {"atmosphere", "Atmosphere", "Atmosphere on/off", LookRow::kYesNo, "yes or no", 0, 0, nullptr,
     &Looks::atmosphere, nullptr, nullptr, nullptr},
    {"view_latitude", "View latitude", "Change view latitude", LookRow::kNumber, "degrees, -90 to 90", -90, 90,
     "degrees", nullptr, &Looks::viewLatitude, nullptr, nullptr},
    {"labels", "Labels", "Labels on/off", LookRow::kYesNo, "yes or no", 0, 0, nullptr,
     &Looks::labels, nullptr, nullptr, nullptr},
    {"night_map", "Night map", nullptr, LookRow::kFile, "a file", 0, 0, nullptr,
     nullptr, nullptr, &Looks::nightMap, kDefaultNightMap},
    {"day_map", "Day map", nullptr, LookRow::kFile, "a file", 0, 0, nullptr,
     nullptr, nullptr, &Looks::dayMap, "mundo.pcx"},
    {"cloud_map", "Cloud map", nullptr, LookRow::kFile, "a file", 0, 0, nullptr,
     nullptr, nullptr, &Looks::cloudMap, "none"},
    {"lock_picture", "Lock picture", nullptr, LookRow::kFile, "a file", 0, 0, nullptr,
     nullptr, nullptr, &Looks::lockPicture, "none", false},
};
// clang-format on

/// The maps the looks name, held from picture to picture.
class Maps {
 public:
  Maps() = default;
  Maps(const Maps&) = delete;
  Maps& operator=(const Maps&) = delete;
  ~Maps() { release(); }

  EarthMap day;    // mundo.pcx unless another is named
  EarthMap night;  // the city lights; empty when they are off
  EarthMap cloud;  // the clouds' grey levels (white where cloudy); empty when none are named

  /// Reads mundo.pcx as the day map; false when it cannot be.
  bool loadShipped();
  /// Reads the maps `wanted` names when they are not the ones held
  /// (another name, or the file changed since), or not at the screen's
  /// need: a named map is brought down, as it is read, to what a globe
  /// `mostWidth` pixels round (pi times the largest globe's diameter) can
  /// show (0: every pixel kept), and read again when that changes what it
  /// would keep. A map that cannot be read is one line in *problems, and
  /// the picture goes on without it: mundo.pcx by day, no lights by night.
  void follow(const Looks& wanted, std::vector<std::string>* problems, uint32_t mostWidth = 0);
  /// Why the maps named now could not be read, one line a map; empty when
  /// they were (or none is named).
  std::vector<std::string> problems() const;
  void release();

 private:
  // A map file as last asked for, and why it could not be read.
  struct Asked {
    std::string version, problem;
  };
  void followOptional(EarthMap* map, Asked* asked, const char* label, const std::string& name, uint32_t mostWidth,
                      bool asGrey, std::vector<std::string>* problems);
  Asked day_, night_, cloud_;
};
