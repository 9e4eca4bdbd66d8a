"""Faults: signals at random moments, kill -9 in the middle of writes, and
userloc racing globe on the city list. Nothing may be lost or left
half-written, and the terminal must always be given back."""
import fcntl
import os
import pty
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from harness import BIN, MAP, city_list, settings_file

# Fixed unless asked: a failure is repeated by running again.
SEED = int(os.environ.get("FAULT_SEED", 1))
RNG = random.Random(SEED)
NUMBERED = re.compile(r"^ZGLOB\d\d\d\.BMP$")


class Globe:
    """globe on a pseudo-terminal of 80 x 25 in its own directory."""

    def __init__(self, screen="400x300", **fields):
        self.dir = tempfile.mkdtemp(prefix="heliorama-fault-")
        shutil.copy(MAP, os.path.join(self.dir, "mundo.pcx"))
        with open(os.path.join(self.dir, "users.nfo"), "wb") as f:
            f.write(city_list([(1071, 792), (1024, 512)]))
        with open(os.path.join(self.dir, "GLOBE.CFG"), "wb") as f:
            f.write(settings_file(**fields))
        self.log = os.path.join(self.dir, ".desktop.log")
        env = dict(PATH=os.environ["PATH"], TERM="xterm", HELIORAMA_SCREEN=screen,
                   HELIORAMA_DESKTOP="log:" + self.log,
                   XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="heliorama-rt-"))
        self.runtime = env["HELIORAMA_LOCK_DIR"] = env["XDG_RUNTIME_DIR"]
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            # The child never returns into the test: without the program it
            # would run the rest of the suite again, and fork in turn.
            try:
                os.chdir(self.dir)
                os.execve(os.path.join(BIN, "globe"), ["globe"], env)
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.output = bytearray()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.status = None

    def _read(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def published(self):
        if not os.path.exists(self.log):
            return 0
        with open(self.log) as f:
            return len(f.read().splitlines())

    def wait_published(self, n, timeout=30):
        deadline = time.time() + timeout
        while self.published() < n and time.time() < deadline and self.poll() is None:
            time.sleep(0.01)
        return self.published() >= n

    def keys(self, text):
        os.write(self.fd, text.encode())

    def poll(self):
        if self.status is None:
            pid, raw = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = -os.WTERMSIG(raw) if os.WIFSIGNALED(raw) else os.WEXITSTATUS(raw)
        return self.status

    def wait(self, timeout=30):
        deadline = time.time() + timeout
        while self.poll() is None and time.time() < deadline:
            time.sleep(0.01)
        if self.status is None:
            # Where it is stuck, for the report (gdb is on the machine).
            stacks = subprocess.run(["gdb", "-p", str(self.pid), "-batch", "-ex", "thread apply all bt"],
                                    capture_output=True, text=True).stdout
            os.kill(self.pid, signal.SIGKILL)
            raise AssertionError("globe did not stop (FAULT_SEED=%d); its threads:\n%s" % (SEED, stacks))
        self.reader.join(2)
        return self.status

    def terminal_restored(self):
        lflag = termios.tcgetattr(self.fd)[3]
        screen = bytes(self.output)
        entered = screen.rfind(b"\x1b[?1049h")
        return bool(lflag & termios.ICANON) and bool(lflag & termios.ECHO) and (
            entered < 0 or screen.rfind(b"\x1b[?1049l") > entered)

    def files(self):
        return sorted(n for n in os.listdir(self.dir)
                      if not n.startswith(".") and n not in ("mundo.pcx", "users.nfo"))

    def close(self):
        try:
            os.close(self.fd)
        except OSError:
            pass
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)


def bmp_size(width, height):
    return 26 + ((width * 3 + 3) & ~3) * height


