"""globe's pictures, byte for byte against an independent evaluation of the
formulas, at a fixed clock (libfaketime)."""
import datetime
import io
import os
import random
import shutil
import signal
import unittest
import zoneinfo

from PIL import Image

from harness import MAP, ProgramTest, city_list, settings_file
import reference

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
DEFAULTS = dict(gmtOffset=0, modeFlags=2, paintStars=0, cityDiameter=0, angleDegrees=0,
                refreshMinutes=30, ambientLight=26, starDensity=600, globeMargin=25,
                startupDelay=1, starIntensity=255, lightIntensity=99, backgroundBlue=0,
                backgroundRed=0, backgroundGreen=0, homeCityX=0, homeCityY=0)
# Cities on both halves of the globe, a repeated one, the home city twice.
CITIES = [(1071, 792), (1847, 303), (591, 712), (1024, 512), (1300, 600), (1300, 600),
          (900, 400), (1500, 700), (0, 0), (2047, 1023), (1100, 300), (1100, 300)]


class GlobePictureTest(ProgramTest):

    def picture(self, size, settings, when, map_path=MAP, zone="UTC"):
        """Runs globe at the date and time `when` (Universal Time, in 2026)
        with the time zone `zone` and returns its first image."""
        fields = dict(DEFAULTS, **settings)
        self.write("GLOBE.CFG", settings_file(**fields))
        shutil.copy(map_path, os.path.join(self.dir, "mundo.pcx"))
        self.write("users.nfo", city_list(CITIES))
        # libfaketime reads an absolute time as local time in TZ.
        instant = datetime.datetime(2026, *when, tzinfo=datetime.timezone.utc)
        local = instant.astimezone(zoneinfo.ZoneInfo(zone))
        self.env.update(HELIORAMA_SCREEN="%dx%d" % size, TZ=zone, LD_PRELOAD=FAKETIME,
                        FAKETIME=local.strftime("@%Y-%m-%d %H:%M:%S"),
                        FAKETIME_DONT_FAKE_MONOTONIC="1", ASAN_OPTIONS="verify_asan_link_order=0")
        t = self.terminal()
        t.start("globe")
        self.wait_published(1)
        got = self.read("ZGLOB000.BMP")
        os.kill(t.pid("globe"), signal.SIGTERM)
        self.assertEqual(t.exit_status(), 0)
        expected = reference.render(size[0], size[1], fields, when, map_path, CITIES)
        return got, expected

    def forget_run(self):
        """Removes what a run left, for the next one in the same directory."""
        for name in os.listdir(self.dir):
            if name.startswith("ZGLOB") or name.startswith(".exit"):
                os.remove(os.path.join(self.dir, name))
        os.remove(self.desktop_log)

    def assertSamePicture(self, got, expected):
        self.assertEqual(len(got), len(expected))
        if got != expected:
            first = next(i for i in range(len(got)) if got[i] != expected[i])
            self.fail("images differ first at byte %d of %d" % (first, len(got)))
        self.assertPillowReads(got)

    def assertPillowReads(self, bmp):
        """Pillow, an independent reader, finds every pixel where the layout
        puts it: a 26-byte header, rows bottom-up in blue-green-red, each
        padded to 4 bytes."""
        with Image.open(io.BytesIO(bmp)) as im:
            width, height = im.size
            self.assertEqual(im.mode, "RGB")
            pixels = im.load()
            stride = (width * 3 + 3) // 4 * 4
            self.assertEqual(len(bmp), 26 + stride * height)
            for y in range(height):
                row = 26 + (height - 1 - y) * stride
                for x in range(width):
                    b, g, r = bmp[row + 3 * x:row + 3 * x + 3]
                    if pixels[x, y] != (r, g, b):
                        self.fail("Pillow reads pixel %d,%d as %s, not %s"
                                  % (x, y, pixels[x, y], (r, g, b)))

    def test_fixed_earth_with_stars_markers_and_home_city(self):
        got, expected = self.picture((241, 160), dict(
            paintStars=1, starDensity=300, cityDiameter=3, homeCityX=1300, homeCityY=600,
            globeMargin=20, gmtOffset=2), (3, 15, 10, 30))
        self.assertSamePicture(got, expected)

    def test_static_sun_with_paletted_map_odd_width_and_colours(self):
        paletted = os.path.join(self.dir, "paletted.pcx")
        with Image.open(MAP) as im:
            im.resize((512, 256)).quantize(256).save(paletted)
        got, expected = self.picture((243, 150), dict(
            modeFlags=0x03, angleDegrees=90, gmtOffset=-5, ambientLight=10, lightIntensity=80,
            backgroundBlue=40, backgroundGreen=10, backgroundRed=5, cityDiameter=1,
            homeCityX=1071, homeCityY=792, globeMargin=12), (12, 31, 23, 59), paletted)
        self.assertSamePicture(got, expected)

    def test_maps_that_pillow_writes(self):
        # Bytes 191 and 192 sit at the edge of the run-length code; whatever
        # Pillow reads back from its own map, globe must draw the same.
        rng = random.Random(3)
        im = Image.new("RGB", (256, 128))
        im.putdata([(rng.choice([0, 191, 192, 255, x % 256]), y * 2, (x * y) % 256)
                    for y in range(128) for x in range(256)])
        for mode in ("RGB", "P"):
            with self.subTest(mode):
                path = os.path.join(self.dir, "pillow-%s.pcx" % mode)
                (im if mode == "RGB" else im.quantize(200)).save(path)
                got, expected = self.picture((180, 120), dict(globeMargin=4, cityDiameter=0),
                                             (9, 1, 14, 0), path)
                self.assertSamePicture(got, expected)
                self.forget_run()

    def test_same_instant_gives_same_picture_in_every_time_zone(self):
        # 03:30 UT on 21 June: still 20 June in Los Angeles, already noon in
        # Tokyo; the sun's place and tilt follow Universal Time in each.
        settings = dict(modeFlags=0x03, cityDiameter=2, gmtOffset=0)
        when = (6, 21, 3, 30)
        expected = reference.render(160, 100, dict(DEFAULTS, **settings), when, MAP, CITIES)
        for zone in ("UTC", "Asia/Tokyo", "America/Los_Angeles"):
            with self.subTest(zone):
                got, _ = self.picture((160, 100), settings, when, zone=zone)
                self.assertSamePicture(got, expected)
                self.forget_run()

    def test_a_refresh_draws_into_the_file_of_the_picture_before_last(self):
        """The picture a refresh replaces is kept hidden and drawn into
        again, in place, by the next one: the same file, the exact picture
        in it; nothing hidden is left after the stop."""
        settings = dict(cityDiameter=2, backgroundBlue=40)
        when = (3, 20, 10, 0)
        self.write("GLOBE.CFG", settings_file(**dict(DEFAULTS, **settings)))
        self.write("users.nfo", city_list(CITIES))
        self.env.update(HELIORAMA_SCREEN="162x100", TZ="UTC", LD_PRELOAD=FAKETIME,
                        FAKETIME="@2026-03-20 10:00:00", FAKETIME_DONT_FAKE_MONOTONIC="1",
                        ASAN_OPTIONS="verify_asan_link_order=0")
        hidden = lambda: [n for n in os.listdir(self.dir) if n.startswith(".heliorama-")]
        t = self.terminal()
        t.start("globe")
        self.wait_published(1)
        t.wait_for("Status: sleeping")
        first = os.stat(os.path.join(self.dir, "ZGLOB000.BMP")).st_ino
        for n in (1, 2):
            t.keys("r")
            self.refreshed(t, "ZGLOB%03d.BMP" % n)
            self.assertEqual(len(hidden()), 1)  # the one before, kept for the next
        self.assertEqual(os.stat(os.path.join(self.dir, "ZGLOB002.BMP")).st_ino, first)
        expected = reference.render(162, 100, dict(DEFAULTS, **settings), when, MAP, CITIES)
        self.assertSamePicture(self.read("ZGLOB002.BMP"), expected)
        os.kill(t.pid("globe"), signal.SIGTERM)
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(hidden(), [])
        self.assertEqual(self.files(), ["GLOBE.CFG"])

    def test_dark_night_side_at_midsummer(self):
        got, expected = self.picture((202, 120), dict(
            ambientLight=0, angleDegrees=200, globeMargin=5), (6, 21, 0, 0))
        self.assertSamePicture(got, expected)


if __name__ == "__main__":
    unittest.main()
