"""Several monitors of different sizes, and HiDPI: each monitor shows a
whole globe of its own, centred, at its own pixels; a monitor plugged in or
out is picked up at the next refresh. Against Xvfb with RandR monitors and
headless sway with two outputs, one at scale 2."""
import os
import subprocess
import time
import unittest

from PIL import Image, ImageChops

from desktops import BACKGROUND, MonitorChecks, ScreenMixin, SwaySession, require, start_xorg_dummy, start_xvfb
from harness import ProgramTest, settings_file

SETTINGS = dict(globeMargin=10, backgroundRed=200, backgroundBlue=200)  # MonitorChecks' background


class X11MonitorsTest(MonitorChecks, ScreenMixin, ProgramTest):
    """Xvfb 2080x720 with a 1280x720 monitor and an 800x600 one beside it."""

    def setUp(self):
        super().setUp()
        require(self, "xrandr", "xwd")
        self.xvfb, self.display = start_xvfb(self, "2080x720")
        self.xrandr("--setmonitor", "A", "1280/338x720/190+0+0", "screen")
        self.xrandr("--setmonitor", "B", "800/211x600/159+1280+0", "none")
        del self.env["HELIORAMA_SCREEN"]
        del self.env["HELIORAMA_DESKTOP"]
        self.env["DISPLAY"] = self.display

    def xrandr(self, *args):
        subprocess.run(["xrandr", "-display", self.display, *args], check=True, capture_output=True)

    def test_each_monitor_a_whole_globe_also_after_a_hotplug_and_kept(self):
        self.write("GLOBE.CFG", settings_file(modeFlags=0x06, **SETTINGS))
        t = self.start_globe()
        self.assertIn("Globe diameter: 700", t.screen())  # the first monitor's, as set
        self.assertTrue(self.shows("ZGLOB000.BMP"))
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            self.assertEqual(im.size, (2080, 720))  # one picture spans the root window
        shot = self.screen()
        self.assert_whole_globe(shot, (0, 0, 1280, 720), 700, "the larger monitor")
        self.assert_whole_globe(shot, (1280, 0, 800, 600), 580, "the smaller monitor")  # 600 less the margins

        # The smaller monitor unplugged and a 640x480 one put lower down.
        self.xrandr("--delmonitor", "B")
        self.xrandr("--setmonitor", "C", "640/169x480/127+1280+120", "none")
        t.keys("r")
        self.refreshed(t, "ZGLOB001.BMP")
        self.assertTrue(self.shows("ZGLOB001.BMP"))
        shot = self.screen()
        self.assert_whole_globe(shot, (0, 0, 1280, 720), 700, "the larger monitor")
        self.assert_whole_globe(shot, (1280, 120, 640, 480), 460, "the new monitor")
        self.assertEqual(shot.getpixel((1600, 60)), BACKGROUND)  # where the old one was

        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(sorted(f for f in self.files() if f.startswith("ZGLOB")), ["ZGLOBE.BMP"])
        shot = self.screen()
        with Image.open(os.path.join(self.dir, "ZGLOBE.BMP")) as kept:
            self.assertIsNone(ImageChops.difference(shot, kept.convert("RGB")).getbbox())


class X11HotplugTest(MonitorChecks, ScreenMixin, ProgramTest):
    """Xorg's dummy driver: monitors that plug in and out change the screen's
    size, which every picture follows; a portrait monitor gets a globe as
    wide as it is."""

    def setUp(self):
        super().setUp()
        require(self, "xrandr", "import")
        self.display = start_xorg_dummy(self)
        for output, mode in (("DUMMY1", "800x600"), ("DUMMY2", "1024x768"), ("DUMMY3", "600x800")):
            self.xrandr("--addmode", output, mode)
        self.xrandr("--output", "DUMMY0", "--mode", "1280x720", "--pos", "0x0", "--primary",
                    "--output", "DUMMY1", "--mode", "800x600", "--pos", "1280x120")
        del self.env["HELIORAMA_SCREEN"]
        del self.env["HELIORAMA_DESKTOP"]
        self.env["DISPLAY"] = self.display

    def xrandr(self, *args):
        subprocess.run(["xrandr", "-display", self.display, *args], check=True, capture_output=True)

    def picture_size(self, name):
        with Image.open(os.path.join(self.dir, name)) as im:
            return im.size

    def test_the_screen_grows_and_shrinks_with_its_monitors(self):
        self.write("GLOBE.CFG", settings_file(modeFlags=0x06, **SETTINGS))
        t = self.start_globe()
        self.assertEqual(self.picture_size("ZGLOB000.BMP"), (2080, 720))

        # A third monitor, then a portrait one in its place.
        for picture, (output, mode, size) in (("ZGLOB001.BMP", ("DUMMY2", "1024x768", (3104, 768))),
                                              ("ZGLOB002.BMP", ("DUMMY3", "600x800", (2680, 800)))):
            if output == "DUMMY3":
                self.xrandr("--output", "DUMMY2", "--off")
            self.xrandr("--output", output, "--mode", mode, "--pos", "2080x0")
            t.keys("r")
            self.refreshed(t, picture)
            self.assertEqual(self.picture_size(picture), size)
            self.assertTrue(self.shows(picture))
            shot = self.screen()
            self.assertEqual(shot.size, size)
            width, height = map(int, mode.split("x"))
            self.assert_whole_globe(shot, (0, 0, 1280, 720), 700, "the first monitor")
            self.assert_whole_globe(shot, (1280, 120, 800, 600), 580, "the second monitor")
            self.assert_whole_globe(shot, (2080, 0, width, height), min(700, width - 20), "the new monitor")

        # Unplugged: the screen shrinks back, and so does the picture.
        self.xrandr("--output", "DUMMY3", "--off")
        t.keys("r")
        self.refreshed(t, "ZGLOB003.BMP")
        self.assertEqual(self.picture_size("ZGLOB003.BMP"), (2080, 720))
        self.assertTrue(self.shows("ZGLOB003.BMP"))
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)


