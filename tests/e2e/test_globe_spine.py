"""globe's start-up, image cycle and orderly stop, on a real terminal."""
import os
import shutil
import signal
import subprocess
import time
import unittest

import gi
from PIL import Image

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

from harness import BIN, ProgramTest, settings_file

SLEEPING = "Status: sleeping"


class GlobeSpineTest(ProgramTest):

    def test_first_start_notice_defaults_then_sigterm_clears_background(self):
        t = self.terminal()
        t.start("globe")
        t.wait_for("GLOBE.CFG old, not found or incorrect. Creating one.")
        self.assertEqual(t.row(8)[14:66], "GLOBE.CFG old, not found or incorrect. Creating one.")
        self.assertEqual(t.row(9)[27:53], "Press any key to continue.")
        self.assertEqual(len(self.read("GLOBE.CFG")), 48)
        t.keys("x")
        t.wait_for("Waiting startup delay. Please, wait.")
        self.assertEqual(t.row(8)[22:58], "Waiting startup delay. Please, wait.")
        self.wait_published(1)
        t.wait_for(SLEEPING)
        self.assertEqual(t.row(11)[22:58], "          Status: sleeping          ")
        self.assertEqual(self.files(), ["GLOBE.CFG", "ZGLOB000.BMP"])
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            self.assertEqual(im.size, (160, 100))
        os.kill(t.pid("globe"), signal.SIGTERM)
        self.assertEqual(t.exit_status(), 0)
        self.assertTerminalRestored(t)
        self.assertEqual(self.files(), ["GLOBE.CFG"])
        self.assertEqual(self.desktop_lines(),
                         ["BACKGROUND=%s/ZGLOB000.BMP" % self.dir, "BACKGROUND=none"])

    def test_ctrl_c_with_save_on_exit_keeps_the_image_and_next_start_deletes_it(self):
        os.mkdir(os.path.join(self.dir, "img"))
        self.env["GLOBETMP"] = os.path.join(self.dir, "img")  # no trailing slash
        self.write("GLOBE.CFG", settings_file(modeFlags=0x06))
        t = self.terminal()
        t.start("globe")
        self.wait_published(1)
        t.keys("C-c")
        self.assertEqual(t.exit_status(), 0)
        self.assertTerminalRestored(t)
        self.assertEqual(self.files("img"), ["ZGLOBE.BMP"])
        kept = os.path.join(self.dir, "img", "ZGLOBE.BMP")
        self.assertEqual(self.desktop_lines(), ["BACKGROUND=%s/img/ZGLOB000.BMP" % self.dir,
                                                "BACKGROUND=" + kept])
        # The next run removes the kept image once its first image shows.
        again = self.terminal()
        again.start("globe")
        self.wait_published(3)
        deadline = time.time() + 5
        while len(self.files("img")) > 1 and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.files("img"), ["ZGLOB000.BMP"])
        os.kill(again.pid("globe"), signal.SIGINT)
        self.assertEqual(again.exit_status(), 0)

    def test_a_second_copy_is_refused(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        self.wait_published(1)
        second = subprocess.run([os.path.join(BIN, "globe")], cwd=self.dir, env=dict(
            os.environ, **self.env), capture_output=True, text=True, timeout=10)
        self.assertEqual(second.returncode, 1)
        # Without a terminal it is a background start: its message goes to
        # standard error.
        self.assertEqual(second.stderr, "globe is already running; only one copy can run at a time.\n")
        # Started by a launcher (--hold), its window keeps the message until Enter.
        held = self.terminal()
        held.start("globe", args=("--hold",))
        held.wait_for("globe is already running; only one copy can run at a time.")
        held.wait_for("Press Enter to close.")
        time.sleep(0.5)
        self.assertFalse(os.path.exists(held.status_file))
        held.keys("Enter")
        self.assertEqual(held.exit_status(), 1)
        os.kill(t.pid("globe"), signal.SIGTERM)
        self.assertEqual(t.exit_status(), 0)

    def test_an_upgrade_under_the_running_program_is_said(self):
        # Installed as a package manager does: the new file renamed over the old.
        bin_dir = os.path.join(self.dir, "bin")
        os.mkdir(bin_dir)
        program = os.path.join(bin_dir, "globe")
        shutil.copy(os.path.join(BIN, "globe"), program)
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start(program)
        self.refreshed(t, "ZGLOB000.BMP")
        self.assertNotIn("upgraded", t.screen())
        shutil.copy(os.path.join(BIN, "globe"), program + ".new")
        os.replace(program + ".new", program)
        t.keys("r")
        self.refreshed(t, "ZGLOB001.BMP")
        self.assertEqual(t.row(9).rstrip(), "globe was upgraded: start it again to use the new version")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)

    def test_unwritable_image_directory_is_a_fatal_error(self):
        self.env["GLOBETMP"] = os.path.join(self.dir, "no-such-dir/")
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        self.assertEqual(t.exit_status(), 1)
        self.assertTerminalRestored(t)
        self.assertIn("Error opening output file", t.screen())
        self.assertEqual(self.files(), ["GLOBE.CFG"])
        self.assertEqual(self.desktop_lines(), [])

    def test_image_shows_the_background_colour_at_an_odd_width(self):
        self.env["HELIORAMA_SCREEN"] = "101x37"
        self.write("GLOBE.CFG", settings_file(backgroundBlue=10, backgroundGreen=20,
                                              backgroundRed=30, globeMargin=5))
        t = self.terminal()
        t.start("globe")
        self.wait_published(1)
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            self.assertEqual(im.size, (101, 37))
            for corner in [(0, 0), (100, 0), (0, 36), (100, 36)]:
                self.assertEqual(im.getpixel(corner), (30, 20, 10))
        self.assertEqual(os.path.getsize(os.path.join(self.dir, "ZGLOB000.BMP")), 26 + 304 * 37)
        # The loader GNOME, XFCE and their relatives use reads the same pixels.
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(os.path.join(self.dir, "ZGLOB000.BMP"))
        self.assertEqual((pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_n_channels()),
                         (101, 37, 3))
        data, stride = pixbuf.get_pixels(), pixbuf.get_rowstride()
        rows = b"".join(data[y * stride:y * stride + 303] for y in range(37))
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            self.assertEqual(rows, im.convert("RGB").tobytes())
        os.kill(t.pid("globe"), signal.SIGTERM)
        self.assertEqual(t.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
