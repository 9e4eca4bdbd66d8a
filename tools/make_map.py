#!/usr/bin/python3
"""Turns an equirectangular world picture (north up, 180 W on the left) into
globe's earth map: a three-plane 24-bit PCX, turned by 180 degrees (first
scan line at the South Pole, first column at 180 E), with bytes per line
equal to the width.

usage: make_map.py [PICTURE [OUTPUT [WIDTH]]]
defaults: NASA Visible Earth's earth.jpg from Debian's xplanet-images,
data/mundo.pcx, 2048 (the height is half the width)."""
import struct
import sys

from PIL import Image

DEFAULT_PICTURE = "/usr/share/xplanet/images/earth.jpg"


def make_map(picture, output, width=2048):
    if width < 2 or width % 2:
        raise SystemExit("make_map.py: the width must be even and at least 2")
    with Image.open(picture) as im:
        im = im.convert("RGB")
        if im.size != (width, width // 2):
            im = im.resize((width, width // 2), Image.LANCZOS)
        im.rotate(180).save(output, format="PCX")
    with open(output, "rb") as f:
        header = f.read(128)
    manufacturer, _, encoding, bits = header[:4]
    bytes_per_line = struct.unpack_from("<H", header, 66)[0]
    if (manufacturer, encoding, bits, header[64], header[65], bytes_per_line) != (
            10, 1, 8, 0, 3, width):
        raise SystemExit("make_map.py: %s came out in an unexpected form" % output)


if __name__ == "__main__":
    args = sys.argv[1:]
    make_map(args[0] if args else DEFAULT_PICTURE,
             args[1] if len(args) > 1 else "data/mundo.pcx",
             int(args[2]) if len(args) > 2 else 2048)
