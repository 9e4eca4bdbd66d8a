"""globe making real wallpapers: the X11 root window under Xvfb, and GNOME's
settings through GSettings' keyfile back-end."""
import os
import signal
import subprocess
import time
import unittest

from PIL import Image

from desktops import (CrashMixin, ScreenMixin, SwaySession, XfceSession, end_session_bus, require, start, start_session_bus,
                      start_xvfb)
from harness import BIN, ProgramTest, settings_file


class X11DesktopTest(CrashMixin, ProgramTest):
    """The root window as the screen shows it: plain, or drawn by a
    compositor from the published root pixmap (the subclasses below)."""
    compositor = None

    def setUp(self):
        super().setUp()
        require(self, "xwd", "xprop", *(["openbox", self.compositor[0]] if self.compositor else []))
        self.xvfb, self.display = start_xvfb(self, "320x200")
        del self.env["HELIORAMA_SCREEN"]      # the size comes from the display
        del self.env["HELIORAMA_DESKTOP"]     # detected: a display, no known desktop
        self.env["DISPLAY"] = self.display
        if self.compositor:
            for command in (["openbox"], self.compositor):
                start(self, command, env=dict(os.environ, DISPLAY=self.display))
                time.sleep(0.3)

    def screen_shows(self, expected, what):
        """Waits until the screen shows `expected` (RGB bytes, or one colour)."""
        deadline = time.time() + 10
        while True:
            got = self.root_picture()
            if got == expected or (isinstance(expected, tuple) and
                                   set(zip(got[0::3], got[1::3], got[2::3])) == {expected}):
                return
            if time.time() > deadline:
                self.fail("the screen does not show %s" % what)
            time.sleep(0.1)

    def root_property(self, name):
        out = subprocess.run(["xprop", "-display", self.display, "-root", name],
                             capture_output=True, text=True).stdout
        return out.split("#")[-1].strip() if "PIXMAP" in out else None

    def root_picture(self):
        shot = os.path.join(self.dir, ".root.png")
        xwd = subprocess.run(["xwd", "-display", self.display, "-root", "-silent"],
                             capture_output=True, check=True).stdout
        subprocess.run(["convert", "xwd:-", "png24:" + shot], input=xwd, check=True)
        with Image.open(shot) as im:
            return im.convert("RGB").tobytes()

    def wait_property_change(self, old):
        deadline = time.time() + 20
        while time.time() < deadline:
            now = self.root_property("_XROOTPMAP_ID")
            if now and now != old and self.root_property("ESETROOT_PMAP_ID") == now:
                return now
            time.sleep(0.05)
        self.fail("_XROOTPMAP_ID never changed from %s" % old)

    def test_root_window_shows_each_image_and_is_cleared_at_the_stop(self):
        self.write("GLOBE.CFG", settings_file(paintStars=1, cityDiameter=2, globeMargin=10))
        t = self.terminal()
        t.start("globe")
        first = self.wait_property_change(None)
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            self.assertEqual(im.size, (320, 200))
            self.screen_shows(im.convert("RGB").tobytes(), "the first image")

        t.keys("3")  # static sun: the next picture differs
        t.wait_for("Static sun: yes")
        t.keys("r")
        second = os.path.join(self.dir, "ZGLOB001.BMP")
        t.wait_file(second)
        with Image.open(second) as im:
            self.screen_shows(im.convert("RGB").tobytes(), "the second image")
        # Drawn into the same pixmap, published again.
        self.assertEqual(self.root_property("_XROOTPMAP_ID"), first)

        # No wallpaper before globe: a black one after it, published so that
        # compositors show black too.
        os.kill(t.pid("globe"), signal.SIGTERM)
        self.assertEqual(t.exit_status(), 0)
        black = self.root_property("_XROOTPMAP_ID")
        self.assertIsNotNone(black)
        self.assertEqual(self.root_property("ESETROOT_PMAP_ID"), black)
        self.screen_shows((0, 0, 0), "plain black")

    def test_users_wallpaper_comes_back_at_a_clear_stop(self):
        wallpaper = os.path.join(self.dir, ".mine.png")
        Image.new("RGB", (320, 200), (0x33, 0x66, 0x99)).save(wallpaper)
        subprocess.run(["feh", "--no-fehbg", "--bg-fill", wallpaper], check=True,
                       env=dict(os.environ, DISPLAY=self.display))
        mine = self.root_property("_XROOTPMAP_ID")
        self.assertIsNotNone(mine)
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        self.wait_property_change(mine)
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            self.screen_shows(im.convert("RGB").tobytes(), "the first image")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(self.root_property("_XROOTPMAP_ID"), mine)
        self.screen_shows((0x33, 0x66, 0x99), "the user's wallpaper")
        self.assertFalse(os.path.exists(self.record()))

        # A globe that crashed leaves its picture; the next run still knows
        # the user's from its record.
        t = self.terminal()
        t.start("globe")
        self.wait_property_change(mine)
        self.crash_then_clear(t)
        self.assertEqual(self.root_property("_XROOTPMAP_ID"), mine)
        self.screen_shows((0x33, 0x66, 0x99), "the user's wallpaper after a crash")

    def test_kept_image_stays_on_the_root_after_globe_ends(self):
        self.write("GLOBE.CFG", settings_file(modeFlags=0x06))
        t = self.terminal()
        t.start("globe")
        self.wait_property_change(None)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        with Image.open(os.path.join(self.dir, "ZGLOBE.BMP")) as im:
            self.screen_shows(im.convert("RGB").tobytes(), "the kept image")


