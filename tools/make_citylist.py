#!/usr/bin/python3
"""Writes citylist/city_table.cc, userloc's table of 291 map positions.

Entries 0 to 4 and 290 are fixed; entries 5 to 289 are real places: the
coordinates of the time-zone database's zone.tab (Debian's tzdata) to a
tenth of a degree, converted to the city list grid by the README's formula
(x = (longitude + 180) * 2048 / 360, y = (latitude + 90) * 1023 / 180,
fractions dropped), kept when inside x 261..1935 and y 286..878 and not
already taken, spread over the countries: each country's first place,
then each one's second, and so on. Each entry's name and coordinates go
into the table too, for `userloc --find`.

usage: make_citylist.py [ZONE_TAB [OUTPUT]]"""
import re
import sys

FIXED_FIRST = [(1071, 792), (1847, 303), (591, 712), (1020, 733), (1047, 723)]
FIXED_LAST = (1081, 797)
ENTRIES = 291
# In a country of several zones, its largest cities come first (then the
# file's order): a country gets its best-known places before its others.
LARGEST = ["America/New_York", "America/Los_Angeles", "America/Chicago", "America/Phoenix", "America/Denver",
           "America/Sao_Paulo", "America/Manaus", "America/Fortaleza", "America/Mexico_City",
           "America/Monterrey", "America/Tijuana", "America/Toronto", "America/Vancouver", "America/Edmonton",
           "America/Argentina/Buenos_Aires", "America/Argentina/Cordoba", "Europe/Moscow",
           "Asia/Novosibirsk", "Asia/Yekaterinburg", "Australia/Sydney", "Australia/Perth",
           "Australia/Brisbane", "Asia/Shanghai", "Asia/Jakarta", "Asia/Makassar", "Asia/Almaty",
           "Africa/Kinshasa", "Asia/Ho_Chi_Minh", "Europe/Madrid", "Europe/Lisbon", "Asia/Karachi",
           "Asia/Kolkata", "Asia/Tokyo", "Asia/Seoul", "Africa/Lagos", "Africa/Cairo", "Asia/Tehran",
           "Europe/Istanbul", "Europe/Berlin", "Asia/Manila", "Asia/Bangkok", "Asia/Dhaka",
           "Africa/Johannesburg", "America/Bogota", "America/Lima", "America/Santiago", "Europe/Kyiv",
           "Asia/Kuala_Lumpur", "America/Guayaquil", "Asia/Tashkent", "Asia/Ulaanbaatar"]


def degrees(sign, digits):
    d, rest = (digits[:2], digits[2:]) if len(digits) in (4, 6) else (digits[:3], digits[3:])
    value = int(d) + int(rest[:2]) / 60 + (int(rest[2:4]) / 3600 if len(rest) > 2 else 0)
    return -value if sign == "-" else value


def grid(lon_tenths, lat_tenths):
    """The README's formula, in whole numbers: no rounding error."""
    return (lon_tenths + 1800) * 2048 // 3600, (lat_tenths + 900) * 1023 // 1800


def places(zone_tab):
    """(country code, zone, x, y, longitude and latitude in tenths of a
    degree), in the file's order."""
    with open(zone_tab) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            m = re.fullmatch(r"([+-])(\d+)([+-])(\d+)", fields[1])
            lat, lon = round(degrees(m[1], m[2]) * 10), round(degrees(m[3], m[4]) * 10)
            yield (fields[0], fields[2], *grid(lon, lat), lon, lat)


def table(zone_tab):
    """Spread over the world: every country's first place in the bounds,
    then every country's second, and so on, until the table is full; in the
    file's order. A grid cell goes to the first place that takes it."""
    taken = set(FIXED_FIRST) | {FIXED_LAST}
    wanted = ENTRIES - len(FIXED_FIRST) - 1
    by_country = {}
    for k, (country, zone, x, y, lon, lat) in enumerate(places(zone_tab)):
        if 261 <= x <= 1935 and 286 <= y <= 878:
            rank = LARGEST.index(zone) if zone in LARGEST else len(LARGEST)
            by_country.setdefault(country, []).append((rank, k, x, y, zone.split("/")[-1].replace("_", " "), lon, lat))
    for country in by_country:
        by_country[country] = [row[1:] for row in sorted(by_country[country])]
    chosen = []
    for turn in range(max((len(v) for v in by_country.values()), default=0)):
        for country in sorted(by_country):
            if turn < len(by_country[country]) and len(chosen) < wanted:
                k, x, y, name, lon, lat = by_country[country][turn]
                if (x, y) not in taken:
                    taken.add((x, y))
                    chosen.append((k, x, y, name, lon, lat))
    if len(chosen) < wanted:
        raise SystemExit("make_citylist.py: not enough places in %s" % zone_tab)
    chosen = [row[1:] for row in sorted(chosen)]
    return [given(k, *p) for k, p in enumerate(FIXED_FIRST)] + chosen + [given(ENTRIES - 1, *FIXED_LAST)]


def given(k, x, y):
    """A fixed entry: the coordinates, to a tenth of a degree, nearest the
    middle of its grid cell that the formula takes to it."""
    def nearest(value, ok):
        centre = round(value * 10)
        return min((t for t in range(centre - 5, centre + 6) if ok(t)), key=lambda t: abs(t - value * 10))
    lon = nearest((x + 0.5) * 360 / 2048 - 180, lambda t: grid(t, 0)[0] == x)
    lat = nearest((y + 0.5) * 180 / 1023 - 90, lambda t: grid(0, t)[1] == y)
    return x, y, "given %d" % k, lon, lat


def main():
    zone_tab = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/zoneinfo/zone.tab"
    output = sys.argv[2] if len(sys.argv) > 2 else "citylist/city_table.cc"
    rows = table(zone_tab)
    with open(output, "w") as f:
        f.write("// userloc's built-in city list: 291 (x, y) map positions and the end\n"
                "// mark, and each place's name and coordinates. Made by\n"
                "// tools/make_citylist.py from the time-zone database's zone.tab; do not\n"
                "// edit by hand.\n"
                '#include "citylist/city_table.h"\n\n'
                "const int16_t cityTable[kCityTableValues] = {\n")
        for k, (x, y, name, lon, lat) in enumerate(rows):
            f.write("    %4d, %4d,  // %3d %s\n" % (x, y, k, name))
        f.write("    30000,       // end mark\n};\n\n"
                "const CityPlace cityPlaces[kCityEntries] = {\n")
        for x, y, name, lon, lat in rows:
            f.write('    {"%s", %d, %d},\n' % (name, lon, lat))
        f.write("};\n")

if __name__ == "__main__":
    main()
