"""The control panel in a real terminal: keys, prompts, the settings file."""
import os
import pty
import subprocess
import time
import unittest

from PIL import Image

from harness import BIN, ProgramTest, settings_file


class GlobePanelTest(ProgramTest):

    def start(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        self.wait_published(1)
        t.wait_for("Q: Quit Heliorama")
        return t

    def wait_cfg_byte(self, offset, value):
        deadline = time.time() + 10
        while time.time() < deadline:
            if self.read("GLOBE.CFG")[offset] == value:
                return
            time.sleep(0.05)
        self.fail("GLOBE.CFG byte %d never became %d" % (offset, value))

    def test_panel_written_to_a_file_keeps_each_field_apart(self):
        # Keys from a terminal, the screen into a file (globe > panel.txt).
        self.write("GLOBE.CFG", settings_file(gmtOffset=3, angleDegrees=45))
        master, slave = pty.openpty()
        with open(os.path.join(self.dir, "panel.txt"), "w") as out:
            p = subprocess.Popen([os.path.join(BIN, "globe")], cwd=self.dir, env=dict(os.environ, **self.env),
                                 stdin=slave, stdout=out, stderr=subprocess.DEVNULL)
            self.wait_published(1)
            os.write(master, b"q")
            self.assertEqual(p.wait(10), 0)
        os.close(master)
        os.close(slave)
        lines = [line.strip() for line in self.read("panel.txt").decode().replace("\r", "").split("\n")]
        for field in ("GMT: 3", "Earth angle: 45", "Refresh every: 30 minutes", "Q: Quit Heliorama",
                      "Status: sleeping"):
            self.assertIn(field, lines)

    def test_change_a_value_refresh_and_quit(self):
        t = self.start()
        t.keys("1")
        t.wait_for("New value? (-12,12):")
        t.keys("-5", "Enter")
        t.wait_for("GMT: -5")
        self.wait_cfg_byte(1, 0xFB)
        self.assertEqual(self.read("GLOBE.CFG")[1:5], bytes([0xFB, 0xFF, 0xFF, 0xFF]))

        t.keys("r")
        self.wait_published(2)
        self.assertEqual(self.files(), ["GLOBE.CFG", "ZGLOB001.BMP"])

        t.keys("Q")
        self.assertEqual(t.exit_status(), 0)
        self.assertTerminalRestored(t)
        self.assertEqual(self.files(), ["GLOBE.CFG"])
        self.assertEqual(self.desktop_lines(), ["BACKGROUND=%s/ZGLOB000.BMP" % self.dir,
                                                "BACKGROUND=%s/ZGLOB001.BMP" % self.dir,
                                                "BACKGROUND=none"])

    def test_looks_page_shows_each_change_at_once_and_leaving_adds_none(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.start_globe()
        t.keys("v")
        t.wait_for("Looks (heliorama.conf)")
        t.keys("4")  # smooth maps on: its picture while the page stays open
        t.wait_file(os.path.join(self.dir, "ZGLOB001.BMP"), timeout=5)
        t.wait_for("Smooth maps: yes")
        t.keys("5")
        t.wait_file(os.path.join(self.dir, "ZGLOB002.BMP"), timeout=5)
        t.keys("x")  # back: no picture of its own
        t.wait_for("Status: sleeping")
        t.keys("r")
        self.refreshed(t, "ZGLOB003.BMP")
        self.assertEqual(self.desktop_lines(), ["BACKGROUND=%s/ZGLOB00%d.BMP" % (self.dir, k) for k in range(4)])
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)

    def test_the_lock_picture_is_written_at_each_refresh(self):
        """lock_picture: each refresh also writes the first monitor's
        picture as PNG, at the screen's size, as the desktop's picture."""
        lock = os.path.join(self.dir, "lock.png")
        self.write("GLOBE.CFG", settings_file())
        self.write("heliorama.conf", ("lock_picture = %s\n" % lock).encode())
        t = self.start_globe()
        for n in (0, 1):
            if n:
                t.keys("r")
                self.refreshed(t, "ZGLOB001.BMP")
            with Image.open(lock) as png, Image.open(os.path.join(self.dir, "ZGLOB00%d.BMP" % n)) as bmp:
                self.assertEqual((png.format, png.mode, png.size), ("PNG", "RGB", bmp.size))
                self.assertEqual(png.tobytes(), bmp.convert("RGB").tobytes(), n)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertTrue(os.path.exists(lock))  # the lock screen's, not globe's to remove

    def test_a_maps_message_goes_once_it_reads(self):
        self.write("GLOBE.CFG", settings_file())
        self.write("heliorama.conf", b"city_lights = yes\nnight_map = lights.png\n")
        t = self.start_globe()
        t.wait_for("City lights: lights.png: No such file or directory; drawn without them")
        Image.new("RGB", (64, 32), (250, 220, 120)).save(os.path.join(self.dir, "lights.png"))
        t.keys("r")
        self.refreshed(t, "ZGLOB001.BMP")
        self.assertEqual(t.row(9).strip(), "")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)

    def test_special_keys_are_swallowed_whole_and_flips_show(self):
        t = self.start()
        for key in ["Home", "Up", "F1", "End"]:
            t.keys(key)
        t.keys("3")
        t.wait_for("Sun angle: 0")
        self.assertNotIn("New value?", t.screen())  # Home (ESC [ 1 ~) is not the key 1
        self.assertEqual(t.row(13)[40:59], "2: Change sun angle")
        t.keys("f")
        t.wait_for("Exit mode:  save background")
        self.wait_cfg_byte(5, 0x07)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(self.files(), ["GLOBE.CFG", "ZGLOBE.BMP"])
        self.assertEqual(self.desktop_lines()[-1], "BACKGROUND=%s/ZGLOBE.BMP" % self.dir)


if __name__ == "__main__":
    unittest.main()
