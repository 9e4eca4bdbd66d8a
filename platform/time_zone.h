// Time zones of the system's tz database (/usr/share/zoneinfo, or TZDIR),
// read without touching the process's own zone.
#pragma once
#include <cstdint>
#include <string>

/// The angle between two places on the Earth (degrees, north and east
/// positive), in radians.
double angleBetween(double latitudeA, double longitudeA, double latitudeB, double longitudeB);

/// The zone of a place: the one named for it (the name as the database
/// spells a zone's last part: "Buenos Aires" is America/Argentina/
/// Buenos_Aires), else the one whose principal city lies nearest. Empty
/// when the database's table cannot be read.
std::string timeZoneOf(const std::string& placeName, double latitude, double longitude);

/// The offset from Universal Time, in seconds, of `zone` at `utc` (seconds
/// since 1970); false when its file cannot be read. Past its last
/// transition the zone keeps its last offset.
bool utcOffsetAt(const std::string& zone, int64_t utc, int32_t* offset);
