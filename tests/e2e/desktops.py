"""Helpers for tests against real desktop software: a private X server, a
private session bus, and a check that the screen shows a picture."""
import os
import signal
import subprocess
import time

from PIL import Image


def start_xvfb(size):
    """A private X server on a free display number: (process, display)."""
    for n in range(90, 190):
        if os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
            continue
        p = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", size + "x24", "-nolisten", "tcp",
                              "-noreset"],
                             stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists("/tmp/.X11-unix/X%d" % n):
                return p, ":%d" % n
            if p.poll() is not None:
                break
            time.sleep(0.01)
        p.kill()
    raise AssertionError("no free display for Xvfb")


def stop(process):
    process.terminate()
    process.wait()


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
