#!/usr/bin/python3
"""Writes citylist/city_table.cc, userloc's table of 291 map positions.

Entries 0 to 4 and 290 are fixed; entries 5 to 289 are real places: the
coordinates of the time-zone database's zone.tab (Debian's tzdata),
converted to the city list grid (x = (longitude + 180) * 2048 / 360,
y = (latitude + 90) * 1023 / 180, fractions dropped), kept when inside
x 261..1935 and y 286..878 and not already taken, in the file's order.

usage: make_citylist.py [ZONE_TAB [OUTPUT]]"""
import re
import sys

FIXED_FIRST = [(1071, 792), (1847, 303), (591, 712), (1020, 733), (1047, 723)]
FIXED_LAST = (1081, 797)
ENTRIES = 291


def degrees(sign, digits):
    d, rest = (digits[:2], digits[2:]) if len(digits) in (4, 6) else (digits[:3], digits[3:])
    value = int(d) + int(rest[:2]) / 60 + (int(rest[2:4]) / 3600 if len(rest) > 2 else 0)
    return -value if sign == "-" else value


def places(zone_tab):
    with open(zone_tab) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            m = re.fullmatch(r"([+-])(\d+)([+-])(\d+)", fields[1])
            lat, lon = degrees(m[1], m[2]), degrees(m[3], m[4])
            yield fields[2], int((lon + 180) * 2048 / 360), int((lat + 90) * 1023 / 180)


def table(zone_tab):
    taken = set(FIXED_FIRST) | {FIXED_LAST}
    chosen = []
    for name, x, y in places(zone_tab):
        if 261 <= x <= 1935 and 286 <= y <= 878 and (x, y) not in taken:
            taken.add((x, y))
            chosen.append((x, y, name))
        if len(chosen) == ENTRIES - len(FIXED_FIRST) - 1:
            break
    else:
        raise SystemExit("make_citylist.py: not enough places in %s" % zone_tab)
    return [given(*p) for p in FIXED_FIRST] + chosen + [given(*FIXED_LAST)]


def given(x, y):
    """A fixed entry, named by where it lies."""
    lon, lat = x * 360 / 2048 - 180, y * 180 / 1023 - 90
    return x, y, "given: %.1f %s, %.1f %s" % (abs(lon), "EW"[lon < 0], abs(lat), "NS"[lat < 0])


def main():
    zone_tab = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/zoneinfo/zone.tab"
    output = sys.argv[2] if len(sys.argv) > 2 else "citylist/city_table.cc"
    rows = table(zone_tab)
    with open(output, "w") as f:
        f.write("// userloc's built-in city list: 291 (x, y) map positions and the end\n"
                "// mark. Made by tools/make_citylist.py from the time-zone database's\n"
                "// zone.tab; do not edit by hand.\n"
                '#include "citylist/city_table.h"\n\n'
                "const int16_t cityTable[kCityTableValues] = {\n")
        for k, (x, y, name) in enumerate(rows):
            f.write("    %4d, %4d,  // %3d %s\n" % (x, y, k, name))
        f.write("    30000,       // end mark\n};\n")


if __name__ == "__main__":
    main()
