/*
 * Finds the zone of a place and that zone's offset from Universal Time, both straight from the tz
 * database's files. timeZoneOf picks a zone name out of zone1970.tab, by name first and by
 * distance otherwise; utcOffsetAt takes such a name as a path under the same directory and decodes
 * the TZif file there. Files are read again on each call, so no state is shared.
 */
#include "platform/time_zone.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/files.h"

namespace {

std::string databaseDirectory() {
  const char* dir = getenv("TZDIR");
  return dir && *dir ? dir : "/usr/share/zoneinfo";
}

// ISO 6709 "+DDMM[SS]" or "+DDDMM[SS]" as degrees.
bool degreesOf(const std::string& text, size_t degreeDigits, double* value) {
  // This length check keeps the substr calls below in range: 5 or 7 characters for a latitude, 6
  // or 8 for a longitude.
  if (text.size() != 1 + degreeDigits + 2 && text.size() != 1 + degreeDigits + 4) return false;
  if (text[0] != '+' && text[0] != '-') return false;
  for (size_t k = 1; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  // "-3436" with two degree digits gives d = 34 and m = 36, so -(34 + 36/60) = -34.6.
  const double d = std::stod(text.substr(1, degreeDigits)), m = std::stod(text.substr(1 + degreeDigits, 2));
  const double s = text.size() > 1 + degreeDigits + 2 ? std::stod(text.substr(3 + degreeDigits)) : 0;
  *value = (text[0] == '-' ? -1 : 1) * (d + m / 60 + s / 3600);
  return true;
}

// Big-endian integers of a TZif file.
int64_t bigEndian(const std::string& data, size_t at, int bytes) {
  uint64_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | static_cast<uint8_t>(data[at + k]);
  // Four bytes pass through int32_t to keep their sign: FF FF F1 F0 is -3600, not 4294963696.
  return bytes == 4 ? static_cast<int32_t>(v) : static_cast<int64_t>(v);
}

}  // namespace

double angleBetween(double latitudeA, double longitudeA, double latitudeB, double longitudeB) {
  const double a = latitudeA * M_PI / 180, b = latitudeB * M_PI / 180;
  const double cosAngle = std::sin(a) * std::sin(b) + std::cos(a) * std::cos(b) * std::cos((longitudeA - longitudeB) * M_PI / 180);
  // Rounding can push the cosine just past 1 for equal places, and acos would then give NaN.
  return std::acos(std::fmax(-1.0, std::fmin(1.0, cosAngle)));
}

std::string timeZoneOf(const std::string& placeName, double latitude, double longitude) {
  std::string table, why;
  if (!readRegularFile(databaseDirectory() + "/zone1970.tab", 1 << 20, &table, &why) || table.empty()) return "";
  std::string wanted = placeName;
  for (char& c : wanted) c = c == ' ' ? '_' : c;
  std::istringstream lines(table);
  std::string line, nearest;
  double closest = 10;  // radians: more than any distance
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string countries, coordinates, zone;
    if (!std::getline(fields, countries, '\t') || !std::getline(fields, coordinates, '\t') ||
        !std::getline(fields, zone, '\t'))
      continue;
    // The slash must stand right before the match, so "York" does not take America/New_York.
    if (zone.size() > wanted.size() && zone.compare(zone.size() - wanted.size(), wanted.size(), wanted) == 0 &&
        zone[zone.size() - wanted.size() - 1] == '/')
      return zone;
    // Searching from 1 skips the latitude's own sign: "-3436-05827" splits at 5.
    const size_t split = coordinates.find_first_of("+-", 1);
    double zoneLat, zoneLon;
    if (split == std::string::npos || !degreesOf(coordinates.substr(0, split), 2, &zoneLat) ||
        !degreesOf(coordinates.substr(split), 3, &zoneLon))
      continue;
    const double angle = angleBetween(latitude, longitude, zoneLat, zoneLon);
    if (angle < closest) {
      closest = angle;
      nearest = zone;
    }
  }
  return nearest;
}

bool utcOffsetAt(const std::string& zone, int64_t utc, int32_t* offset) {
  // Only names the database can hold: no way out of its directory.
  if (zone.empty() || zone[0] == '/' || zone.find("..") != std::string::npos) return false;
  std::string data, why;
  if (!readRegularFile(databaseDirectory() + "/" + zone, 1 << 20, &data, &why)) return false;
  // The header: "TZif", the version, 15 bytes, then six counts.
  const auto header = [&](size_t at, int64_t counts[6]) {
    if (data.size() < at + 44 || data.compare(at, 4, "TZif") != 0) return false;
    for (int k = 0; k < 6; ++k) {
      counts[k] = bigEndian(data, at + 20 + 4 * k, 4);
      // Bounded counts keep the position sums below from going negative or overflowing.
      if (counts[k] < 0 || counts[k] > 100000) return false;
    }
    return true;
  };
  int64_t c[6];  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
  if (!header(0, c)) return false;
  size_t at = 44;
  int timeBytes = 4;
  if (data[4] >= '2') {  // the 64-bit data follows the 32-bit
    // Each transition takes 4 + 1 bytes, each type 6, each leap second 8. With 2 transitions, 2
    // types, 8 characters and the rest 0, the second header is at 44 + 30 = 74.
    at += c[3] * 5 + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0];
    if (!header(at, c)) return false;
    at += 44;
    timeBytes = 8;
  }
  const int64_t times = c[3], types = c[4];
  if (types < 1 || data.size() < at + times * (timeBytes + 1) + types * 6) return false;
  // The type in force: the last transition's at or before `utc`; before
  // the first, the first type.
  size_t type = 0;
  // Stops at the first later transition, so it relies on ascending times.
  for (int64_t k = 0; k < times && bigEndian(data, at + k * timeBytes, timeBytes) <= utc; ++k)
    type = static_cast<uint8_t>(data[at + times * timeBytes + k]);
  if (static_cast<int64_t>(type) >= types) return false;
  *offset = static_cast<int32_t>(bigEndian(data, at + times * (timeBytes + 1) + type * 6, 4));
  return true;
}