class PicomDesktopTest(X11DesktopTest):
    compositor = ["picom", "--backend", "xrender", "--no-fading-openclose"]


class XfceDesktopTest(XfceSession, ScreenMixin, ProgramTest):
    """xfdesktop 4.18 on a 320x200 Xvfb."""

    def test_globe_shows_goes_and_shows_again_in_the_next_run(self):
        backdrop = "/backdrop/screen0/monitorscreen/workspace0/"
        self.xfconf("-p", backdrop + "image-style", "-s", "1")  # the user's: centred
        users = [self.xfconf("-p", backdrop + key) for key in ("last-image", "image-style")]
        time.sleep(1)  # drawn
        self.screen().save(os.path.join(self.dir, ".users.png"))
        self.write("GLOBE.CFG", settings_file(globeMargin=10))
        t = self.terminal()
        t.start("globe")
        self.wait_published_file("ZGLOB000.BMP")
        self.assertTrue(self.shows("ZGLOB000.BMP"))
        self.assertEqual(self.xfconf("-p", backdrop + "image-style"), "6\n")  # spanning the screens
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        # The user's picture and style are back.
        self.assertEqual([self.xfconf("-p", backdrop + key) for key in ("last-image", "image-style")],
                         users)
        self.assertTrue(self.shows(".users.png"))
        # A later run shows its picture again, and "keep" leaves it there.
        self.write("GLOBE.CFG", settings_file(globeMargin=10, modeFlags=0x06))
        t = self.terminal()
        t.start("globe")
        self.wait_published_file("ZGLOB000.BMP")
        self.assertTrue(self.shows("ZGLOB000.BMP"))
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertTrue(self.shows("ZGLOBE.BMP", timeout=5))

    def wait_published_file(self, name):
        deadline = time.time() + 20
        while not os.path.exists(os.path.join(self.dir, name)) or \
                name not in self.xfconf("-p", "/backdrop/screen0/monitorscreen/workspace0/last-image"):
            self.assertLess(time.time(), deadline, "%s never published" % name)
            time.sleep(0.1)


