"""Runs the real programs in tmux on an 80 x 25 terminal, in a private
directory with its own XDG_RUNTIME_DIR, and reads back what they left."""
import itertools
import os
import shlex
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import unittest

BIN = os.environ.get("HELIORAMA_BIN", os.path.join(os.path.dirname(__file__), "../../build"))
MAP = os.path.join(os.path.dirname(__file__), "../../data/mundo.pcx")


def city_list(cities):
    """users.nfo bytes for (x, y) pairs."""
    return b"".join(struct.pack("<hh", *c) for c in cities) + struct.pack("<h", 30000)


def lock_file(directory):
    """The lock a running globe holds in its lock directory (one per machine)."""
    return os.path.join(directory, "heliorama-SEM32.KORVELHELIORAMA@%s.lock" % socket.gethostname())


def settings_file(**fields):
    """GLOBE.CFG bytes: the defaults with some fields changed."""
    values = dict(gmtOffset=0, modeFlags=2, paintStars=0, cityDiameter=0, angleDegrees=0,
                  refreshMinutes=30, ambientLight=26, starDensity=600, globeMargin=25,
                  startupDelay=1, starIntensity=255, lightIntensity=99, backgroundBlue=0,
                  backgroundRed=0, backgroundGreen=0, homeCityX=0, homeCityY=0)
    values.update(fields)
    return struct.pack("<BiBBiiiiiiiBBBBBii", 0xFA, *values.values())


class Terminal:
    """One program in a tmux session of its own."""

    # A new server name each time: a server just told to stop may still be
    # going away under its old name.
    _numbers = itertools.count()

    def __init__(self, workdir, env):
        self.dir = workdir
        self.env = env
        self.socket = "heliorama-e2e-%d-%d" % (os.getpid(), next(Terminal._numbers))
        self.status_file = os.path.join(workdir, ".exit")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True,
                              text=True).stdout

    def start(self, program, extra_env=None, size=(80, 25), args=()):
        # An earlier run in the same directory left its status: not ours.
        for stale in (self.status_file, self.status_file + ".stty"):
            if os.path.exists(stale):
                os.remove(stale)
        env = dict(self.env, **(extra_env or {}))
        exports = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in env.items())
        # After the program: its status, then the terminal modes it left.
        command = " ".join(shlex.quote(a) for a in [os.path.join(BIN, program), *args])
        script = ("cd %s && env %s %s; echo $? > %s; stty -a > %s.stty; sleep 600" %
                  (shlex.quote(self.dir), exports, command,
                   shlex.quote(self.status_file), shlex.quote(self.status_file)))
        self.tmux("new-session", "-d", "-x", str(size[0]), "-y", str(size[1]), "bash", "--norc",
                  "-c", script)

    def screen(self):
        return self.tmux("capture-pane", "-p")

    def row(self, r):
        rows = self.screen().split("\n")
        return (rows[r] if r < len(rows) else "").ljust(80)

    def keys(self, *keys):
        self.tmux("send-keys", "--", *keys)

    def wait_for(self, text, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.screen():
                return True
            time.sleep(0.05)
        raise AssertionError("%r not seen; screen:\n%s" % (text, self.screen()))

    def wait_file(self, path, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(path):
                return
            time.sleep(0.05)
        raise AssertionError("%s never appeared" % path)

    def pid(self, program):
        out = subprocess.run(["pgrep", "-f", "-x", os.path.join(BIN, program)],
                             capture_output=True, text=True).stdout.split()
        for pid in out:
            try:
                if os.readlink("/proc/%s/cwd" % pid) == os.path.realpath(self.dir):
                    return int(pid)
            except OSError:
                pass
        raise AssertionError("%s is not running" % program)

    def exit_status(self, timeout=20):
        self.wait_file(self.status_file, timeout)
        time.sleep(0.1)
        with open(self.status_file) as f:
            return int(f.read())

    def terminal_modes(self):
        with open(self.status_file + ".stty") as f:
            return f.read().split()

    def close(self):
        self.tmux("kill-server")


class ProgramTest(unittest.TestCase):
    """A private run directory and runtime directory per test."""

    def setUp(self):
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="heliorama-e2e-"))
        self.runtime = os.path.join(self.dir, ".runtime")
        os.mkdir(self.runtime, 0o700)
        self.desktop_log = os.path.join(self.dir, ".desktop.log")
        self.env = {"XDG_RUNTIME_DIR": self.runtime, "HELIORAMA_LOCK_DIR": self.runtime, "HELIORAMA_DESKTOP": "log:" + self.desktop_log,
                    "HELIORAMA_SCREEN": "160x100", "TERM": "xterm"}
        self.terminals = []
        shutil.copy(MAP, os.path.join(self.dir, "mundo.pcx"))
        self.write("users.nfo", city_list([(1071, 792), (1847, 303)]))

    def tearDown(self):
        for t in self.terminals:
            t.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def record(self):
        """The user's wallpaper record: beside the locks."""
        return os.path.join(self.env["HELIORAMA_LOCK_DIR"], "heliorama-wallpaper@" + socket.gethostname())

    def terminal(self):
        t = Terminal(self.dir, self.env)
        self.terminals.append(t)
        return t

    def start_globe(self, picture="ZGLOB000.BMP"):
        """globe in a new terminal, once it has made `picture` and sleeps."""
        t = self.terminal()
        t.start("globe")
        self.refreshed(t, picture)
        return t

    def refreshed(self, t, picture):
        """Waits until globe has made `picture` and sleeps again."""
        t.wait_file(os.path.join(self.dir, picture))
        t.wait_for("Status: sleeping")

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def desktop_lines(self):
        if not os.path.exists(self.desktop_log):
            return []
        with open(self.desktop_log) as f:
            return f.read().splitlines()

    def wait_published(self, count, timeout=20):
        """Waits until the desktop has been given `count` images."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if len(self.desktop_lines()) >= count:
                return
            time.sleep(0.05)
        screens = "\n".join(t.screen() for t in self.terminals)
        self.fail("the desktop got %d requests, not %d; screen:\n%s"
                  % (len(self.desktop_lines()), count, screens))

    def files(self, sub=""):
        """The files a run leaves, besides its inputs."""
        inputs = {"mundo.pcx", "users.nfo"}
        return sorted(n for n in os.listdir(os.path.join(self.dir, sub))
                      if not n.startswith(".") and n not in inputs)

    def assertTerminalRestored(self, t):
        modes = t.terminal_modes()
        self.assertIn("icanon", modes)
        self.assertIn("echo", modes)
