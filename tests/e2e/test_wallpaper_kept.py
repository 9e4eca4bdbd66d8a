"""The user's wallpaper is never lost: the real globe against GNOME's
settings (GSettings' keyfile back-end, through a stand-in gsettings that
can fail on cue), xfconf and an X server, in the ordinary situations that
lose it: a desktop tool failing mid-run, a crash followed by a run on
another desktop, a record that cannot be written, the user changing the
wallpaper while globe runs. Each row checks what the desktop names and that
every file it names exists."""
import os
import signal
import subprocess
import time
import unittest
import urllib.parse

from desktops import end_session_bus, require, start_session_bus, start_xvfb
from harness import BIN, ProgramTest, settings_file

SCHEMA = "org.gnome.desktop.background"

# Hands every call on to the real gsettings, but: fails a "set" while the
# flag file exists, and checks at each picture-uri it is handed that the
# file exists and that the one handed before still does (it is on show
# until this call returns).
STAND_IN = """#!/bin/sh
dir=%(dir)s
if [ "$1" = set ] && [ -e "$dir/.fail" ]; then
  echo "error: failed to commit changes to dconf" >&2
  exit 1
fi
if [ "$1" = set ] && [ "$3" = picture-uri ]; then
  path=$(printf '%%s' "$4" | sed "s|^'file://||; s|'$||")
  for f in "$path" "$(cat "$dir/.handed" 2>/dev/null)"; do
    [ -z "$f" ] || [ -e "$f" ] || echo "$f is gone" >> "$dir/.gone"
  done
  printf '%%s' "$path" > "$dir/.handed"
fi
exec /usr/bin/gsettings "$@"
"""


def uri_path(value):
    """The file a picture-uri value names."""
    return urllib.parse.unquote(value.strip("'")[len("file://"):])