class SwayDesktopTest(SwaySession, ScreenMixin, ProgramTest):
    """sway 1.7 headless at 320x200."""
    sway_config = "output * mode 320x200\noutput * bg #336699 solid_color\n"

    def screen(self):
        return self.grim()

    def test_picture_sized_to_the_output_then_the_users_background_then_kept(self):
        self.assertTrue(self.shows((0x33, 0x66, 0x99)))
        self.write("GLOBE.CFG", settings_file(globeMargin=10))
        t = self.terminal()
        t.start("globe")
        t.wait_file(os.path.join(self.dir, "ZGLOB000.BMP"))
        t.wait_for("Status: sleeping")
        with Image.open(os.path.join(self.dir, "ZGLOB000.BMP")) as im:
            self.assertEqual(im.size, (320, 200))
        self.assertTrue(self.shows("ZGLOB000.BMP"))
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertTrue(self.shows((0x33, 0x66, 0x99)))  # the configuration's background
        self.write("GLOBE.CFG", settings_file(globeMargin=10, modeFlags=0x06))
        t = self.terminal()
        t.start("globe")
        t.wait_file(os.path.join(self.dir, "ZGLOB000.BMP"))
        t.wait_for("Status: sleeping")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertTrue(self.shows("ZGLOBE.BMP"))
        # Later, from another directory: the kept picture is seen on show
        # (swaybg's) and the configuration's background comes back.
        other = os.path.join(self.dir, "elsewhere")
        os.mkdir(other)
        restore = subprocess.run([os.path.join(BIN, "globe"), "--restore-wallpaper"], cwd=other,
                                 env=dict(os.environ, **self.env), capture_output=True, text=True)
        self.assertEqual((restore.returncode, restore.stdout), (0, "The desktop shows your own wallpaper.\n"),
                         restore.stderr)
        self.assertTrue(self.shows((0x33, 0x66, 0x99)))


SWAY_EMPTY = (0x3f, 0x3f, 0x3f)  # sway with no background at all


class LayerShellDesktopTest(SwaySession, ScreenMixin, ProgramTest):
    """globe's own swaybg as a background layer, under sway headless (a
    layer-shell compositor) with no background of its own: which of two
    background layers shows is the compositor's choice."""
    sway_config = "output * mode 320x200\n"

    def setUp(self):
        super().setUp()
        del self.env["SWAYSOCK"]
        self.env.update(HELIORAMA_DESKTOP="layer-shell", HELIORAMA_SCREEN="320x200",
                        WAYLAND_DISPLAY=os.path.join(self.sway_rt, self.wayland))

    def screen(self):
        return self.grim()

    def globe_swaybgs(self):
        """The pictures of globe's swaybg programs running now: those that
        show a picture of this test's directory (others may run beside)."""
        found = []
        for pid in os.listdir("/proc"):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    argv = f.read().decode().split("\0")
            except (OSError, ValueError):
                continue
            if os.path.basename(argv[0]) == "swaybg" and "-i" in argv and \
                    os.path.dirname(argv[argv.index("-i") + 1]) == self.dir:
                found.append(argv[argv.index("-i") + 1])
        return found

    def look_alikes(self):
        """Programs named swaybg that show a "globe picture" on a socket of
        the same name as ours, but are not globe's: one of another session
        of this user, and (as root) one of another user in this session.
        Each is a shell that sleeps; it must outlive everything globe does."""
        other = os.path.join(self.dir, "other")
        os.makedirs(other, exist_ok=True)
        look = ["bash", "-c", 'exec -a swaybg sh -c "sleep 600; :" -i %s -m fill' % os.path.join(other, "ZGLOBE.BMP")]
        env = dict(os.environ, **self.env)
        programs = [start(self, look, env=dict(env, XDG_RUNTIME_DIR=other))]
        if os.getuid() == 0:
            programs.append(start(self, ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + look,
                                  env=env))
        deadline = time.time() + 10
        while not all(self.cmdline(p.pid)[:1] == ["swaybg"] for p in programs):
            self.assertLess(time.time(), deadline, "the look-alikes did not start")
            time.sleep(0.05)
        return programs

    @staticmethod
    def cmdline(pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                return f.read().decode().split("\0")
        except OSError:
            return []

    def test_own_background_layer_replaced_without_a_gap_then_ended(self):
        self.assertTrue(self.shows(SWAY_EMPTY))
        strangers = self.look_alikes()
        self.write("GLOBE.CFG", settings_file(globeMargin=10))
        t = self.start_globe()
        self.assertTrue(self.shows("ZGLOB000.BMP"))
        t.keys("r")
        self.refreshed(t, "ZGLOB001.BMP")
        self.assertTrue(self.shows("ZGLOB001.BMP"))
        self.assertEqual(self.globe_swaybgs(), [os.path.join(self.dir, "ZGLOB001.BMP")])  # the last one ended
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertTrue(self.shows(SWAY_EMPTY))  # sway's own again
        self.assertEqual(self.globe_swaybgs(), [])

        # Kept: swaybg stays with ZGLOBE.BMP after globe has gone, until a
        # restore from any directory ends it.
        self.write("GLOBE.CFG", settings_file(globeMargin=10, modeFlags=0x06))
        t = self.start_globe()
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertTrue(self.shows("ZGLOBE.BMP"))
        self.assertEqual(self.globe_swaybgs(), [os.path.join(self.dir, "ZGLOBE.BMP")])
        other = os.path.join(self.dir, "elsewhere")
        os.mkdir(other)
        restore = subprocess.run([os.path.join(BIN, "globe"), "--restore-wallpaper"], cwd=other,
                                 env=dict(os.environ, **self.env), capture_output=True, text=True)
        self.assertEqual(restore.returncode, 0, restore.stderr)
        self.assertTrue(self.shows(SWAY_EMPTY))
        self.assertEqual(self.globe_swaybgs(), [])
        for p in strangers:  # never taken for globe's
            self.assertIsNone(p.poll())
            self.assertEqual(self.cmdline(p.pid)[0], "swaybg")

    def test_a_swaybg_of_the_users_own_that_covers_globe_is_named(self):
        """The user's own background client, started before globe's in
        this session: sway draws it over the newer one, and globe names
        it on row 9 (never ending it)."""
        users = start(self, ["swaybg", "-o", "*", "-c", "#00ff00"], env=dict(os.environ, **self.env))
        self.assertTrue(self.shows((0x00, 0xff, 0x00)))
        self.write("GLOBE.CFG", settings_file(globeMargin=10))
        t = self.start_globe()
        t.wait_for("Your own swaybg (pid %d) may cover globe's picture: end it to see the globe" % users.pid)
        self.assertTrue(self.shows((0x00, 0xff, 0x00)))  # what the user sees: theirs
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertIsNone(users.poll())
        self.assertEqual(self.globe_swaybgs(), [])

    def test_swaybg_missing_is_said(self):
        bin_dir = os.path.join(self.dir, ".bin")
        os.mkdir(bin_dir)
        self.env["PATH"] = bin_dir  # nothing to start
        self.write("GLOBE.CFG", settings_file(globeMargin=10))
        t = self.terminal()
        t.start("globe")
        t.wait_for("Wallpaper not changed: swaybg is not installed (Debian package swaybg)")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)


