"""Helpers for tests against real desktop software: a private X server, a
private session bus, and a check that the screen shows a picture."""
import os
import select
import shutil
import signal
import subprocess
import time

from PIL import Image


# The Debian package of each program the tests drive.
PACKAGES = {"Xvfb": "xvfb", "openbox": "openbox", "picom": "picom", "xfdesktop": "xfdesktop4",
            "xfconf-query": "xfconf", "sway": "sway", "swaybg": "swaybg", "swaymsg": "sway",
            "dbus-daemon": "dbus", "gsettings": "libglib2.0-bin", "xwd": "x11-apps", "xprop": "x11-utils",
            "xrandr": "x11-xserver-utils", "grim": "grim", "feh": "feh", "faketime": "faketime",
            "plasmashell": "plasma-workspace", "Xorg": "xserver-xorg-core", "weston": "weston", "gnome-shell": "gnome-shell", "qdbus": "qdbus-qt5",
            "/usr/libexec/dconf-service": "dconf-service"}


def require(test, *tools):
    """Skips the test, naming the package, when a program it drives is missing."""
    for tool in tools:
        if not shutil.which(tool):
            test.skipTest("needs %s (Debian package %s)" % (tool, PACKAGES.get(tool, tool)))


def start(test, command, **options):
    """Starts a helper that the test stops when it ends, also when its
    setUp fails later on; its output never holds the test runner's."""
    p = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True, **options)
    test.addCleanup(stop, p)
    return p


def start_display(test, command):
    """Starts an X server that picks a free display number itself and says
    which once it listens (-displayfd): a lock or socket that a killed server
    left behind does not count as taken, as a test's own check of the files
    would. The server is stopped when the test ends: (process, display)."""
    read, write = os.pipe()
    try:
        p = start(test, command + ["-displayfd", str(write)], pass_fds=(write,))
    finally:
        os.close(write)
    with os.fdopen(read) as answer:
        if not select.select([answer], [], [], 30)[0]:
            raise AssertionError("%s did not start in 30 s" % command[0])
        number = answer.readline().strip()
    if not number.isdigit():
        raise AssertionError("%s ended before it listened" % command[0])
    return p, ":" + number


def start_xvfb(test, size):
    """A private X server, stopped when the test ends: (process, display)."""
    require(test, "Xvfb")
    return start_display(test, ["Xvfb", "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"])


XORG_DUMMY = """Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1280x720" 74.25 1280 1390 1430 1650 720 725 730 750
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806
  Modeline "600x800" 40.00 600 640 768 856 800 801 805 828
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2304
  EndSubSection
EndSection
"""


def start_xorg_dummy(test):
    """Xorg with the dummy driver, whose 16 outputs (DUMMY0 to DUMMY15) plug
    in and out with xrandr, the screen growing and shrinking with them; it
    is stopped when the test ends: the display."""
    require(test, "Xorg")
    if not os.path.exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"):
        test.skipTest("needs Xorg's dummy driver (Debian package xserver-xorg-video-dummy)")
    if os.geteuid() != 0:
        test.skipTest("Xorg on a virtual terminal needs root here")
    config = os.path.join(test.dir, ".xorg.conf")
    with open(config, "w") as f:
        f.write(XORG_DUMMY)
    _, display = start_display(test, ["Xorg", "-noreset", "-config", config, "-nolisten", "tcp",
                                      "-logfile", os.path.join(test.dir, ".xorg.log"), "vt8", "-novtswitch",
                                      "-sharevts"])
    return display


def stop(process):
    """Ends a helper (one already ended too) and what it started in its
    process group (a desktop session's programs), killing what lingers."""
    group = process.pid
    try:
        os.killpg(group, signal.SIGTERM)
    except (ProcessLookupError, PermissionError):
        pass  # gone, or started in a group of another
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    try:
        os.killpg(group, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def start_session_bus(env):
    """A private session bus: (address, pid)."""
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                         capture_output=True, text=True, check=True, env=env)
    address, pid = bus.stdout.split()
    return address, int(pid)