class GnomeWallpaperTest(ProgramTest):

    def setUp(self):
        super().setUp()
        home = os.path.join(self.dir, ".home")
        bin_dir = os.path.join(self.dir, ".bin")
        os.mkdir(home)
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "gsettings"), "w") as f:
            f.write(STAND_IN % {"dir": self.dir})
        os.chmod(os.path.join(bin_dir, "gsettings"), 0o755)
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        GSETTINGS_BACKEND="keyfile", XDG_CURRENT_DESKTOP="GNOME",
                        PATH=bin_dir + ":/usr/bin:/bin")
        del self.env["HELIORAMA_DESKTOP"]
        self.users = os.path.join(self.dir, "beach.png")
        self.write("beach.png", b"the user's own picture")
        self.user_settings = {"picture-uri": "'file://%s'" % self.users,
                              "picture-uri-dark": "'file://%s'" % self.users,
                              "picture-options": "'scaled'"}
        for key, value in self.user_settings.items():
            self.gsettings_set(key, value)

    def gsettings(self, key):
        return subprocess.run(["/usr/bin/gsettings", "get", SCHEMA, key], env=dict(os.environ, **self.env),
                              capture_output=True, text=True).stdout.strip()

    def gsettings_set(self, key, value):
        subprocess.run(["/usr/bin/gsettings", "set", SCHEMA, key, value], env=dict(os.environ, **self.env),
                       check=True)

    def shown(self):
        return {key: self.gsettings(key) for key in self.user_settings}

    def wait_named(self, name):
        deadline = time.time() + 20
        while not self.gsettings("picture-uri").endswith("/%s'" % name):
            self.assertLess(time.time(), deadline, "%s never named; screen:\n%s"
                            % (name, "\n".join(t.screen() for t in self.terminals)))
            time.sleep(0.05)

    def assertNamedFileExists(self):
        self.assertTrue(os.path.exists(uri_path(self.gsettings("picture-uri"))), self.gsettings("picture-uri"))
        self.assertFalse(os.path.exists(os.path.join(self.dir, ".gone")), self.read(".gone")
                         if os.path.exists(os.path.join(self.dir, ".gone")) else "")

    def test_failing_tool_mid_run_keeps_the_picture_on_show(self):
        for keep in (False, True):
            with self.subTest(keep=keep):
                self.write("GLOBE.CFG", settings_file(modeFlags=0x06 if keep else 0x02))
                t = self.terminal()
                t.start("globe")
                self.wait_named("ZGLOB000.BMP")
                t.wait_for("Status: sleeping")
                self.write(".fail", b"")
                t.keys("r")
                t.wait_for("Wallpaper not changed: gsettings: error: failed to commit changes to dconf")
                t.wait_for("Status: sleeping")
                # The refused picture is gone, the one on show stays.
                self.assertEqual(self.files(), ["GLOBE.CFG", "ZGLOB000.BMP", "beach.png"])
                self.assertTrue(os.path.exists(self.record()))
                self.assertNamedFileExists()
                # The stop cannot give the wallpaper back either: the picture
                # the desktop names stays, and so does the record.
                t.keys("q")
                self.assertEqual(t.exit_status(), 0)
                self.assertNamedFileExists()
                self.assertTrue(os.path.exists(self.record()))
                os.remove(os.path.join(self.dir, ".fail"))
                subprocess.run([os.path.join(BIN, "globe"), "--restore-wallpaper"], cwd=self.dir,
                               env=dict(os.environ, **self.env), check=True, capture_output=True)
                self.assertEqual(self.shown(), self.user_settings)
                self.assertFalse(os.path.exists(self.record()))
                for name in self.files():
                    if name.startswith("ZGLOB"):
                        os.remove(os.path.join(self.dir, name))

    def test_every_refresh_names_files_that_exist(self):
        self.write("GLOBE.CFG", settings_file(modeFlags=0x06))  # keep at the stop
        self.write("ZGLOBE.BMP", b"an earlier run's")
        t = self.terminal()
        t.start("globe")
        for n in range(1, 6):
            t.wait_for("Status: sleeping")
            t.keys("r")
            self.wait_named("ZGLOB%03d.BMP" % n)
        t.wait_for("Status: sleeping")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.wait_named("ZGLOBE.BMP")
        self.assertNamedFileExists()
        self.assertEqual(self.files(), ["GLOBE.CFG", "ZGLOBE.BMP", "beach.png"])
        self.assertTrue(os.path.exists(self.record()))
        self.assertGreater(len(self.read("ZGLOBE.BMP")), 1000)

    def test_record_that_cannot_be_written_leaves_the_wallpaper_alone(self):
        os.mkdir(self.record())
        said = "Wallpaper not changed: cannot record it: %s is not a regular file" % self.record()
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        t.wait_for(said[:80])  # row 9 holds 80 characters
        t.wait_for("Status: sleeping")
        self.assertEqual(self.shown(), self.user_settings)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(self.shown(), self.user_settings)
        # In the background, standard error says it.
        p = subprocess.Popen([os.path.join(BIN, "globe")], cwd=self.dir, env=dict(os.environ, **self.env),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, start_new_session=True)
        self.addCleanup(lambda: p.poll() is None and p.kill())
        self.assertEqual(p.stderr.readline(), said + "\n")
        p.terminate()
        self.assertEqual(p.wait(10), 0)
        self.assertEqual(self.shown(), self.user_settings)

    def test_wallpaper_the_user_picked_while_globe_ran_stays(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        self.wait_named("ZGLOB000.BMP")
        t.wait_for("Status: sleeping")
        self.write("newer.png", b"picked while globe ran")
        picked = "'file://%s/newer.png'" % self.dir
        self.gsettings_set("picture-uri", picked)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(self.gsettings("picture-uri"), picked)
        self.assertFalse(os.path.exists(self.record()))

    def test_crash_then_another_desktop_then_the_first_again(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        self.wait_named("ZGLOB000.BMP")
        os.kill(t.pid("globe"), signal.SIGKILL)
        self.assertEqual(t.exit_status(), 137)
        # An x11 run in the same directory: its record is its own.
        require(self, "feh")
        xvfb, display = start_xvfb(self, "320x200")
        x11 = dict(self.env, DISPLAY=display, HELIORAMA_DESKTOP="x11")
        subprocess.run(["feh", "--no-fehbg", "--bg-fill", self.users_png()],
                       env=dict(os.environ, DISPLAY=display), check=True)
        t = self.terminal()
        t.env = x11
        t.start("globe")
        t.wait_for("Status: sleeping")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        # The GNOME run finds its record and gives the user's wallpaper back.
        t = self.terminal()
        t.start("globe")
        t.wait_for("Status: sleeping")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(self.shown(), self.user_settings)
        self.assertFalse(os.path.exists(self.record()))

    def users_png(self):
        path = os.path.join(self.dir, ".users.png")
        subprocess.run(["convert", "-size", "320x200", "xc:#336699", path], check=True)
        return path


class XfceWallpaperTest(ProgramTest):
    """xfconf alone (xfconfd on a private session bus), a backdrop as
    xfdesktop makes it: the user's picture comes back only where globe's
    still shows."""

    def setUp(self):
        super().setUp()
        home = os.path.join(self.dir, ".home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        self.bus = start_session_bus(env)
        self.addCleanup(end_session_bus, *self.bus)
        del self.env["HELIORAMA_DESKTOP"]
        self.env.update(DBUS_SESSION_BUS_ADDRESS=self.bus[0], HOME=home, DISPLAY="",
                        XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CURRENT_DESKTOP="XFCE")
        self.backdrops = ["/backdrop/screen0/monitorA/workspace0/", "/backdrop/screen0/monitorB/workspace0/"]
        for i, b in enumerate(self.backdrops):
            self.xfconf("-p", b + "last-image", "-n", "-t", "string", "-s", "/home/ann/%d.jpg" % i)
            self.xfconf("-p", b + "image-style", "-n", "-t", "int", "-s", "1")

    def xfconf(self, *args):
        return subprocess.run(["xfconf-query", "-c", "xfce4-desktop", *args], capture_output=True,
                              text=True, env=dict(os.environ, **self.env)).stdout.strip()

    def test_each_backdrop_given_back_where_globe_still_shows(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        deadline = time.time() + 20
        while [self.xfconf("-p", b + key) for b in self.backdrops for key in ("last-image", "image-style")] != \
                [os.path.join(self.dir, "ZGLOB000.BMP"), "6"] * 2:
            self.assertLess(time.time(), deadline, "globe's picture never on every backdrop")
            time.sleep(0.1)
        self.xfconf("-p", self.backdrops[1] + "last-image", "-s", "/home/ann/new.jpg")  # the user's own
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual([self.xfconf("-p", b + "last-image") for b in self.backdrops],
                         ["/home/ann/0.jpg", "/home/ann/new.jpg"])
        self.assertEqual(self.xfconf("-p", self.backdrops[0] + "image-style"), "1")
        self.assertFalse(os.path.exists(self.record()))


if __name__ == "__main__":
    unittest.main()