class SignalStressTest(unittest.TestCase):
    """Many runs, each with a signal at a random moment: run once in CI,
    not again under the sanitizers."""

    def signal_run(self, k):
        """One run: a signal at a random moment; what must hold afterwards."""
        keep = k % 3 == 0
        rng = random.Random(SEED * 1000 + k)  # the same moments whichever thread runs it
        g = Globe(screen="2400x1600", modeFlags=0x06 if keep else 0x02)
        try:
            sig = signal.SIGTERM if k % 2 else signal.SIGINT
            if k % 4 < 2:
                time.sleep(rng.uniform(0, 2.6))   # start-up, first image or the wait
            else:
                g.wait_published(1)
                g.keys("r")
                time.sleep(rng.uniform(0, 0.08))  # inside the next composition
            os.kill(g.pid, sig)
            status = g.wait()
            problems = []
            if status not in (0, -sig):
                problems.append("status %s" % status)
            if not g.terminal_restored():
                problems.append("terminal not restored")
            left = g.files()
            allowed = ["GLOBE.CFG", "ZGLOBE.BMP"] if keep and status == 0 else ["GLOBE.CFG"]
            if any(n not in allowed for n in left):
                problems.append("left behind: %s" % left)
            if status == 0 and g.published():
                with open(g.log) as f:
                    last = f.read().splitlines()[-1]
                expected = ("BACKGROUND=" + os.path.join(g.dir, "ZGLOBE.BMP")) if keep else \
                    "BACKGROUND=none"
                if last != expected:
                    problems.append("desktop told %r" % last)
            if "ZGLOBE.BMP" in left and os.path.getsize(
                    os.path.join(g.dir, "ZGLOBE.BMP")) != bmp_size(2400, 1600):
                problems.append("kept image incomplete")
            return status, problems
        finally:
            g.close()

    def test_signals_at_random_moments(self):
        runs = 32
        with ThreadPoolExecutor(4) as pool:
            results = list(pool.map(self.signal_run, range(runs)))
        for k, (status, problems) in enumerate(results):
            self.assertEqual(problems, [], "run %d (status %s)" % (k, status))
        by_signal = sum(1 for s, _ in results if s < 0)
        print("\nfaults: %d signals injected, %d orderly stops, %d before the handlers"
              % (runs, runs - by_signal, by_signal), file=sys.stderr)


class FaultTest(unittest.TestCase):

    def test_kill_during_settings_writes(self):
        for _ in range(8):
            g = Globe()
            try:
                self.assertTrue(g.wait_published(1))
                g.keys("5" * 400)  # every key rewrites GLOBE.CFG
                time.sleep(RNG.uniform(0, 0.3))
                os.kill(g.pid, signal.SIGKILL)
                g.wait()
                with open(os.path.join(g.dir, "GLOBE.CFG"), "rb") as f:
                    cfg = f.read()
                self.assertEqual(len(cfg), 48)
                self.assertEqual(cfg[0], 0xFA)
                self.assertIn(cfg[6], (0, 1))
            finally:
                g.close()

    def test_kill_during_image_writes(self):
        width, height = 4000, 3000
        for _ in range(5):
            g = Globe(screen="%dx%d" % (width, height))
            try:
                self.assertTrue(g.wait_published(1))
                g.keys("r" * 20)
                time.sleep(RNG.uniform(0, 0.8))
                os.kill(g.pid, signal.SIGKILL)
                g.wait()
                for name in g.files():
                    if NUMBERED.match(name):
                        self.assertEqual(os.path.getsize(os.path.join(g.dir, name)),
                                         bmp_size(width, height), name)
            finally:
                g.close()

    def test_userloc_racing_globe_on_the_city_list(self):
        g = Globe(screen="200x120", cityDiameter=1)
        try:
            self.assertTrue(g.wait_published(1))
            outcomes = {0: 0, 1: 0}
            stop = time.time() + 4
            while time.time() < stop:
                g.keys("r")
                p = subprocess.run([os.path.join(BIN, "userloc")], cwd=g.dir, capture_output=True,
                                   text=True)
                self.assertIn(p.returncode, (0, 1))
                if p.returncode:
                    self.assertEqual(p.stderr, "userloc: cannot write users.nfo (in use by "
                                     "globe, or the directory is not writable)\n")
                outcomes[p.returncode] += 1
                self.assertEqual(os.path.getsize(os.path.join(g.dir, "users.nfo")), 1166)
            if g.poll() is None:
                g.keys("q")
            status = g.wait()
            # globe either went on or met a list being replaced, as designed.
            if status == 1:
                self.assertIn(b"Error opening file USERS.NFO", bytes(g.output))
            else:
                self.assertEqual(status, 0)
            self.assertTrue(g.terminal_restored())
            self.assertFalse([n for n in os.listdir(g.dir) if n.startswith(".heliorama-")])
            print("\nrace: userloc wrote %d lists, was refused %d times; globe ended with %d"
                  % (outcomes[0], outcomes[1], status), file=sys.stderr)
        finally:
            g.close()


if __name__ == "__main__":
    unittest.main()