class NoLayerShellTest(ProgramTest):
    """weston headless: a Wayland compositor without layer-shell, where no
    background of globe's can show, and globe says so."""

    def setUp(self):
        super().setUp()
        require(self, "weston", "swaybg")
        runtime = os.path.join(self.dir, ".weston")
        os.mkdir(runtime, 0o700)
        start(self, ["weston", "--backend=headless-backend.so", "--socket=wl-test"],
              env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        deadline = time.time() + 20
        while not os.path.exists(os.path.join(runtime, "wl-test")):
            self.assertLess(time.time(), deadline, "weston did not start")
            time.sleep(0.1)
        del self.env["HELIORAMA_DESKTOP"]  # detected: a Wayland display, no known desktop
        self.env.update(WAYLAND_DISPLAY=os.path.join(runtime, "wl-test"), DISPLAY="")

    def test_refusal_is_said(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        t.wait_for("Wallpaper not changed: swaybg ended at once: the compositor has no layer-shell")
        t.wait_for("Status: sleeping")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)


class GnomeDesktopTest(CrashMixin, ProgramTest):

    def gsettings(self, key):
        env = dict(os.environ, **self.env)
        return subprocess.run(["gsettings", "get", "org.gnome.desktop.background", key],
                              env=env, capture_output=True, text=True).stdout.strip()

    def gsettings_set(self, key, value):
        subprocess.run(["gsettings", "set", "org.gnome.desktop.background", key, value],
                       env=dict(os.environ, **self.env), check=True)

    def test_a_logout_with_a_real_dconf_loses_nothing(self):
        """The session bus (and dconf-service with it) goes while X stays,
        as at many a logout: gsettings would still say yes and change
        nothing. Nothing is given back then, nothing deleted, the record
        kept; the next run gives the wallpaper back."""
        require(self, "dbus-daemon", "gsettings", "/usr/libexec/dconf-service")
        home = os.path.join(self.dir, ".home")
        os.mkdir(home)
        _, display = start_xvfb(self, "160x100")
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), GSETTINGS_BACKEND="dconf",
                        XDG_CURRENT_DESKTOP="GNOME", DISPLAY=display, XDG_RUNTIME_DIR=self.runtime)
        del self.env["HELIORAMA_DESKTOP"]

        def session():
            address, bus = start_session_bus(dict(os.environ, **self.env))
            self.addCleanup(end_session_bus, address, bus)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
            return bus

        bus = session()
        users = {"picture-uri": "'file:///home/ann/beach.jpg'", "picture-options": "'zoom'"}
        for key, value in users.items():
            self.gsettings_set(key, value)
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        picture = "'file://%s/ZGLOB000.BMP'" % self.dir
        deadline = time.time() + 20
        while self.gsettings("picture-options") != "'spanned'":
            self.assertLess(time.time(), deadline, "globe's picture never named; its screen:\n" + t.screen())
            time.sleep(0.1)
        os.kill(bus, signal.SIGKILL)  # the logout
        self.assertEqual(t.exit_status(), 0)
        # dconf's database, read without a bus: still globe's picture, and
        # the picture, the record and the user's wallpaper in it all kept.
        self.assertEqual(self.gsettings("picture-uri"), picture)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "ZGLOB000.BMP")))
        with open(self.record()) as f:
            self.assertIn("picture-uri='file:///home/ann/beach.jpg'", f.read())
        # The next login: the next run's clear stop gives it back.
        session()
        t = self.terminal()
        t.start("globe")
        self.refreshed(t, "ZGLOB000.BMP")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual({key: self.gsettings(key) for key in users}, users)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "ZGLOB000.BMP")))

    def test_picture_uri_both_modes_then_none(self):
        home = os.path.join(self.dir, ".home")
        os.mkdir(home)
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        GSETTINGS_BACKEND="keyfile", XDG_CURRENT_DESKTOP="ubuntu:GNOME")
        del self.env["HELIORAMA_DESKTOP"]
        os.mkdir(os.path.join(self.dir, "my pics"))
        self.env["GLOBETMP"] = os.path.join(self.dir, "my pics")
        users = {"picture-uri": "'file:///home/ann/beach.jpg'",
                 "picture-uri-dark": "'file:///home/ann/night.jpg'", "picture-options": "'scaled'"}
        for key, value in users.items():
            self.gsettings_set(key, value)
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        uri = "'file://%s/my%%20pics/ZGLOB000.BMP'" % self.dir
        # Three gsettings calls, picture-options last.
        deadline = time.time() + 20
        while self.gsettings("picture-options") != "'spanned'" and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.gsettings("picture-uri"), uri)
        self.assertEqual(self.gsettings("picture-uri-dark"), uri)
        self.assertEqual(self.gsettings("picture-options"), "'spanned'")
        os.kill(t.pid("globe"), signal.SIGTERM)
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual({key: self.gsettings(key) for key in users}, users)

        # After a crash the next run puts the user's wallpaper back from the
        # record it left.
        t = self.terminal()
        t.start("globe")
        deadline = time.time() + 20
        while self.gsettings("picture-uri") != uri and time.time() < deadline:
            time.sleep(0.1)
        self.crash_then_clear(t)
        self.assertEqual({key: self.gsettings(key) for key in users}, users)
        # Globe's own picture showing and no record: picture-options none.
        self.assertFalse(os.path.exists(self.record()))
        self.gsettings_set("picture-uri", "'file://%s/ZGLOB009.BMP'" % self.dir)
        t = self.terminal()
        t.start("globe")
        t.wait_for("Status: sleeping")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(self.gsettings("picture-options"), "'none'")

    def test_missing_tool_is_shown_and_refused_images_go(self):
        self.env.update(HELIORAMA_DESKTOP="sway", PATH="/nonexistent")
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        t.wait_for("Wallpaper not changed: swaymsg could not be started")
        self.assertTrue(t.row(9).startswith("Wallpaper not changed: swaymsg could not be started"))
        t.keys("r")
        time.sleep(0.5)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(self.files(), ["GLOBE.CFG"])  # no picture the desktop took: none kept


if __name__ == "__main__":
    unittest.main()
