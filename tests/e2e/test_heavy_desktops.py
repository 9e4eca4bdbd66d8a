"""globe on the heavy desktops, run by tools/test-desktops.sh (not part of
the normal test run): KDE Plasma's plasmashell, Cinnamon, MATE, LXQt and
LXDE on Xvfb, and GNOME Shell headless. Each test checks the screen after a refresh, after a clear stop
(the user's wallpaper back, also after a crash) and after a keep stop."""
import glob
import os
import signal
import subprocess
import time
import unittest

from gi.repository import Gio, GLib
from PIL import Image, ImageChops

from desktops import (BACKGROUND, CrashMixin, MonitorChecks, ScreenMixin, end_session_bus, require, start,
                      start_session_bus, start_xvfb)
from harness import ProgramTest, settings_file

BLUE = (0x33, 0x66, 0x99)
ORANGE = (0xcc, 0x66, 0x11)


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
        self.assertFalse(os.path.exists(self.record()))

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

        # A wallpaper the user picks while globe runs stays at the clear stop.
        t = self.run_globe()
        picked = os.path.join(self.dir, ".picked.png")
        Image.new("RGB", self.size, ORANGE).save(picked)
        self.set_users_wallpaper(picked)
        self.assertTrue(self.shows(ORANGE), "the user's new pick never showed")
        self.stop(t)
        self.assertTrue(self.shows(ORANGE, timeout=5), "the user's new pick was overwritten")
        self.assertFalse(os.path.exists(self.record()))


def kde_tool(name):
    found = glob.glob("/usr/lib/*/libexec/" + name)
    return found[0] if found else name


class KdeDesktopTest(DesktopCycle, ProgramTest):
    """Plasma 5 plasmashell on Xvfb with openbox and a private session bus."""
    size = (800, 600)

    def setUp(self):
        super().setUp()
        require(self, "openbox", "plasmashell", "dbus-daemon")
        xvfb, self.display = start_xvfb(self, "%dx%d" % self.size)
        home = os.path.join(self.dir, ".home")
        os.mkdir(home)
        del self.env["HELIORAMA_SCREEN"]
        del self.env["HELIORAMA_DESKTOP"]
        self.env.update(DISPLAY=self.display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CURRENT_DESKTOP="KDE")
        address, bus_pid = start_session_bus(dict(os.environ, **self.env))
        self.addCleanup(end_session_bus, address, bus_pid)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        env = dict(os.environ, **self.env)
        for command in (["openbox"], [kde_tool("kactivitymanagerd")], ["plasmashell"]):
            start(self, command, env=env)
        deadline = time.time() + 60
        while self.script("print(desktops().length)").strip() in ("", "0"):
            self.assertLess(time.time(), deadline, "plasmashell did not start")
            time.sleep(0.5)
        time.sleep(2)  # its own wallpaper drawn

    def script(self, text):
        return subprocess.run(["qdbus", "org.kde.plasmashell", "/PlasmaShell",
                               "org.kde.PlasmaShell.evaluateScript", text],
                              capture_output=True, text=True, env=dict(os.environ, **self.env)).stdout

    def set_users_wallpaper(self, path):
        subprocess.run(["plasma-apply-wallpaperimage", path], check=True, capture_output=True,
                       env=dict(os.environ, **self.env))


SYSTEM_BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/> <allow own="*"/>
    <allow send_type="method_call"/> <allow send_type="signal"/>
    <allow send_type="method_return"/> <allow send_type="error"/>
    <allow receive_type="method_call"/> <allow receive_type="signal"/>
    <allow receive_type="method_return"/> <allow receive_type="error"/>
  </policy>
