/*
 * Scans cityPlaces once for the smallest angle to the given position, passing over the "given"
 * entries.
 */
#include <cstring>

#include "citylist/city_table.h"
#include "platform/time_zone.h"

const CityPlace& nearestPlace(int latitude, int longitude) {
  const CityPlace* nearest = &cityPlaces[0];
  double best = 4;
  for (const CityPlace& p : cityPlaces) {
    if (strncmp(p.name, "given ", 6) == 0) continue;  // not a named place
    const double distance = angleBetween(latitude / 10.0, longitude / 10.0, p.latitude / 10.0, p.longitude / 10.0);
    // Strictly less, so of equally distant places the earlier entry wins.
    if (distance < best) {
      best = distance;
      nearest = &p;
    }
  }
  // Must refer into cityPlaces itself: findPosition subtracts the array's start from this address
  // to get the index.
  return *nearest;
}
