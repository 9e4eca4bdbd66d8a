"""One picture on demand (globe --render) and the looks of heliorama.conf,
read back with Pillow: the same picture as the image cycle's, maps in three
formats, smooth at 4K, and maps that cannot be read."""
import datetime
import os
import signal
import subprocess
import time

from PIL import Image

import desktops
from harness import BIN, MAP, ProgramTest, settings_file

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
NIGHT = "/usr/share/xplanet/images/night.jpg"


class LooksTest(ProgramTest):

    def render(self, name, at="2026-06-21T18:00Z", size="640x400", conf=None):
        """globe --render NAME; returns (exit status, stderr lines)."""
        if conf is not None:
            self.write("heliorama.conf", conf.encode())
        size = ["--size", size] if size else []
        run = subprocess.run([os.path.join(BIN, "globe"), "--render", name, "--at", at, *size],
                             cwd=self.dir, env=self.env, capture_output=True, text=True, timeout=120)
        return run.returncode, run.stderr.splitlines()

    def pixels(self, name):
        with Image.open(os.path.join(self.dir, name)) as im:
            self.assertEqual(im.mode, "RGB")
            return im.size, im.tobytes()

    def assertRenders(self, name, **kwargs):
        status, errors = self.render(name, **kwargs)
        self.assertEqual((status, errors), (0, []))
        return self.pixels(name)

    def published_map(self, fmt, name, **options):
        """mundo.pcx's pixels as such maps are published (north up, 180 W
        at the left): the PCX turned by 180 degrees."""
        with Image.open(MAP) as im:
            im.transpose(Image.Transpose.ROTATE_180).save(os.path.join(self.dir, name), fmt, **options)

    def test_the_summer_pole_is_lit(self):
        """On a white day map, near each pole of the disc: the June Sun
        lights the north and the December Sun the south, the true Sun as
        the classic one."""
        Image.new("RGB", (512, 256), (255, 255, 255)).save(os.path.join(self.dir, "white.png"))
        for true_sun in ("no", "yes"):
            for at, lit in (("2026-06-21T12:00Z", "north"), ("2026-12-21T12:00Z", "south")):
                with self.subTest(true_sun=true_sun, at=at):
                    (width, height), data = self.assertRenders(
                        "pole.png", at=at, size="400x400", conf="day_map = white.png\ntrue_sun = %s\n" % true_sun)
                    column = [sum(data[3 * (y * width + width // 2):3 * (y * width + width // 2) + 3])
                              for y in range(height)]
                    disc = [y for y, v in enumerate(column) if v > 0]
                    north, south = column[disc[0] + 6], column[disc[-1] - 6]
                    self.assertGreater(north if lit == "north" else south, 3 * (south if lit == "north" else north),
                                       (north, south))

    def test_a_fine_map_much_larger_than_the_globe_reads_flat(self):
        """A one-pixel checkerboard of 4096 x 2048 (PNG) and the same in JPEG
        under a 300-pixel globe: brought down as it is read, it shows as
        flat grey, with no moire from skipped map pixels."""
        board = Image.new("L", (4096, 2048))
        board.putdata([255 * ((x + y) % 2) for y in range(2048) for x in range(4096)])
        board.convert("RGB").save(os.path.join(self.dir, "board.png"))
        board.convert("RGB").save(os.path.join(self.dir, "board.jpg"), quality=95)
        for name in ("board.png", "board.jpg"):
            with self.subTest(name):
                (width, height), data = self.assertRenders(
                    "flat.png", at="2026-03-20T12:00Z", size="600x400", conf="smooth = yes\nday_map = %s\n" % name)
                steps = [abs(data[3 * (y * width + x)] - data[3 * (y * width + x + 1)])
                         for y in range(height // 2 - 40, height // 2 + 40) for x in range(width // 2 - 40, width // 2 + 40)]
                self.assertLess(sum(steps) / len(steps), 2, name)

    def test_render_is_the_image_cycles_picture(self):
        self.write("GLOBE.CFG", settings_file(paintStars=1, cityDiameter=3, gmtOffset=1,
                                              homeCityX=1071, homeCityY=792))
        when = datetime.datetime(2026, 6, 21, 12, 0, 20)
        env = dict(HELIORAMA_SCREEN="320x200", TZ="UTC", LD_PRELOAD=FAKETIME,
                   FAKETIME=when.strftime("@%Y-%m-%d %H:%M:%S"), FAKETIME_DONT_FAKE_MONOTONIC="1",
                   ASAN_OPTIONS="verify_asan_link_order=0")
        t = self.terminal()
        t.start("globe", extra_env=env)
        self.wait_published(1)
        cycle = self.read("ZGLOB000.BMP")
        # While that globe runs: no lock taken, none of its images touched.
        before = self.files()
        self.assertRenders("once.bmp", at="2026-06-21T12:00Z", size="320x200")
        self.assertRenders("once.png", at="2026-06-21T12:00Z", size="320x200")
        self.assertEqual(sorted(before + ["once.bmp", "once.png"]), self.files())
        self.assertEqual(self.read("ZGLOB000.BMP"), cycle)
        os.kill(t.pid("globe"), signal.SIGTERM)
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(self.read("once.bmp"), cycle)
        self.assertEqual(self.pixels("once.png"), self.pixels("once.bmp"))

    def test_size_is_the_first_monitors_by_default(self):
        self.env["HELIORAMA_SCREEN"] = "200x120"
        self.assertEqual(self.assertRenders("fixed.png", size=None)[0], (200, 120))
        # The x11 desktop's first monitor, asked and left as it was.
        del self.env["HELIORAMA_SCREEN"]
        _, display = desktops.start_xvfb(self, "800x600")
        self.env.update(DISPLAY=display, HELIORAMA_DESKTOP="x11")
        self.assertEqual(self.assertRenders("screen.png", size=None)[0], (800, 600))
        root = subprocess.run(["xprop", "-display", display, "-root", "_XROOTPMAP_ID"], capture_output=True,
                              text=True).stdout
        self.assertNotIn("pixmap id", root)

    def test_a_map_in_three_formats_gives_the_same_globe(self):
        # A globe large enough for every pixel of the 2048-wide map.
        classic = self.assertRenders("pcx.png", size="1280x800")
        self.published_map("PNG", "map.png")
        self.published_map("JPEG", "map.jpg", quality=100, subsampling=0)
        self.assertEqual(self.assertRenders("png.png", size="1280x800", conf="day_map = map.png\n"), classic)
        size, jpeg = self.assertRenders("jpg.png", size="1280x800", conf="day_map = map.jpg\n")
        self.assertEqual(size, classic[0])
        differences = [abs(a - b) for a, b in zip(jpeg, classic[1])]
        self.assertLess(sum(differences) / len(differences), 1.0)
        self.assertNotEqual(jpeg, classic[1])  # the JPEG's map was read, not mundo.pcx

    def test_labels_name_the_home_city_seen_from_its_latitude(self):
        """At 4K, seen from 47 N with labels: Zurich's marker (7 pixels, in
        the home colour) near the middle row, and the white letters of its
        name and time to its right; the program is linked with FreeType."""
        self.write("GLOBE.CFG", settings_file(cityDiameter=1, ambientLight=99, homeCityX=1072, homeCityY=780))
        self.write("users.nfo", b"\x30\x75")
        (width, height), data = self.assertRenders("home.png", size="3840x2160",
                                                   conf="labels = yes\nview_latitude = 47\n")
        at = lambda x, y: data[3 * (y * width + x):3 * (y * width + x) + 3]
        home = [(x, y) for y in range(height) for x in range(width) if at(x, y) == b"\x32\xff\xff"]
        columns, rows = {x for x, _ in home}, {y for _, y in home}
        self.assertEqual((len(columns), len(rows)), (7, 7), home[:3])
        self.assertLess(abs(min(rows) - height // 2), 40)
        right, top = max(columns), min(rows)
        letters = [(x, y) for y in range(top - 30, top + 40) for x in range(width)
                   if min(at(x, y)) > 240]
        self.assertGreater(len(letters), 200)
        self.assertTrue(all(right < x < right + 400 for x, _ in letters), letters[:5])
        needed = subprocess.run(["readelf", "-d", os.path.join(BIN, "globe")], capture_output=True, text=True).stdout
        self.assertIn("libfreetype.so", needed)
        # No font to be had: said in one line, the picture made without the label.
        self.write("fonts.conf", b"<?xml version='1.0'?><fontconfig></fontconfig>")
        self.env["FONTCONFIG_FILE"] = os.path.join(self.dir, "fonts.conf")
        self.assertEqual(self.render("bare.png", size="640x400"),
                         (0, ["globe: Labels: no font found (fontconfig; fonts-dejavu-core has one)"]))
        self.assertEqual(self.pixels("bare.png")[0], (640, 400))

    def test_smooth_4k_has_no_map_pixel_blocks(self):
        def blocks(name):
            """The share of 3 x 3 squares of one colour over the Sahara, a
            land of fine detail (in the ocean the map itself is even)."""
            (width, _), data = self.pixels(name)
            def at(x, y):
                return data[3 * (y * width + x):3 * (y * width + x) + 3]
            same = total = 0
            for y in range(560, 800, 3):
                for x in range(1900, 2260, 3):
                    first = at(x, y)
                    same += all(at(x + i, y + j) == first for i in range(3) for j in range(3))
                    total += 1
            return same / total
        at = "2026-06-21T12:00Z"  # noon over Africa, in the middle of the picture
        self.assertRenders("nearest.png", at=at, size="3840x2160")
        self.assertRenders("smooth.png", at=at, size="3840x2160", conf="smooth = yes\n")
        self.assertGreater(blocks("nearest.png"), 0.05)
        self.assertLess(blocks("smooth.png"), 0.005)

    def test_city_lights_from_xplanet_images(self):
        if not os.path.exists(NIGHT):
            self.skipTest("needs %s (Debian package xplanet-images)" % NIGHT)
        # 18:00 UTC at the June solstice: night over the Indian Ocean to
        # Japan; Europe in twilight; noon over the Pacific side.
        # The same dark night without and with its lights.
        size, dark = self.assertRenders("dark.png", size="1280x800", conf="twilight = 12\n")
        _, lit = self.assertRenders("lit.png", size="1280x800", conf="city_lights = yes\ntwilight = 12\n")
        brighter = sum(b > a + 40 for a, b in zip(dark, lit))
        self.assertGreater(brighter, 500)

    def test_bad_arguments_are_one_line_and_status_1(self):
        cases = [
            (["x.png", "--at", "2026-02-30T10:00Z"], 1, "globe: bad time 2026-02-30T10:00Z"),
            (["x.png", "--at", "noon"], 1, "globe: bad time noon"),
            (["x.png", "--size", "0x100"], 1, "globe: bad size 0x100"),
            (["x.png", "--size", "40000x100"], 1, "globe: bad size 40000x100"),
            (["x.gif"], 1, "globe: x.gif: the name must end in .png or .bmp"),
            (["no/such/dir/x.png", "--size", "64x48"], 1, "globe: cannot create"),
            ([], 2, "globe: usage: globe --render FILE"),
            (["x.png", "--at"], 2, "globe: usage: globe --render FILE"),
            (["x.png", "--colour", "red"], 2, "globe: usage: globe --render FILE"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                run = subprocess.run([os.path.join(BIN, "globe"), "--render", *args], cwd=self.dir,
                                     env=self.env, capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, status)
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertTrue(lines[0].startswith(message), lines[0])
        self.assertEqual(self.files(), [])

    def test_maps_that_cannot_be_read_are_named_and_the_globe_drawn(self):
        self.write("GLOBE.CFG", settings_file())
        classic = self.assertRenders("classic.png")
        self.published_map("JPEG", "whole.jpg", quality=90)
        with open(os.path.join(self.dir, "whole.jpg"), "rb") as f:
            self.write("cut.jpg", f.read()[:20000])
        self.published_map("PNG", "whole.png")
        with open(os.path.join(self.dir, "whole.png"), "rb") as f:
            self.write("cut.png", f.read()[:50000])
        Image.new("RGB", (100000, 1), (255, 255, 255)).save(os.path.join(self.dir, "line.png"))
        Image.new("RGB", (1, 1), (255, 255, 255)).save(os.path.join(self.dir, "dot.png"))
        cases = [
            ("city_lights = yes\nnight_map = cut.jpg\n", "City lights: cut.jpg: truncated JPEG; drawn without them"),
            ("city_lights = yes\nnight_map = gone.jpg\n",
             "City lights: gone.jpg: No such file or directory; drawn without them"),
            ("day_map = cut.png\n", "Day map cut.png: damaged or truncated PNG"),
            ("day_map = line.png\n", "Day map line.png: the map is 100000 x 1, under 2 x 2 pixels; drawn with mundo.pcx"),
            ("day_map = dot.png\n", "Day map dot.png: the map is 1 x 1, under 2 x 2 pixels; drawn with mundo.pcx"),
            ("day_map = GLOBE.CFG\ntwilight = 90\n",
             "heliorama.conf:2: twilight must be degrees, 0 (off) to 18"),
        ]
        for conf, message in cases:
            with self.subTest(conf=conf):
                status, errors = self.render("picture.png", conf=conf)
                self.assertEqual(status, 0)
                self.assertTrue(any(e.startswith("globe: " + message) for e in errors), errors)
                self.assertEqual(self.pixels("picture.png"), classic)
        # A night map of another size than the day map is read by its own
        # coordinates.
        Image.new("RGB", (300, 150), (250, 220, 120)).save(os.path.join(self.dir, "lights.png"))
        _, lit = self.assertRenders("with_lights.png", conf="city_lights = yes\nnight_map = lights.png\n")
        self.assertNotEqual(lit, classic[1])

    def test_a_background_globe_logs_a_map_it_cannot_read(self):
        """Without a terminal, after the desktop's own problem: both in its log."""
        self.write("GLOBE.CFG", settings_file())
        self.write("heliorama.conf", b"city_lights = yes\nnight_map = gone.jpg\n")
        env = {k: v for k, v in dict(os.environ, **self.env).items()
               if k not in ("HELIORAMA_DESKTOP", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP")}
        with open(os.path.join(self.dir, ".stderr"), "w+") as err:
            p = subprocess.Popen([os.path.join(BIN, "globe")], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                 stdout=err, stderr=err, start_new_session=True)
            self.addCleanup(lambda: p.poll() is None and p.kill())
            self.assertTrue(self.wait_for_file("ZGLOB000.BMP"))
            p.send_signal(signal.SIGTERM)
            self.assertEqual(p.wait(10), 0)
            err.seek(0)
            lines = err.read().splitlines()
        self.assertTrue(lines[0].startswith("No desktop found"), lines)
        self.assertIn("City lights: gone.jpg: No such file or directory; drawn without them", lines)

    def wait_for_file(self, name, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(os.path.join(self.dir, name)):
                return True
            time.sleep(0.05)
        return False

