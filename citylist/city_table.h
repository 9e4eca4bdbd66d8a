// userloc's built-in city list, laid out exactly as users.nfo: x and y of
// each of the 291 entries, then the end mark.
#pragma once
#include <cstdint>

constexpr int kCityEntries = 291;
constexpr int kCityTableValues = 2 * kCityEntries + 1;

extern const int16_t cityTable[kCityTableValues];

/// Each entry's place: its name and where it lies, in tenths of a degree
/// (east and north positive). x = (longitude + 180) * 2048 / 360 and
/// y = (latitude + 90) * 1023 / 180, fractions dropped, give its entry.
struct CityPlace {
  const char* name;
  int16_t longitude, latitude;
};
extern const CityPlace cityPlaces[kCityEntries];

/// The named place nearest to a position (tenths of a degree, north and
/// east positive), by the angle between them on the sphere.
const CityPlace& nearestPlace(int latitude, int longitude);
