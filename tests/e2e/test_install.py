"""Installed like any program: `cmake --install` into a temporary prefix,
then the installed programs used from empty directories with a private
HOME, with the source tree and the build directory out of sight (a private
mount namespace hides them); and the Debian package's contents."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import BIN, settings_file

SOURCE = os.path.realpath(os.path.join(os.path.dirname(__file__), "../.."))
BUILD = os.path.realpath(BIN)


def wait_for_file(path, timeout=20):
    deadline = time.time() + timeout
    while not (os.path.exists(path) and os.path.getsize(path)):
        if time.time() > deadline:
            raise AssertionError("%s never written" % path)
        time.sleep(0.1)


class InstallTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="heliorama-install-")
        cls.prefix = os.path.join(cls.top, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=self.top)
        self.home = os.path.join(self.dir, "home")
        self.empty = os.path.join(self.dir, "empty")
        runtime = os.path.join(self.dir, "rt")
        for d in (self.home, self.empty):
            os.mkdir(d)
        os.mkdir(runtime, 0o700)
        self.log = os.path.join(self.dir, "desktop.log")
        self.env = {"HOME": self.home, "PATH": os.environ["PATH"], "XDG_RUNTIME_DIR": runtime, "HELIORAMA_LOCK_DIR": runtime,
                    "HELIORAMA_DESKTOP": "log:" + self.log, "HELIORAMA_SCREEN": "200x150"}
        self.user_dir = os.path.join(self.home, ".local/share/heliorama")

    def installed(self, program):
        return os.path.join(self.prefix, "bin", program)

    def test_installed_files(self):
        found = sorted(os.path.relpath(os.path.join(root, name), self.prefix)
                       for root, _, names in os.walk(self.prefix) for name in names)
        self.assertEqual(found, ["bin/MAKDSK", "bin/globe", "bin/userloc",
                                 "share/applications/io.heliorama.Globe.desktop",
                                 "share/doc/heliorama/README.md",
                                 "share/heliorama/MAK.DSK", "share/heliorama/heliorama.png",
                                 "share/heliorama/mundo.pcx", "share/heliorama/users.nfo",
                                 "share/icons/hicolor/128x128/apps/heliorama.png",
                                 "share/man/man1/MAKDSK.1.gz", "share/man/man1/globe.1.gz",
                                 "share/man/man1/userloc.1.gz", "share/metainfo/io.heliorama.Globe.metainfo.xml"])
        with open(os.path.join(self.prefix, "share/heliorama/users.nfo"), "rb") as f:
            self.assertEqual(len(f.read()), 291 * 4 + 2)

    def test_globe_from_an_empty_directory_works_in_the_per_user_directory(self):
        p = subprocess.Popen([self.installed("globe")], cwd=self.empty, env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: p.poll() is None and p.kill())
        wait_for_file(self.log)
        with open(self.log) as f:
            self.assertEqual(f.read(), "BACKGROUND=%s/ZGLOB000.BMP\n" % self.user_dir)
        self.assertEqual(sorted(os.listdir(self.user_dir)), ["GLOBE.CFG", "ZGLOB000.BMP"])
        self.assertEqual(os.stat(self.user_dir).st_mode & 0o777, 0o700)
        self.assertEqual(os.listdir(self.empty), [])
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(10), 0)
        self.assertEqual(sorted(os.listdir(self.user_dir)), ["GLOBE.CFG"])

    def test_launchers_work_without_the_source_tree(self):
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("hiding the source tree needs root's mount namespace")
        hide = "mount -t tmpfs none %s" % SOURCE
        if not (BUILD + "/").startswith(SOURCE + "/"):
            hide += " && mount -t tmpfs none %s" % BUILD
        autostart = os.path.join(self.home, ".config/autostart/Heliorama globe.desktop")
        script = (
            '%s && test ! -e %s/CMakeLists.txt || exit 9\n'
            'cd %s && %s > %s/makdsk.out || exit 8\n'
            'find "$HOME" -name "*.desktop" -exec desktop-file-validate {} + || exit 7\n'
            'gio launch "%s" < /dev/null || exit 6\n'
            'for i in $(seq 200); do [ -s "%s" ] && break; sleep 0.1; done\n'
            '%s --stop\n' % (hide, SOURCE, self.empty, self.installed("MAKDSK"), self.dir, autostart,
                             self.log, self.installed("globe")))
        run = subprocess.run(["unshare", "-m", "sh", "-c", script], env=self.env, capture_output=True,
                             text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        with open(self.log) as f:
            self.assertEqual(f.read().splitlines()[0], "BACKGROUND=%s/ZGLOB000.BMP" % self.user_dir)
        launchers = [os.path.join(root, name) for root, _, names in os.walk(self.home)
                     for name in names if name.endswith(".desktop")]
        self.assertEqual(len(launchers), 3)  # the menu's entry came with the install
        for launcher in launchers:
            with open(launcher) as f:
                text = f.read()
            self.assertIn("Exec=%s/bin/" % self.prefix, text)
            self.assertIn("Path=%s\n" % self.user_dir, text)
            self.assertIn("Icon=%s/share/heliorama/heliorama.png\n" % self.prefix, text)
        self.assertFalse(os.access(autostart, os.X_OK))
        self.assertEqual(os.listdir(self.empty), [])

    def test_readme_removal_leaves_nothing_and_gives_the_wallpaper_back(self):
        # An account as a desktop makes it: ~/.local/share is there, and the
        # user's GNOME wallpaper (GSettings' keyfile back-end).
        os.makedirs(os.path.join(self.home, ".local/share"))
        env = dict(self.env, XDG_CURRENT_DESKTOP="GNOME", GSETTINGS_BACKEND="keyfile")
        del env["HELIORAMA_DESKTOP"]
        schema = "org.gnome.desktop.background"

        def gsettings(*args):
            return subprocess.run(["gsettings", *args], env=env, capture_output=True, text=True,
                                  check=True).stdout.strip()
        users = "'file:///home/ann/beach.jpg'"
        gsettings("set", schema, "picture-uri", users)
        before = sorted(os.path.relpath(os.path.join(root, name), self.home)
                        for root, dirs, files in os.walk(self.home) for name in dirs + files)
        for keep in (False, True):
            with self.subTest(keep=keep):
                subprocess.run([self.installed("MAKDSK")], cwd=self.empty, env=env, check=True,
                               capture_output=True)
                if keep:  # the exit mode "save background"
                    with open(os.path.join(self.user_dir, "GLOBE.CFG"), "wb") as f:
                        f.write(settings_file(modeFlags=0x06))
                p = subprocess.Popen([self.installed("globe")], cwd=self.empty, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
                self.addCleanup(lambda: p.poll() is None and p.kill())
                deadline = time.time() + 20
                while "ZGLOB000.BMP" not in gsettings("get", schema, "picture-uri"):
                    self.assertLess(time.time(), deadline, "globe's picture never shown")
                    time.sleep(0.1)
                # The README's removal.
                for command in (["globe", "--stop"], ["globe", "--restore-wallpaper"], ["MAKDSK", "--remove"]):
                    run = subprocess.run([self.installed(command[0]), command[1]], cwd=self.empty, env=env,
                                         capture_output=True, text=True)
                    self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(p.wait(10), 0)
                shutil.rmtree(self.user_dir)
                self.assertEqual(gsettings("get", schema, "picture-uri"), users)
                after = sorted(os.path.relpath(os.path.join(root, name), self.home)
                               for root, dirs, files in os.walk(self.home) for name in dirs + files)
                self.assertEqual(after, before)

    def test_installed_userloc_writes_where_globe_reads(self):
        # From any directory: into the per-user directory, nothing stray where
        # it was started; the launcher's --hold says where and waits.
        run = subprocess.run([self.installed("userloc"), "--hold"], cwd=self.empty, env=self.env, input="\n",
                             capture_output=True, text=True, timeout=20)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "userloc: the city list (291 places) is written to %s/users.nfo; globe reads "
                                     "it when it starts.\nPress Enter to close." % self.user_dir)
        self.assertEqual(os.listdir(self.empty), [])
        self.assertEqual(os.path.getsize(os.path.join(self.user_dir, "users.nfo")), 291 * 4 + 2)
        # A run directory (it holds a map) keeps its own list.
        shutil.copy(os.path.join(self.prefix, "share/heliorama/mundo.pcx"), self.empty)
        run = subprocess.run([self.installed("userloc")], cwd=self.empty, env=self.env, capture_output=True,
                             text=True, timeout=20)
        self.assertEqual((run.returncode, run.stdout), (0, ""), run.stderr)
        self.assertEqual(sorted(os.listdir(self.empty)), ["mundo.pcx", "users.nfo"])

if __name__ == "__main__":
    unittest.main()
