"""globe on the heavy desktops, run by tools/test-desktops.sh (not part of
the normal test run): KDE Plasma's plasmashell on Xvfb, and GNOME Shell
headless. Each test checks the screen after a refresh, after a clear stop
(the user's wallpaper back, also after a crash) and after a keep stop."""
import glob
import os
import signal
import subprocess
import time
import unittest

from PIL import Image

from desktops import CrashMixin, ScreenMixin, start_session_bus, start_xvfb
from harness import ProgramTest, settings_file

BLUE = (0x33, 0x66, 0x99)


class DesktopCycle(CrashMixin, ScreenMixin):
    """The cycle every desktop goes through; set_users_wallpaper() and
    screen() come from the desktop's class."""

    def run_globe(self, keep=False):
        self.write("GLOBE.CFG", settings_file(globeMargin=10, modeFlags=0x06 if keep else 0x02))
        first = os.path.join(self.dir, "ZGLOB000.BMP")
        if os.path.exists(first):
            os.remove(first)  # a crashed run's: this run's own is awaited
        t = self.terminal()
        t.start("globe")
        t.wait_file(first)
        t.wait_for("Status: sleeping")
        self.assertEqual(t.row(9).strip(), "", "globe reported: " + t.row(9))
        return t

    def stop(self, t):
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)

    def test_refresh_clear_crash_and_keep(self):
        mine = os.path.join(self.dir, ".mine.png")
        Image.new("RGB", self.size, BLUE).save(mine)
        self.set_users_wallpaper(mine)
        self.assertTrue(self.shows(BLUE), "the user's wallpaper never showed")

        t = self.run_globe()
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            self.assertEqual(im.size, self.size)
        self.assertTrue(self.shows("ZGLOB000.BMP"), "the globe never showed")
        self.stop(t)
        self.assertTrue(self.shows(BLUE), "the user's wallpaper is not back")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "GLOBE.WALLPAPER")))

        t = self.run_globe()
        self.assertTrue(self.shows("ZGLOB000.BMP"))
        self.crash_then_clear(t)
        self.assertTrue(self.shows(BLUE), "the user's wallpaper is not back after a crash")

        # Kept, then a later run that clears still knows the user's.
        t = self.run_globe(keep=True)
        self.stop(t)
        self.assertTrue(self.shows("ZGLOBE.BMP"), "the kept picture is not shown")
        t = self.run_globe()
        self.stop(t)
        self.assertTrue(self.shows(BLUE), "the user's wallpaper is not back after a kept picture")


def kde_tool(name):
    found = glob.glob("/usr/lib/*/libexec/" + name)
    return found[0] if found else name


class KdeDesktopTest(DesktopCycle, ProgramTest):
    """Plasma 5 plasmashell on Xvfb with openbox and a private session bus."""
    size = (800, 600)

    def setUp(self):
        super().setUp()
        self.xvfb, self.display = start_xvfb("%dx%d" % self.size)
        home = os.path.join(self.dir, ".home")
        os.mkdir(home)
        del self.env["HELIORAMA_SCREEN"]
        del self.env["HELIORAMA_DESKTOP"]
        self.env.update(DISPLAY=self.display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CURRENT_DESKTOP="KDE")
        address, self.bus_pid = start_session_bus(dict(os.environ, **self.env))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        env = dict(os.environ, **self.env)
        self.helpers = [subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
                        for command in (["openbox"], [kde_tool("kactivitymanagerd")], ["plasmashell"])]
        deadline = time.time() + 60
        while self.script("print(desktops().length)").strip() in ("", "0"):
            self.assertLess(time.time(), deadline, "plasmashell did not start")
            time.sleep(0.5)
        time.sleep(2)  # its own wallpaper drawn

    def tearDown(self):
        super().tearDown()
        for p in reversed(self.helpers + [self.xvfb]):
            p.terminate()
            p.wait()
        os.kill(self.bus_pid, signal.SIGTERM)

    def script(self, text):
        return subprocess.run(["qdbus", "org.kde.plasmashell", "/PlasmaShell",
                               "org.kde.PlasmaShell.evaluateScript", text],
                              capture_output=True, text=True, env=dict(os.environ, **self.env)).stdout

    def set_users_wallpaper(self, path):
        subprocess.run(["plasma-apply-wallpaperimage", path], check=True, capture_output=True,
                       env=dict(os.environ, **self.env))


if __name__ == "__main__":
    unittest.main()
