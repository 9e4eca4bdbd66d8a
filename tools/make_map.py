#!/usr/bin/python3
"""Turns a world picture into globe's earth map mundo.pcx.

The picture must be equirectangular (a plain longitude/latitude map): north
up, 180 W at the left edge, the equator across the middle. The map globe
reads is a three-plane 24-bit PCX, turned by 180 degrees (first scan line at
the South Pole, first column at 180 E), twice as wide as high.

globe reads the map when it starts: quit it and start it again to see a new
map. Needs Python's Pillow (Debian package python3-pil)."""
import argparse
import os
import struct
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_PICTURE = "/usr/share/xplanet/images/earth.jpg"  # from Debian's xplanet-images
DEFAULT_OUTPUT = os.path.join(TOP, "run", "mundo.pcx")


def make_map(picture, output, width=2048):
    from PIL import Image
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


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("picture", nargs="?", default=DEFAULT_PICTURE,
                        help="the world picture, any format Pillow reads (default: %(default)s)")
    parser.add_argument("output", nargs="?", default=DEFAULT_OUTPUT,
                        help="the map to write (default: mundo.pcx in the run directory)")
    parser.add_argument("width", nargs="?", type=int, default=2048,
                        help="map width in pixels, even; the height is half (default: 2048)")
    args = parser.parse_args()
    try:
        import PIL  # noqa: F401
    except ImportError:
        sys.exit("make_map.py needs Python's Pillow: sudo apt-get install python3-pil")
    if not os.path.isfile(args.picture):
        sys.exit("make_map.py: no picture at %s (give one, or install xplanet-images)" % args.picture)
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    make_map(args.picture, args.output, args.width)
    print("Wrote %s; globe reads it when it starts next." % args.output)


if __name__ == "__main__":
    main()