</busconfig>
"""


class GnomeShell(ProgramTest):
    """GNOME Shell 43 headless (Wayland, a virtual monitor) on a private
    session bus, with the settings in dconf; a private system bus stands in
    for the machine's, which the shell asks for logind. globe asks mutter
    for the monitors."""
    size = (800, 600)
    monitors = ["800x600"]
    scale = 1
    features = "[]"

    def setUp(self):
        super().setUp()
        require(self, "gnome-shell", "dbus-daemon", "gsettings")
        home = os.path.join(self.dir, ".home")
        os.mkdir(home)
        socket = os.path.join(self.dir, ".system_bus")
        with open(os.path.join(self.dir, ".system.conf"), "w") as f:
            f.write(SYSTEM_BUS % socket)
        system = subprocess.run(["dbus-daemon", "--config-file=" + os.path.join(self.dir, ".system.conf"),
                                 "--fork", "--print-pid=1"], capture_output=True, text=True, check=True)
        self.addCleanup(os.kill, int(system.stdout), signal.SIGTERM)
        del self.env["HELIORAMA_DESKTOP"]
        del self.env["HELIORAMA_SCREEN"]
        self.env.update(HOME=home,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CURRENT_DESKTOP="GNOME",
                        DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + socket)
        address, bus_pid = start_session_bus(dict(os.environ, **self.env))
        self.addCleanup(end_session_bus, address, bus_pid)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        env = dict(os.environ, **self.env)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.env["DISPLAY"] = ""  # no X display for globe: the shell runs no Xwayland here
        for schema, key, value in (("org.gnome.desktop.interface", "scaling-factor", str(self.scale)),
                                   ("org.gnome.mutter", "experimental-features", self.features)):
            subprocess.run(["gsettings", "set", schema, key, value], env=env, check=True)
        command = ["gnome-shell", "--headless"]
        for m in self.monitors:
            command += ["--virtual-monitor", m]
        start(self, command, env=env)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.addCleanup(self.bus.close_sync, None)
        deadline = time.time() + 120  # a cold start on a busy machine
        while self.overview_active() is None:
            self.assertLess(time.time(), deadline, "gnome-shell did not start")
            time.sleep(0.5)
        # Only this name may take screenshots.
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", ("org.gnome.Screenshot", 4)))

    def call(self, name, path, interface, method, args):
        return self.bus.call_sync(name, path, interface, method, args, None, 0, 20000, None).unpack()

    def overview_active(self):
        """Whether the shell shows its overview; None before it runs."""
        try:
            return self.call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")))[0]
        except GLib.Error:
            return None

    def screen(self):
        # The shell opens its overview at the start (with an animation): the
        # desktop shows once it is closed.
        while self.overview_active():
            self.call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.gnome.Shell", "OverviewActive", GLib.Variant("b", False))))
            time.sleep(1)
        shot = os.path.join(self.dir, ".shot.png")
        self.call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
                  "Screenshot", GLib.Variant("(bbs)", (False, False, shot)))
        with Image.open(shot) as im:
            return im.convert("RGB")

    def points(self, w, h):
        # Below the top bar and its notifications.
        return [(w // 2, h // 2), (w // 2 - 20, h // 2 - 20), (w // 2 + 20, h // 2 + 20),
                (w // 2, h * 4 // 5), (5, h - 5)]

    def set_users_wallpaper(self, path):
        for key, value in (("picture-uri", "'file://%s'" % path), ("picture-uri-dark", "'file://%s'" % path),
                           ("picture-options", "'zoom'")):
            subprocess.run(["gsettings", "set", "org.gnome.desktop.background", key, value], check=True,
                           env=dict(os.environ, **self.env))


class GnomeShellDesktopTest(GnomeShell, DesktopCycle):
    pass


class GnomeShellMonitorsTest(MonitorChecks, GnomeShell):
    """Two monitors of different sizes at scale 2 in mutter's logical layout
    (fractional scaling on): the picture spans them at twice the layout's
    size, each monitor's area a globe of its own at its physical pixels."""
    monitors = ["2560x1600", "1280x720"]
    scale = 2
    features = "['scale-monitor-framebuffer']"
    picture_size = (3840, 1600)
    areas = [((0, 0, 2560, 1600), 1580), ((2560, 0, 1280, 720), 700)]  # the first one's diameter is shown
    exact = 2  # the monitors whose areas the screen shows pixel for pixel

    def test_each_monitor_a_whole_sharp_globe(self):
        self.arrange()
        self.write("GLOBE.CFG", settings_file(globeMargin=10, backgroundRed=200, backgroundBlue=200))
        t = self.start_globe()
        self.assertEqual(t.row(9).strip(), "", "globe reported: " + t.row(9))
        self.assertIn("Globe diameter: %d" % self.areas[0][1], t.screen())
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            picture = im.convert("RGB")
        self.assertEqual(picture.size, self.picture_size)
        for (x, y, w, h), diameter in self.areas:
            self.assert_whole_globe(picture, (x, y, w, h), diameter, "monitor at %d,%d" % (x, y))
        # The screen, once GNOME's fade to the picture is over.
        deadline = time.time() + 20
        problems = self.screen_problems(picture)
        while problems:
            self.assertLess(time.time(), deadline, problems)
            time.sleep(0.5)
            problems = self.screen_problems(picture)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)

    def screen_problems(self, picture):
        """What the screen shows unlike the picture: each monitor's area
        pixel for pixel below the top bar and its notices where GNOME shows
        it unscaled; elsewhere the globe's width at its middle row and its
        bottom, give or take GNOME's blur."""
        shot = self.screen()
        if shot.size != picture.size:
            return ["the screen is %dx%d" % shot.size]
        problems = []
        for k, ((x, y, w, h), diameter) in enumerate(self.areas):
            if k < self.exact:
                box = (x, y + h // 3, x + w, y + h)
                differ = ImageChops.difference(shot.crop(box), picture.crop(box)).getbbox()
                if differ:
                    problems.append("monitor at %d,%d differs in %s" % (x, y, differ))
                continue
            top, middle = y + (h - diameter) // 2, y + h // 2

            def globe(point):
                return max(abs(a - b) for a, b in zip(shot.getpixel(point), BACKGROUND)) > 40
            on = [c for c in range(x, x + w) if globe((c, middle))] or [-1]
            down = [r for r in range(middle, y + h) if globe((x + w // 2, r))] or [-1]
            for got, want in ((on[0], x + (w - diameter) // 2), (on[-1], x + (w + diameter) // 2 - 1),
                              (down[-1], top + diameter - 1)):
                if abs(got - want) > 4:
                    problems.append("monitor at %d,%d: globe edge at %d, not %d" % (x, y, got, want))
        return problems

    def arrange(self):
        pass  # as the shell starts them


class GnomeShellMixedScalesTest(GnomeShellMonitorsTest):
    """A 2560x1600 panel at scale 2 and a 1280x720 monitor at scale 1 beside
    it, in the logical layout: one spanned picture cannot be sharp on both.
    It is made at scale 2, sharp on the panel; GNOME shrinks the other
    monitor's area to half, a whole globe still."""
    scale = 1
    picture_size = (5120, 1600)
    areas = [((0, 0, 2560, 1600), 1580), ((2560, 0, 2560, 1440), 1420)]
    exact = 1

    def arrange(self):
        config = "org.gnome.Mutter.DisplayConfig"
        serial = self.call(config, "/org/gnome/Mutter/DisplayConfig", config, "GetCurrentState", None)[0]
        self.call(config, "/org/gnome/Mutter/DisplayConfig", config, "ApplyMonitorsConfig", GLib.Variant(
            "(uua(iiduba(ssa{sv}))a{sv})",
            (serial, 1, [(0, 0, 2.0, 0, True, [("Meta-0", "2560x1600@60.000", {})]),
                         (1280, 0, 1.0, 0, False, [("Meta-1", "1280x720@60.000", {})])], {})))


class GnomeShellPhysicalMonitorsTest(GnomeShellMonitorsTest):
    """The same in mutter's usual (physical) layout at scale 1: the picture
    is the monitors side by side."""
    monitors = ["1280x720", "800x600"]
    scale = 1
    features = "[]"
    picture_size = (2080, 720)
    areas = [((0, 0, 1280, 720), 700), ((1280, 0, 800, 600), 580)]


if __name__ == "__main__":
    unittest.main()


class XSessionDesktop(DesktopCycle):
    """A desktop whose own programs draw a desktop window over the root of
    an 800x600 Xvfb, with a private home and session bus; `programs` start
    it, and it is ready once `xwininfo -root -tree` lists `ready`."""
    size = (800, 600)
    current_desktop = ""
    programs = []
    program_env = {}
    ready = ""

    def setUp(self):
        super().setUp()
        require(self, "xwininfo", "dbus-daemon", *[p[0] for p in self.programs])
        xvfb, self.display = start_xvfb(self, "%dx%d" % self.size)
        self.home = os.path.join(self.dir, ".home")
        os.mkdir(self.home)
        del self.env["HELIORAMA_SCREEN"]
        del self.env["HELIORAMA_DESKTOP"]  # detected from XDG_CURRENT_DESKTOP
        self.env.update(DISPLAY=self.display, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CURRENT_DESKTOP=self.current_desktop, XDG_RUNTIME_DIR=self.runtime)
        self.prepare_home()
        address, bus_pid = start_session_bus(dict(os.environ, **self.env))
        self.addCleanup(end_session_bus, address, bus_pid)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.prepare_session()
        env = dict(os.environ, **self.env, **self.program_env)
        for command in self.programs:
            start(self, command, env=env)
        deadline = time.time() + 90
        while self.ready not in self.windows():
            self.assertLess(time.time(), deadline, "%s did not start" % self.current_desktop)
            time.sleep(0.5)
        time.sleep(2)  # its own wallpaper drawn

    def prepare_home(self):
        pass

    def prepare_session(self):
        pass

    def windows(self):
        return subprocess.run(["xwininfo", "-display", self.display, "-root", "-tree"],
                              capture_output=True, text=True).stdout

    def run_tool(self, *command):
        subprocess.run(command, check=True, capture_output=True, env=dict(os.environ, **self.env))


class MateDesktopTest(XSessionDesktop, ProgramTest):
    """MATE 1.26: caja's desktop window, marco, the settings daemon."""
    current_desktop = "MATE"
    programs = [["marco"], ["mate-settings-daemon"], ["caja", "-n", "--force-desktop"]]
    ready = '("desktop_window" "Caja")  800x600'

    def set_users_wallpaper(self, path):
        self.run_tool("gsettings", "set", "org.mate.background", "picture-options", "stretched")
        self.run_tool("gsettings", "set", "org.mate.background", "picture-filename", path)


class LxqtDesktopTest(XSessionDesktop, ProgramTest):
    """LXQt 1.2: pcmanfm-qt's desktop under lxqt-session, with openbox."""
    current_desktop = "LXQt"
    programs = [["startlxqt"]]
    ready = '("pcmanfm-qt" "pcmanfm-qt")  800x600'

    def prepare_home(self):
        os.makedirs(os.path.join(self.home, ".config", "lxqt"))
        with open(os.path.join(self.home, ".config", "lxqt", "session.conf"), "w") as f:
            f.write("[General]\nwindow_manager=openbox\n")

    def set_users_wallpaper(self, path):
        self.run_tool("pcmanfm-qt", "--profile=lxqt", "--set-wallpaper=" + path, "--wallpaper-mode=stretch")


class LxqtTwoMonitorsTest(MonitorChecks, LxqtDesktopTest):
    """LXQt on two monitors (RandR monitors of an Xvfb screen): pcmanfm-qt
    draws one window over both, which shows globe's spanned picture, a
    whole globe centred on each monitor; the user's stretched picture comes
    back stretched."""
    size = (2080, 720)
    monitors = [(0, 0, 1280, 720), (1280, 0, 800, 600)]
    ready = '("pcmanfm-qt" "pcmanfm-qt")  2080x720'

    def prepare_session(self):
        for name, (x, y, w, h), output in zip("AB", self.monitors, ("screen", "none")):
            subprocess.run(["xrandr", "--display", self.display, "--setmonitor", name,
                            "%d/%dx%d/%d+%d+%d" % (w, w // 4, h, h // 4, x, y), output], check=True)

    def quadrants(self):
        """The screen at four points: stretched, the user's picture below
        shows each quadrant's colour there."""
        shot = self.screen()
        return [shot.getpixel(p) for p in ((200, 5), (1900, 5), (200, 715), (1900, 715))]

    def test_a_whole_globe_on_each_monitor_and_the_users_stretch_back(self):
        mine = os.path.join(self.dir, ".quadrants.png")
        picture = Image.new("RGB", (320, 180), ORANGE)
        picture.paste(BLUE, (0, 0, 160, 90))
        picture.paste((0x11, 0xcc, 0x66), (160, 90, 320, 180))
        picture.save(mine)
        self.set_users_wallpaper(mine)
        stretched = [BLUE, ORANGE, ORANGE, (0x11, 0xcc, 0x66)]
        deadline = time.time() + 20
        while self.quadrants() != stretched:
            self.assertLess(time.time(), deadline, "the user's stretched picture never showed")
            time.sleep(0.3)

        # The monitor tests' background, around a whole globe on each.
        self.write("GLOBE.CFG", settings_file(globeMargin=10, backgroundRed=200, backgroundBlue=200))
        t = self.terminal()
        t.start("globe")
        self.refreshed(t, "ZGLOB000.BMP")
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            made = im.convert("RGB")
        self.assertEqual(made.size, self.size)
        for monitor, diameter in zip(self.monitors, (700, 580)):
            self.assert_whole_globe(made, monitor, diameter, "monitor at %d" % monitor[0])
        # On the screen pixel for pixel, but for pcmanfm-qt's icons (left).
        deadline = time.time() + 20
        while ImageChops.difference(self.screen().crop((200, 0) + self.size), made.crop((200, 0) + self.size)).getbbox():
            self.assertLess(time.time(), deadline, "the spanned picture is not shown as made")
            time.sleep(0.3)
        self.stop(t)
        deadline = time.time() + 20
        while self.quadrants() != stretched:
            self.assertLess(time.time(), deadline, "the user's picture did not come back stretched")
            time.sleep(0.3)


class LxdeDesktopTest(XSessionDesktop, ProgramTest):
    """LXDE: pcmanfm's desktop under lxsession, with openbox."""
    current_desktop = "LXDE"
    programs = [["startlxde"]]
    ready = '("pcmanfm" "Pcmanfm")  800x600'

    def set_users_wallpaper(self, path):
        self.run_tool("pcmanfm", "--profile", "LXDE", "--set-wallpaper=" + path, "--wallpaper-mode=stretch")

    def test_x11_names_the_desktop_window_that_hides_it(self):
        self.env["HELIORAMA_DESKTOP"] = "x11"
        self.write("GLOBE.CFG", settings_file(globeMargin=10))
        t = self.terminal()
        t.start("globe")
        said = "Wallpaper not changed: pcmanfm covers it: use HELIORAMA_DESKTOP=lxde"
        t.wait_for(said[:80])  # row 9 holds 80 characters
        t.wait_for("Status: sleeping")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "ZGLOB000.BMP")))  # not shown: not kept
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)


class CinnamonDesktopTest(XSessionDesktop, ProgramTest):
    """Cinnamon 5.6: cinnamon-session with muffin drawing the background
    (software GL) and nemo's desktop over it."""
    current_desktop = "X-Cinnamon"
    programs = [["cinnamon-session-cinnamon"]]
    program_env = {"LIBGL_ALWAYS_SOFTWARE": "1"}
    ready = '("nemo-desktop" "Nemo-desktop")'

    def prepare_session(self):
        # nemo's desktop refuses root otherwise.
        self.run_tool("gsettings", "set", "org.nemo.preferences", "treat-root-as-normal", "true")

    def set_users_wallpaper(self, path):
        self.run_tool("gsettings", "set", "org.cinnamon.desktop.background", "picture-options", "stretched")
        self.run_tool("gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", "file://" + path)