def end_session_bus(address, pid):
    """Stops the bus and the services it started, which outlive it (they
    carry its address in their environment)."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass  # the test ended it
    mark = ("DBUS_STARTER_ADDRESS=" + address).encode()
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if mark in f.read().split(b"\0"):
                    os.kill(int(entry), signal.SIGTERM)
        except (OSError, ValueError):
            pass  # not a process, or gone


class XfceSession:
    """xfdesktop 4.18 on a 320x200 Xvfb with openbox and a private session
    bus. (GTK sees only monitors with an output, and Xvfb has one: RandR
    monitors added on Xvfb stay unknown to xfdesktop.)"""

    def setUp(self):
        super().setUp()
        require(self, "openbox", "xfdesktop", "xfconf-query", "dbus-daemon", "xwd")
        xvfb, self.display = start_xvfb(self, "320x200")
        home = os.path.join(self.dir, ".home")
        os.mkdir(home)
        # The bus starts xfconfd: it keeps its settings in this private home.
        bus = start_session_bus(dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config")))
        self.addCleanup(end_session_bus, *bus)
        del self.env["HELIORAMA_SCREEN"]
        del self.env["HELIORAMA_DESKTOP"]
        self.env.update(DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=bus[0], HOME=home,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CURRENT_DESKTOP="XFCE")
        env = dict(os.environ, **self.env)
        for command in (["openbox"], ["xfdesktop"]):
            start(self, command, env=env)
        deadline = time.time() + 20
        while "last-image" not in self.xfconf("-l"):
            assert time.time() < deadline, "xfdesktop never made its backdrops"
            time.sleep(0.2)
        time.sleep(1)  # its own picture drawn

    def xfconf(self, *args):
        return subprocess.run(["xfconf-query", "-c", "xfce4-desktop", *args], capture_output=True,
                              text=True, env=dict(os.environ, **self.env)).stdout


class SwaySession:
    """sway 1.7 headless (no Xwayland) with the configuration sway_config,
    as an unprivileged user when we are root: sway refuses to run as root."""
    sway_config = ""

    def setUp(self):
        super().setUp()
        require(self, "sway", "swaybg", "swaymsg", "grim")
        os.chmod(self.dir, 0o755)  # swaybg, as that user, reads the pictures
        self.sway_rt = os.path.join(self.dir, ".sway-rt")
        os.mkdir(self.sway_rt, 0o700)
        config = os.path.join(self.dir, ".sway-config")
        with open(config, "w") as f:
            f.write(self.sway_config)
        os.chmod(config, 0o644)
        command = ["sway", "-c", config]
        if os.getuid() == 0:
            os.chown(self.sway_rt, 65534, 65534)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
        env = dict(os.environ, XDG_RUNTIME_DIR=self.sway_rt, WLR_BACKENDS="headless",
                   WLR_LIBINPUT_NO_DEVICES="1")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        start(self, command, env=env)
        deadline = time.time() + 20
        while not [n for n in os.listdir(self.sway_rt) if n.startswith("sway-ipc.")] or \
                not [n for n in os.listdir(self.sway_rt) if n.startswith("wayland-") and "." not in n]:
            assert time.time() < deadline, "sway did not start"
            time.sleep(0.1)
        names = os.listdir(self.sway_rt)
        self.wayland = next(n for n in names if n.startswith("wayland-") and "." not in n)
        del self.env["HELIORAMA_SCREEN"]    # the size comes from sway's outputs
        del self.env["HELIORAMA_DESKTOP"]   # detected from SWAYSOCK
        self.env["DISPLAY"] = ""            # no X display
        self.env["SWAYSOCK"] = os.path.join(self.sway_rt, next(n for n in names if n.startswith("sway-ipc.")))

    def swaymsg(self, command):
        subprocess.run(["swaymsg", command], check=True, capture_output=True, env=dict(os.environ, **self.env))

    def grim(self, output=None):
        """The screen, or one output of it, as sway shows it."""
        shot = os.path.join(self.dir, ".shot.png")
        subprocess.run(["grim"] + (["-o", output] if output else []) + [shot], check=True, env=dict(
            os.environ, XDG_RUNTIME_DIR=self.sway_rt, WAYLAND_DISPLAY=self.wayland))
        with Image.open(shot) as im:
            return im.convert("RGB")


class CrashMixin:
    def crash_then_clear(self, t):
        """Kills the globe of terminal t as a crash would, then runs a new one
        and stops it with Q."""
        os.kill(t.pid("globe"), signal.SIGKILL)
        self.assertEqual(t.exit_status(), 137)
        t = self.terminal()
        t.start("globe")
        t.wait_for("Status: sleeping")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)


class ScreenMixin:
    """Compares the screen with a picture by a few pixels: by default the
    middle of the globe, two points on it, one above it, and the top left
    corner. The screen is the X root window of self.display unless screen()
    is overridden."""

    def screen(self):
        shot = os.path.join(self.dir, ".shot.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", shot], check=True)
        with Image.open(shot) as im:
            return im.convert("RGB")

    def points(self, w, h):
        return [(w // 2, h // 2), (w // 2 - 20, h // 2 - 20), (w // 2 + 20, h // 2 + 20),
                (w // 2, h // 5), (5, 5)]

    def shows(self, expected, timeout=20):
        """Whether the screen shows a picture file of the working directory
        (or an image, or one colour) within timeout seconds."""
        if isinstance(expected, str):
            with Image.open(os.path.join(self.dir, expected)) as im:
                expected = im.convert("RGB")
        deadline = time.time() + timeout
        while True:
            shot = self.screen()
            points = self.points(*shot.size)
            want = [expected] * len(points) if isinstance(expected, tuple) else \
                [expected.getpixel(p) for p in points]
            if all(max(abs(a - b) for a, b in zip(shot.getpixel(p), c)) <= 2
                   for p, c in zip(points, want)):
                return True
            if time.time() > deadline:
                return False
            time.sleep(0.2)


BACKGROUND = (200, 0, 200)  # the background colour of the monitor tests


def globe_extent(picture, monitor):
    """The globe's rows at the monitor's centre column and its columns at
    the globe's middle row: (top, bottom, left, right) in the picture."""
    x, y, w, h = monitor
    centre = x + w // 2
    rows = [r for r in range(y, y + h) if picture.getpixel((centre, r)) != BACKGROUND]
    if not rows:
        return None
    middle = (rows[0] + rows[-1]) // 2
    columns = [c for c in range(x, x + w) if picture.getpixel((c, middle)) != BACKGROUND]
    return rows[0], rows[-1], columns[0], columns[-1]


class MonitorChecks:
    def assert_whole_globe(self, picture, monitor, diameter, what):
        """A globe of `diameter` centred in the monitor, the background all
        round it."""
        x, y, w, h = monitor
        extent = globe_extent(picture, monitor)
        self.assertIsNotNone(extent, "no globe on " + what)
        top, bottom, left, right = extent
        margin = (h - diameter) // 2
        for got, want, edge in ((top, y + margin, "top"), (bottom, y + margin + diameter - 1, "bottom"),
                                (right - left + 1, diameter, "width"), ((left + right) // 2, x + w // 2, "centre")):
            self.assertLessEqual(abs(got - want), 2, "%s of the globe on %s: %d, not %d" % (edge, what, got, want))
