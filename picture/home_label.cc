/*
 * Turns a map position into a longitude and latitude, looks up the nearest listed place, and
 * shifts the given UTC moment by that place's zone offset to get the clock time shown after its
 * name.
 */
#include "picture/home_label.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "citylist/city_table.h"
#include "platform/time_zone.h"

std::string homeLabelText(int32_t x, int32_t y, const DATETIME& now) {
  // users.nfo's x = (longitude + 180) * 2048 / 360, y = (latitude + 90) *
  // 1023 / 180; the map's columns wrap round.
  const int64_t column = ((static_cast<int64_t>(x) % 2048) + 2048) % 2048;
  const int64_t row = std::clamp<int64_t>(y, 0, 1023);
  // Both angles are in tenths of a degree, the quotient rounded down: column 1075 gives 1889 -
  // 1800 = 89, or 8.9 degrees.
  const int longitude = static_cast<int>(column * 3600 / 2048 - 1800);
  const int latitude = static_cast<int>(row * 1800 / 1023 - 900);
  const CityPlace& place = nearestPlace(latitude, longitude);
  std::string label = place.name;
  const std::string zone = timeZoneOf(place.name, place.latitude / 10.0, place.longitude / 10.0);
  struct tm t = {};
  t.tm_year = now.year - 1900;
  t.tm_mon = now.month - 1;
  t.tm_mday = now.day;
  t.tm_hour = now.hours;
  t.tm_min = now.minutes;
  t.tm_sec = now.seconds;
  // timegm reads the fields as UTC; mktime would apply the machine's own zone.
  const int64_t utc = timegm(&t);
  int32_t offset;
  if (zone.empty() || !utcOffsetAt(zone, utc, &offset)) return label;
  // The second modulo keeps a negative sum within the day: -3600 becomes 82800, shown as 23:00.
  const int64_t local = ((utc + offset) % 86400 + 86400) % 86400;
  char time[8];
  snprintf(time, sizeof time, " %02d:%02d", static_cast<int>(local / 3600), static_cast<int>(local / 60 % 60));
  return label + time;
}