class SwayMonitorsTest(MonitorChecks, SwaySession, ProgramTest):
    """sway headless: HEADLESS-1 2560x1600 at scale 2, then HEADLESS-2
    plugged in (sway 1.7 cannot unplug or disable a headless output)."""
    sway_config = "output * bg #336699 solid_color\n"

    def setUp(self):
        super().setUp()
        self.swaymsg("output HEADLESS-1 mode 2560x1600 scale 2")

    def output(self, name):
        return self.grim(name)

    def shows_exactly(self, name, picture, timeout=20):
        """Whether the output comes to show the picture file pixel for
        pixel, or (a colour) that colour all over."""
        if isinstance(picture, tuple):
            want = None
        else:
            with Image.open(os.path.join(self.dir, picture)) as im:
                want = im.convert("RGB")
        deadline = time.time() + timeout
        while time.time() < deadline:
            got = self.output(name)
            if want is None and got.getcolors() == [(got.size[0] * got.size[1], picture)]:
                return True
            if want is not None and got.size == want.size and ImageChops.difference(got, want).getbbox() is None:
                return True
            time.sleep(0.3)
        return False

    def test_each_output_its_own_sharp_globe_also_after_a_hotplug(self):
        self.write("GLOBE.CFG", settings_file(**SETTINGS))
        t = self.start_globe()
        self.assertIn("Globe diameter: 1580", t.screen())
        self.assertEqual(sorted(f for f in self.files() if f.startswith("ZGLOB")), ["ZGLOB000.BMP"])
        # The scaled output at its physical pixels, pixel for pixel.
        self.assertTrue(self.shows_exactly("HEADLESS-1", "ZGLOB000.BMP"))
        self.assert_whole_globe(self.output("HEADLESS-1"), (0, 0, 2560, 1600), 1580, "the scaled output")

        # A smaller output plugged in: its own picture from the next refresh.
        self.swaymsg("create_output")
        self.swaymsg("output HEADLESS-2 mode 800x600 position 1280 0")
        t.keys("r")
        self.refreshed(t, "ZGLOB001-2.BMP")
        self.assertEqual(sorted(f for f in self.files() if f.startswith("ZGLOB")),
                         ["ZGLOB001-2.BMP", "ZGLOB001.BMP"])
        self.assertTrue(self.shows_exactly("HEADLESS-1", "ZGLOB001.BMP"))
        self.assertTrue(self.shows_exactly("HEADLESS-2", "ZGLOB001-2.BMP"))
        self.assert_whole_globe(self.output("HEADLESS-2"), (0, 0, 800, 600), 580, "the smaller output")

        # Turned a quarter: a picture of its new shape.
        self.swaymsg("output HEADLESS-2 transform 90")
        t.keys("r")
        self.refreshed(t, "ZGLOB002-2.BMP")
        with Image.open(os.path.join(self.dir, "ZGLOB002-2.BMP")) as im:
            self.assertEqual(im.size, (600, 800))
        self.assertTrue(self.shows_exactly("HEADLESS-2", "ZGLOB002-2.BMP"))
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual([f for f in self.files() if f.startswith("ZGLOB")], [])
        for name in ("HEADLESS-1", "HEADLESS-2"):  # the configuration's background on both
            self.assertTrue(self.shows_exactly(name, (0x33, 0x66, 0x99)), name)

        # Kept: each output keeps its own picture.
        self.write("GLOBE.CFG", settings_file(modeFlags=0x06, **SETTINGS))
        t = self.start_globe("ZGLOB000-2.BMP")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(sorted(f for f in self.files() if f.startswith("ZGLOB")), ["ZGLOBE-2.BMP", "ZGLOBE.BMP"])
        self.assertTrue(self.shows_exactly("HEADLESS-1", "ZGLOBE.BMP"))
        self.assertTrue(self.shows_exactly("HEADLESS-2", "ZGLOBE-2.BMP"))


if __name__ == "__main__":
    unittest.main()
