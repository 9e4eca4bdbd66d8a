"""globe light on a laptop: no picture while the screen saver is active
(one at once when it goes off), and a session bus that never answers
holds nothing up. Against a fake screen-saver service on a private bus."""
import os
import socket
import subprocess
import sys
import time
import unittest

from desktops import end_session_bus, require, start_session_bus
from harness import ProgramTest, settings_file

HERE = os.path.dirname(os.path.abspath(__file__))


class ScreenSaverTest(ProgramTest):

    def start_saver(self, name, script="fake_screensaver.py", bus="DBUS_SESSION_BUS_ADDRESS"):
        """A fake service on a private bus, which globe finds as its session
        bus or (logind's) as its system bus."""
        address, server = start_session_bus(dict(os.environ))
        self.addCleanup(end_session_bus, address, server)
        self.env[bus] = address
        self.saver = subprocess.Popen([sys.executable, os.path.join(HERE, script), name],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                      env=dict(os.environ, **{bus: address}))
        self.addCleanup(self.saver.wait)
        self.addCleanup(self.saver.stdin.close)
        self.assertEqual(self.saver.stdout.readline(), "ready\n")

    def switch(self, state):
        self.saver.stdin.write(state + "\n")
        self.saver.stdin.flush()

    def test_no_timed_picture_while_active_one_at_once_after(self):
        require(self, "dbus-daemon", "gdbus")
        # Cinnamon's and MATE's answer NotSupported on the freedesktop name;
        # logind's LockedHint is on the system bus, with no session bus.
        for name in ("org.freedesktop.ScreenSaver", "org.cinnamon.ScreenSaver", "org.mate.ScreenSaver", "logind"):
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                if name == "logind":
                    self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
                    self.start_saver(name, "fake_logind.py", "DBUS_SYSTEM_BUS_ADDRESS")
                else:
                    self.start_saver(name)
                self.write("GLOBE.CFG", settings_file())
                self.switch("on")
                t = self.terminal()
                t.start("globe")
                # The first picture finds the screen locked, and says so.
                t.wait_for("Status: screen locked, waiting")
                self.assertFalse(os.path.exists(os.path.join(self.dir, "ZGLOB000.BMP")))
                # A key's picture comes all the same.
                t.keys("r")
                self.refreshed(t, "ZGLOB000.BMP")
                self.switch("off")
                self.refreshed(t, "ZGLOB001.BMP")  # at once, without another key
                self.assertEqual(self.desktop_lines(), ["BACKGROUND=" + os.path.join(self.dir, "ZGLOB00%d.BMP" % k)
                                                        for k in range(2)])
                t.keys("q")
                self.assertEqual(t.exit_status(), 0)


class SilentBusTest(ProgramTest):
    """A session bus that takes connections and never answers."""

    def setUp(self):
        super().setUp()
        require(self, "gdbus")
        path = os.path.join(self.dir, ".silent-bus")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(16)
        self.addCleanup(self.server.close)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + path

    def test_pictures_go_on(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        t.wait_file(os.path.join(self.dir, "ZGLOB000.BMP"), timeout=60)  # one wait on the bus, at most
        t.wait_for("Status: sleeping")
        t.keys("r")
        started = time.time()
        self.refreshed(t, "ZGLOB001.BMP")
        self.assertLess(time.time() - started, 10)  # the bus is not asked again
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
