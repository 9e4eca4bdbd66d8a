#!/usr/bin/python3
"""Makes the launchers' icon, data/heliorama.png: a small globe painted by
globe itself from the shipped map (static sun, no stars, no cities), with
the space around it made transparent.

usage: tools/make_icon.py [BUILD_DIR]   (default: build)
Needs Python's Pillow (Debian package python3-pil)."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZE = 128


def settings():
    """GLOBE.CFG: static sun and keep the last image at the stop, 4 pixels of
    margin, a one-second start-up delay, a night side lit at half strength."""
    fields = (0xFA, 0, 0x05, 0, 0, 0, 30, 50, 600, 4, 1, 255, 99, 0, 0, 0, 0, 0)
    return struct.pack("<BiBBiiiiiiiBBBBBii", *fields)


def paint(build):
    work = tempfile.mkdtemp(prefix="heliorama-icon-")
    try:
        os.mkdir(os.path.join(work, "rt"), 0o700)
        shutil.copy(os.path.join(TOP, "data/mundo.pcx"), work)
        with open(os.path.join(work, "GLOBE.CFG"), "wb") as f:
            f.write(settings())
        with open(os.path.join(work, "users.nfo"), "wb") as f:
            f.write(struct.pack("<h", 30000))
        log = os.path.join(work, "desktop.log")
        env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(work, "rt"),
                   HELIORAMA_DESKTOP="log:" + log, HELIORAMA_SCREEN="%dx%d" % (SIZE, SIZE))
        globe = os.path.join(build, "globe")
        subprocess.Popen([globe], cwd=work, env=env, stdin=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while not os.path.exists(log) and time.time() < deadline:
            time.sleep(0.1)
        subprocess.run([globe, "--stop"], cwd=work, env=env, check=True, stdout=subprocess.DEVNULL)
        from PIL import Image
        with Image.open(os.path.join(work, "ZGLOBE.BMP")) as im:
            return im.convert("RGB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    try:
        from PIL import Image, ImageDraw
    except ImportError:
        sys.exit("make_icon.py needs Python's Pillow: sudo apt-get install python3-pil")
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build")
    im = paint(build)
    # The globe is the disc inside the painted pixels' box; an edge drawn at
    # four times the size and scaled down is smooth.
    box = im.getbbox()
    mask = Image.new("L", (SIZE * 4, SIZE * 4), 0)
    ImageDraw.Draw(mask).ellipse([c * 4 for c in box], fill=255)
    im.putalpha(mask.resize((SIZE, SIZE), Image.LANCZOS))
    out = os.path.join(TOP, "data/heliorama.png")
    im.save(out, optimize=True)
    print("Wrote", out)


if __name__ == "__main__":
    main()
