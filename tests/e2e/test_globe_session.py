"""globe in the situations a real session brings: hostile files, unusable
lock directories, a full disk, a mute X server, job control, resizes,
hang-ups, broken output, and runs without a terminal."""
import fcntl
import os
import pwd
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from desktops import end_session_bus, start_session_bus, start_xvfb
from harness import BIN, ProgramTest, Terminal, lock_file, settings_file

GLOBE = os.path.join(BIN, "globe")


def wait_until(predicate, timeout=20, what="condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError("%s not met within %s s" % (what, timeout))


class HostileInputTest(ProgramTest):
    """Each case ends globe with its message and status within its time
    bound, the terminal given back and nothing left on disk."""

    def run_globe(self, setup, env=None, timeout=10):
        """Status and the message that ends the screen (long ones wrap)."""
        self.write("GLOBE.CFG", settings_file(cityDiameter=1))
        setup()
        t = self.terminal()
        t.start("globe", env)
        status = t.exit_status(timeout)
        self.assertTerminalRestored(t)
        lines = t.screen().strip().splitlines()
        last = lines[-1]
        while len(lines) > 1 and len(lines[-2]) == 80:
            lines.pop()
            last = lines[-1] + last
        return status, last

    def fifo(self, name):
        path = os.path.join(self.dir, name)
        if os.path.lexists(path):
            os.remove(path)
        os.mkfifo(path)

    def link(self, name, target):
        os.remove(os.path.join(self.dir, name))
        os.symlink(target, os.path.join(self.dir, name))

    def fresh(self):
        """A new run directory for the next case."""
        self.tearDown()
        self.setUp()

    def lock(self):
        return lock_file(self.runtime)

    def test_files_that_would_block_or_never_end(self):
        cases = [
            ("users.nfo FIFO", lambda: self.fifo("users.nfo"), "Error opening file USERS.NFO"),
            ("users.nfo -> /dev/zero", lambda: self.link("users.nfo", "/dev/zero"),
             "Error opening file USERS.NFO"),
            ("mundo.pcx FIFO", lambda: self.fifo("mundo.pcx"), "Error while loading earth map"),
            ("GLOBE.CFG FIFO", lambda: self.fifo("GLOBE.CFG"), "GLOBE.CFG is not a regular file"),
            ("GLOBE.CFG directory", lambda: (os.remove(os.path.join(self.dir, "GLOBE.CFG")),
                                             os.mkdir(os.path.join(self.dir, "GLOBE.CFG"))),
             "GLOBE.CFG is not a regular file"),
            ("lock file unopenable", lambda: os.mkdir(self.lock()),
             "globe cannot take its lock: %s: Is a directory"),
        ]
        for what, setup, message in cases:
            with self.subTest(what):
                self.fresh()
                status, last = self.run_globe(setup)
                self.assertEqual(status, 1)
                self.assertEqual(last, message.replace("%s", self.lock()))
                self.assertEqual(self.desktop_lines(), [])
                self.assertFalse([n for n in os.listdir(self.dir) if n.startswith("ZGLOB")])

    def test_huge_sparse_files_are_refused_by_size_and_globe_goes_on(self):
        """A 30 GB heliorama.conf, then a 30 GB power-supply value: each is
        named (or passed over) and refreshes go on in little memory."""
        for what, conf, sparse, said in (
                ("heliorama.conf", None, "heliorama.conf",
                 "heliorama.conf is larger than 1048576 bytes"),
                ("power supply", b"refresh_on_battery = 5\n", ".power/BAT0/type", None)):
            with self.subTest(what):
                self.fresh()
                supplies = os.path.join(self.dir, ".power")
                os.makedirs(os.path.join(supplies, "BAT0"))
                if conf:
                    self.write("heliorama.conf", conf)
                with open(os.path.join(self.dir, sparse), "wb") as f:
                    f.truncate(30 << 30)
                self.write("GLOBE.CFG", settings_file(cityDiameter=1))
                t = self.terminal()
                t.start("globe", {"HELIORAMA_POWER_SUPPLY_DIR": supplies})
                self.refreshed(t, "ZGLOB000.BMP")
                if said:
                    t.wait_for(said)
                t.keys("r")
                self.refreshed(t, "ZGLOB001.BMP")
                with open("/proc/%d/status" % t.pid("globe")) as f:
                    peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
                self.assertLess(peak, 64 << 10, "peak resident KiB")
                t.keys("q")
                self.assertEqual(t.exit_status(), 0)

    def test_a_start_removes_only_temporaries_no_writer_holds(self):
        self.write("GLOBE.CFG", settings_file())
        old = time.time() - 120
        names = {".heliorama-dead00": False, ".heliorama-held00": True, ".heliorama-new000": True,
                 ".heliorama-other-file": True}
        for name in names:
            self.write(name, b"part of a picture")
            if name != ".heliorama-new000":
                os.utime(os.path.join(self.dir, name), (old, old))
        with open(os.path.join(self.dir, ".heliorama-held00")) as held:
            fcntl.flock(held, fcntl.LOCK_EX)  # a writer at work
            t = self.start_globe()
            t.keys("q")
            self.assertEqual(t.exit_status(), 0)
        self.assertEqual({n: os.path.exists(os.path.join(self.dir, n)) for n in names}, names)

    def test_invalid_screen_sizes_name_the_variable(self):
        for value in ["4294968216x100", "0x0", "abc", "-5x10", "40000x10", "1920x1080x3",
                      "+5x10", "1920 x1080"]:
            with self.subTest(value):
                self.fresh()
                status, last = self.run_globe(lambda: None, {"HELIORAMA_SCREEN": value})
                self.assertEqual(status, 1)
                self.assertEqual(last, "HELIORAMA_SCREEN must be WIDTHxHEIGHT, each 1 to 32767 "
                                       "(as 1920x1080)")
                self.assertEqual(self.desktop_lines(), [])

    def test_lock_directory_named_for_tests_must_be_private(self):
        shared = tempfile.mkdtemp(prefix="heliorama-shared-rt-")
        self.addCleanup(os.rmdir, shared)
        os.chmod(shared, 0o777)
        status, last = self.run_globe(lambda: None, {"HELIORAMA_LOCK_DIR": shared})
        self.assertEqual(status, 1)
        self.assertEqual(last, "globe cannot take its lock: %s (HELIORAMA_LOCK_DIR) is not a private "
                               "directory of this user" % shared)
        self.assertEqual(os.listdir(shared), [])

    def test_log_naming_a_fifo_is_refused_not_waited_on(self):
        fifo = os.path.join(self.dir, "log.fifo")
        os.mkfifo(fifo)
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe", {"HELIORAMA_DESKTOP": "log:" + fifo})
        t.wait_for("Wallpaper not changed: cannot write %s" % fifo)
        t.keys("q")
        self.assertEqual(t.exit_status(5), 0)

    def test_relative_image_directory_is_made_absolute(self):
        os.mkdir(os.path.join(self.dir, "img"))
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe", {"GLOBETMP": "img"})
        self.wait_published(1)
        self.assertEqual(self.desktop_lines()[0], "BACKGROUND=%s/img/ZGLOB000.BMP" % self.dir)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)

    def test_full_disk_leaves_no_temporary_file(self):
        if os.getuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        disk = os.path.join(self.dir, "disk")
        os.mkdir(disk)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk]).returncode:
            self.skipTest("cannot mount a tmpfs here")
        try:
            status, last = self.run_globe(lambda: None, {"GLOBETMP": disk,
                                                         "HELIORAMA_SCREEN": "400x300"})
            self.assertEqual((status, last), (1, "Error writing output file"))
            self.assertEqual(os.listdir(disk), [])
            self.assertEqual(self.desktop_lines(), [])
        finally:
            subprocess.run(["umount", disk])

    def test_kept_wallpaper_survives_a_failed_start(self):
        self.write("ZGLOBE.BMP", b"kept")
        os.remove(os.path.join(self.dir, "mundo.pcx"))
        status, last = self.run_globe(lambda: None)
        self.assertEqual((status, last), (1, "Error while loading earth map"))
        self.assertEqual(self.read("ZGLOBE.BMP"), b"kept")

    def test_x_server_that_never_answers(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        display = "127.0.0.1:%d" % (listener.getsockname()[1] - 6000)
        try:
            self.write("GLOBE.CFG", settings_file())
            t = self.terminal()
            t.start("globe", {"DISPLAY": display, "HELIORAMA_DESKTOP": "x11"})
            t.wait_for("Wallpaper not changed: the X display does not answer", timeout=30)
            t.keys("q")
            self.assertEqual(t.exit_status(5), 0)
        finally:
            listener.close()

    def test_stop_during_a_huge_image_is_prompt_and_publishes_nothing(self):
        # Q at moments spread over the making of a 16000 x 12000 image with
        # stars: the fill, the stars, the globe, the markers, the file.
        for delay in (0, 0.15, 0.4, 0.9, 1.6):
            with self.subTest(delay=delay):
                self.fresh()
                self.write("GLOBE.CFG", settings_file(paintStars=1, starDensity=30000, cityDiameter=3))
                t = self.terminal()
                t.start("globe", {"HELIORAMA_SCREEN": "16000x12000"})
                t.wait_for("Status: creating image", timeout=30)
                time.sleep(delay)
                begin = time.time()
                t.keys("q")
                self.assertEqual(t.exit_status(), 0)
                took = time.time() - begin
                print("\nstop %.2f s into the image: ended after %.2f s" % (delay, took), file=sys.stderr)
                self.assertLess(took, 5)
                self.assertEqual(self.desktop_lines()[-1], "BACKGROUND=none")
                self.assertEqual(self.files(), ["GLOBE.CFG"])

    def test_stop_with_a_hanging_desktop_tool_is_prompt(self):
        # A stand-in swaymsg that never answers: Q while it hangs, and the
        # stop's own call to it, each get a short leash.
        bin_dir = os.path.join(self.dir, ".bin")
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "swaymsg"), "w") as f:
            f.write("#!/bin/sh\ntouch %s/.called\nexec sleep 600\n" % self.dir)
        os.chmod(os.path.join(bin_dir, "swaymsg"), 0o755)
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe", {"HELIORAMA_DESKTOP": "sway", "PATH": bin_dir + ":" + os.environ["PATH"]})
        t.wait_file(os.path.join(self.dir, ".called"))
        begin = time.time()
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertLess(time.time() - begin, 8)
        self.assertEqual(self.files(), ["GLOBE.CFG"])


class JobControlTest(ProgramTest):
    """globe in a shell in tmux, as a user runs it."""

    def shell(self):
        t = self.terminal()
        t.tmux("new-session", "-d", "-x", "80", "-y", "25", "bash", "--norc", "--noprofile")
        t.keys("cd %s && PS1='$ '" % shlex.quote(self.dir), "Enter")
        t.keys("clear", "Enter")
        return t

    def shell_modes(self, t, number):
        """The terminal modes the shell sees, and the marker it printed.
        Waits for what the shell prints (a sum), not for the echo of what
        was typed."""
        t.keys("stty -a > modes; echo modes-$((%d+1))" % number, "Enter")
        marker = "modes-%d" % (number + 1)
        t.wait_for(marker)
        with open(os.path.join(self.dir, "modes")) as f:
            return f.read().split(), marker

    def command(self, extra=""):
        exports = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in self.env.items())
        return "env %s %s%s" % (exports, shlex.quote(GLOBE), extra)

    def test_ctrl_z_gives_the_terminal_back_and_fg_takes_it_again(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.shell()
        t.keys(self.command(), "Enter")
        self.wait_published(1)
        t.wait_for("Q: Quit Heliorama")
        t.keys("C-z")
        t.wait_for("Stopped")
        modes, marker = self.shell_modes(t, 1)
        self.assertIn("icanon", modes)
        self.assertIn("echo", modes)
        t.keys("fg", "Enter")
        t.wait_for("Q: Quit Heliorama")  # repainted
        self.assertNotIn(marker, t.screen())
        t.keys("5")  # a single key, no Enter: raw mode again
        t.wait_for("Paint stars: yes")
        t.keys("q")
        t.wait_for("$ ")
        self.assertIn("icanon", self.shell_modes(t, 2)[0])

    def test_little_memory_draws_on_one_thread(self):
        # Helper threads with their usual 8 MiB stacks cannot start here.
        with open(GLOBE, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("AddressSanitizer needs far more address space")
        self.write("GLOBE.CFG", settings_file())
        t = self.shell()
        t.keys("(ulimit -v 40000; %s); echo status $?" % self.command(), "Enter")
        self.wait_published(1)
        t.wait_for("Q: Quit Heliorama")
        t.keys("q")
        t.wait_for("status 0")

    def test_resize_repaints_at_once(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        t.wait_for("Q: Quit Heliorama")
        t.tmux("resize-window", "-x", "30", "-y", "10")
        time.sleep(0.3)
        t.tmux("resize-window", "-x", "80", "-y", "25")
        t.wait_for("Q: Quit Heliorama", timeout=5)
        self.assertEqual(t.row(22)[40:57], "Q: Quit Heliorama")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)

    def test_small_terminal_shows_a_notice_until_the_panel_fits(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe", size=(80, 23))
        t.wait_for("Please enlarge the terminal to 80x24 (now 80x23).")
        self.wait_published(1)
        self.assertNotIn("Quit", t.screen())
        # 24 rows, where terminals open: all but the credit line, and it works.
        t.tmux("resize-window", "-x", "80", "-y", "24")
        t.wait_for("Q: Quit Heliorama", timeout=5)
        self.assertEqual(t.row(22)[40:57], "Q: Quit Heliorama")
        self.assertNotIn("enlarge", t.screen())
        self.assertNotIn("The Earth, lit by the Sun", t.screen())
        self.assertEqual(t.row(0).strip(), "Heliorama")  # nothing scrolled away
        t.keys("9")
        t.wait_for("New value? (0,99):")  # a prompt opens and takes a value
        t.keys("40", "Enter")
        t.wait_for("Ambient light: 40")
        self.assertEqual(t.row(0).strip(), "Heliorama")
        t.tmux("resize-window", "-x", "80", "-y", "25")
        t.wait_for("The Earth, lit by the Sun, on your desktop", timeout=5)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)

    def test_hang_up_is_an_orderly_stop(self):
        for keep in (False, True):
            with self.subTest(keep=keep):
                self.write("GLOBE.CFG", settings_file(modeFlags=0x06 if keep else 0x02))
                t = self.terminal()
                t.start("globe")
                self.wait_published(1)
                pid = t.pid("globe")
                t.tmux("kill-server")  # the terminal window closes
                wait_until(lambda: not os.path.exists("/proc/%d" % pid), what="globe ended")
                expected = "BACKGROUND=%s/ZGLOBE.BMP" % self.dir if keep else "BACKGROUND=none"
                self.assertEqual(self.desktop_lines()[-1], expected)
                self.assertEqual(self.files(), ["GLOBE.CFG", "ZGLOBE.BMP"] if keep else
                                 ["GLOBE.CFG"])
                os.remove(self.desktop_log)

    def test_broken_output_pipe_leaves_the_terminal_usable(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.shell()
        t.keys(self.command(" | head -c 20 >/dev/null"), "Enter")
        self.wait_published(1)
        pid = t.pid("globe")
        t.keys("q")
        # Ended before the shell is asked anything (its prompt "$ " is on
        # the screen from the start: no sign that globe ended).
        wait_until(lambda: not os.path.exists("/proc/%d" % pid), timeout=10, what="globe ended")
        modes = self.shell_modes(t, 1)[0]
        self.assertIn("icanon", modes)
        self.assertIn("echo", modes)

    def test_ctrl_d_at_a_prompt_is_ignored(self):
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        t.wait_for("Q: Quit Heliorama")
        t.keys("1")
        t.wait_for("New value? (-12,12):")
        t.keys("C-d")
        time.sleep(0.2)
        t.keys("5", "Enter")
        t.wait_for("GMT: 5")
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)
        self.assertEqual(struct.unpack_from("<i", self.read("GLOBE.CFG"), 1)[0], 5)


class BackgroundTest(ProgramTest):
    """globe without a terminal, as a login session starts it."""

    def start_background(self, extra_env=None):
        env = dict(os.environ, **self.env, **(extra_env or {}))
        err = open(os.path.join(self.dir, ".stderr"), "w+")
        p = subprocess.Popen([GLOBE], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                             stdout=err, stderr=err, start_new_session=True)
        self.addCleanup(lambda: p.poll() is None and p.kill())
        return p, err

    def globe_option(self, option):
        return subprocess.run([GLOBE, option], cwd=self.dir, env=dict(os.environ, **self.env),
                              capture_output=True, text=True, timeout=30)

    def test_first_start_without_a_terminal_and_orderly_stops(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig):
                p, err = self.start_background()
                self.wait_published(1)
                p.send_signal(sig)
                self.assertEqual(p.wait(10), 0)
                err.seek(0)
                # Only the first start finds no settings file.
                notice = "GLOBE.CFG old, not found or incorrect. Creating one.\n"
                self.assertEqual(err.read(), notice if sig == signal.SIGTERM else "")
                self.assertEqual(self.desktop_lines()[-1], "BACKGROUND=none")
                self.assertEqual(self.files(), ["GLOBE.CFG"])
                os.remove(self.desktop_log)
                self.write("GLOBE.CFG", settings_file())  # a short start-up delay from now on

    def test_status_and_stop(self):
        self.write("GLOBE.CFG", settings_file())
        self.assertEqual(self.globe_option("--status").returncode, 3)
        self.assertEqual(self.globe_option("--stop").returncode, 3)
        p, _ = self.start_background()
        self.wait_published(1)
        status = self.globe_option("--status")
        self.assertEqual((status.returncode, status.stdout),
                         (0, "globe is running (pid %d) on the log desktop, in the background.\n" % p.pid))
        self.assertEqual(self.globe_option("--stop").returncode, 0)
        self.assertEqual(p.wait(1), 0)
        self.assertEqual(self.desktop_lines()[-1], "BACKGROUND=none")
        self.assertEqual(self.globe_option("--status").returncode, 3)

    def test_two_background_starts_one_wins(self):
        self.write("GLOBE.CFG", settings_file())
        first, _ = self.start_background()
        second, _ = self.start_background()
        wait_until(lambda: first.poll() is not None or second.poll() is not None,
                   what="one copy ended")
        loser = first if first.poll() is not None else second
        winner = second if loser is first else first
        self.assertEqual(loser.returncode, 1)
        self.wait_published(1)
        winner.terminate()
        self.assertEqual(winner.wait(10), 0)

    def test_terminal_copy_takes_over_the_background_copy(self):
        self.write("GLOBE.CFG", settings_file())
        p, _ = self.start_background()
        self.wait_published(1)
        # A long start-up delay, which the copy that takes over skips.
        self.write("GLOBE.CFG", settings_file(startupDelay=60))
        t = self.terminal()
        t.start("globe")
        t.wait_for("Q: Quit Heliorama")
        self.assertEqual(p.wait(1), 0)
        # The background copy hands its picture over as it is (kept as
        # ZGLOBE.BMP, never the user's wallpaper in between), then the
        # panel's first image comes at once. (A step of the wall clock, as
        # when a virtual machine is restored, makes the background copy draw
        # once more before: that is by design.)
        panel_first = ["BACKGROUND=%s/ZGLOBE.BMP" % self.dir, "BACKGROUND=%s/ZGLOB000.BMP" % self.dir]
        wait_until(lambda: self.desktop_lines()[-2:] == panel_first, what="the panel's first image")
        self.assertNotIn("BACKGROUND=none", self.desktop_lines())
        wait_until(lambda: self.files() == ["GLOBE.CFG", "ZGLOB000.BMP"], what="the handed-over picture gone")
        # A copy with a panel is not taken over.
        other = Terminal(self.dir, self.env)
        other.status_file = os.path.join(self.dir, ".exit2")
        self.terminals.append(other)
        other.start("globe")
        self.assertEqual(other.exit_status(), 1)
        self.assertIn("globe is already running; only one copy can run at a time.", other.screen())
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)

    def test_a_stopped_copy_is_stopped_and_only_the_holder_is_signalled(self):
        self.write("GLOBE.CFG", settings_file())
        p, _ = self.start_background()
        self.wait_published(1)
        os.kill(p.pid, signal.SIGSTOP)  # as "globe &" in a shell gets it
        # The lock's record names another process of ours called globe.
        impostor_bin = os.path.join(self.dir, ".impostor", "globe")
        os.makedirs(os.path.dirname(impostor_bin))
        shutil.copy("/bin/sleep", impostor_bin)
        impostor = subprocess.Popen([impostor_bin, "60"])
        self.addCleanup(impostor.kill)
        lock = lock_file(self.runtime)
        with open(lock, "r+") as f:
            f.write("%d background\n" % impostor.pid)
        self.assertIn("(pid %d)" % p.pid, self.globe_option("--status").stdout)
        stop = self.globe_option("--stop")
        self.assertEqual((stop.returncode, stop.stdout), (0, "globe (pid %d) stopped.\n" % p.pid))
        self.assertEqual(p.wait(5), 0)
        self.assertIsNone(impostor.poll())

    def test_two_terminals_at_once_over_a_background_copy(self):
        self.write("GLOBE.CFG", settings_file())
        p, _ = self.start_background()
        self.wait_published(1)
        first, second = self.terminal(), Terminal(self.dir, self.env)
        second.status_file = os.path.join(self.dir, ".exit2")
        self.terminals.append(second)
        first.start("globe")
        second.start("globe")
        self.assertEqual(p.wait(15), 0)
        wait_until(lambda: any(os.path.exists(t.status_file) for t in (first, second)), what="one refused")
        loser, winner = (first, second) if os.path.exists(first.status_file) else (second, first)
        self.assertEqual(loser.exit_status(), 1)
        said = loser.screen()
        self.assertNotIn("did not stop in time", said)
        self.assertTrue("took the background one over first" in said or "already running" in said, said)
        winner.wait_for("Q: Quit Heliorama")
        winner.keys("q")
        self.assertEqual(winner.exit_status(), 0)

    def test_status_that_cannot_be_told_says_so(self):
        lock = lock_file(self.runtime)
        os.symlink("/nonexistent", lock)  # never followed
        for option in ("--status", "--stop"):
            p = self.globe_option(option)
            self.assertEqual(p.returncode, 4, option)
            self.assertTrue(p.stderr.startswith("globe: cannot tell whether globe runs: %s: " % lock), p.stderr)

    def test_one_copy_per_user_whatever_the_environment(self):
        # The user's own lock place, as a session has it: no test seam, a
        # home of the test's own.
        del self.env["HELIORAMA_LOCK_DIR"]
        user_wide = "/tmp/heliorama-%d" % os.getuid()  # where there is no /run/user/UID
        if not os.path.exists(user_wide):
            self.addCleanup(shutil.rmtree, user_wide, ignore_errors=True)
        self.env.update(HOME=os.path.join(self.dir, "home"), XDG_STATE_HOME="")
        state = os.path.join(self.dir, "home/.local/state/heliorama")
        self.write("GLOBE.CFG", settings_file())
        p, _ = self.start_background()
        self.wait_published(1)
        self.assertEqual(os.stat(state).st_mode & 0o777, 0o700)
        self.assertTrue(os.path.exists(lock_file(state)))
        for runtime in (None, self.dir, "/nonexistent"):
            env = dict(os.environ, **self.env)
            env.pop("XDG_RUNTIME_DIR")
            if runtime:
                env["XDG_RUNTIME_DIR"] = runtime
            status = subprocess.run([GLOBE, "--status"], cwd=self.dir, env=env, capture_output=True, text=True)
            self.assertEqual((status.returncode, status.stdout),
                             (0, "globe is running (pid %d) on the log desktop, in the background.\n" % p.pid), runtime)
        # A cleaner removes the lock file under it: it takes it again, and a
        # second copy is still refused.
        os.remove(lock_file(state))
        wait_until(lambda: os.path.exists(lock_file(state)), what="the lock taken again")
        second = subprocess.run([GLOBE], cwd=self.dir, env=dict(os.environ, **self.env),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
        self.assertEqual(second.returncode, 1)
        self.assertIn("already running", second.stderr)
        # Another state directory, home or host name hides the first lock:
        # the user's own lock on this machine still finds the copy.
        others = [("XDG_STATE_HOME", [], {"XDG_STATE_HOME": os.path.join(self.dir, "state2")}),
                  ("HOME", [], {"HOME": os.path.join(self.dir, "home2")})]
        if os.getuid() == 0 and shutil.which("unshare"):
            others.append(("host name", ["unshare", "-u", "sh", "-c", 'hostname elsewhere && exec "$0" "$@"'], {}))
        for what, prefix, changed in others:
            with self.subTest(what):
                env = dict(os.environ, **dict(self.env, **changed))
                status = subprocess.run(prefix + [GLOBE, "--status"], cwd=self.dir, env=env, capture_output=True,
                                        text=True, timeout=20)
                self.assertEqual((status.returncode, status.stdout),
                                 (0, "globe is running (pid %d) on the log desktop, in the background.\n" % p.pid), status.stderr)
                second = subprocess.run(prefix + [GLOBE], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=20)
                self.assertEqual(second.returncode, 1, second.stderr)
                self.assertIn("already running", second.stderr)
        stop = self.globe_option("--stop")
        self.assertEqual(stop.returncode, 0, stop.stderr)
        self.assertEqual(p.wait(5), 0)

    def test_restore_wallpaper_says_what_it_did(self):
        os.mkdir(os.path.join(self.dir, "elsewhere"))
        cases = [
            # (what, the record file's content or None, exit status, what it says)
            ("a record", b"desktop=log\npicture=/home/ann/beach.jpg\n", 0,
             "The desktop shows your own wallpaper.\n"),
            ("no record", None, 1, "globe: no record of your wallpaper here: globe's picture gave way to the "
                                   "desktop's plain background.\n"),
            ("a record of another machine", "elsewhere", 1, "globe: no record of your wallpaper here: "),
            ("a record that cannot be read", "directory", 1, "globe: the wallpaper was not given back: "),
        ]
        for what, record, status, said in cases:
            with self.subTest(what):
                for stale in (self.record(), self.record().rsplit("@", 1)[0] + "@elsewhere"):
                    if os.path.isdir(stale):
                        os.rmdir(stale)
                    elif os.path.exists(stale):
                        os.remove(stale)
                if record == "directory":
                    os.mkdir(self.record())
                elif record == "elsewhere":
                    with open(self.record().rsplit("@", 1)[0] + "@elsewhere", "wb") as f:
                        f.write(b"desktop=log\npicture=/home/ann/beach.jpg\n")
                elif record is not None:
                    with open(self.record(), "wb") as f:
                        f.write(record)
                run = self.globe_option("--restore-wallpaper")
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertTrue((run.stdout + run.stderr).startswith(said), run.stdout + run.stderr)

    def test_a_lock_held_by_another_program_is_not_a_running_globe(self):
        lock = lock_file(self.runtime)
        holder = subprocess.Popen(["flock", lock, "sleep", "60"], start_new_session=True)
        self.addCleanup(holder.kill)
        deadline = time.time() + 10
        while True:
            status = self.globe_option("--status")
            if "not a globe" in status.stdout or time.time() > deadline:
                break
            time.sleep(0.05)
        self.assertEqual(status.returncode, 3, status.stdout + status.stderr)
        self.assertRegex(status.stdout, r"^globe is not running \(its lock is held by pid \d+, not a globe of this user\)\.\n$")

    def test_a_copy_started_through_a_link_of_another_name_is_ours(self):
        self.write("GLOBE.CFG", settings_file())
        earth = os.path.join(self.dir, "earth")
        os.symlink(GLOBE, earth)
        p = subprocess.Popen([earth], cwd=self.dir, env=dict(os.environ, **self.env), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(lambda: p.poll() is None and p.kill())
        self.wait_published(1)
        stop = self.globe_option("--stop")
        self.assertEqual((stop.returncode, stop.stdout), (0, "globe (pid %d) stopped.\n" % p.pid), stop.stderr)
        self.assertEqual(p.wait(5), 0)

    def test_a_copy_ends_with_its_session(self):
        # The X server goes (logout); then the session bus alone.
        for ends in ("display", "bus"):
            with self.subTest(ends=ends):
                self.write("GLOBE.CFG", settings_file())
                xvfb, display = start_xvfb(self, "160x100")
                address, bus = start_session_bus(dict(os.environ))
                self.addCleanup(end_session_bus, address, bus)
                p, err = self.start_background({"DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": address})
                self.wait_published(1)
                if ends == "display":
                    xvfb.kill()
                else:
                    os.kill(bus, signal.SIGKILL)
                self.assertEqual(p.wait(10), 0)
                err.seek(0)
                said = err.read()
                self.assertIn("the session it was started in has ended; stopping.", said)
                # Nothing given back to a session that has gone, nothing removed.
                self.assertIn("your wallpaper comes back at the next start", said)
                self.assertEqual(self.desktop_lines()[-1], "BACKGROUND=%s/ZGLOB000.BMP" % self.dir)
                self.assertTrue(os.path.exists(os.path.join(self.dir, "ZGLOB000.BMP")))
                os.remove(self.desktop_log)

    def test_a_panel_ends_with_its_session_and_gives_the_terminal_back(self):
        self.write("GLOBE.CFG", settings_file())
        xvfb, display = start_xvfb(self, "160x100")
        t = self.terminal()
        t.start("globe", {"DISPLAY": display})
        self.wait_published(1)
        t.wait_for("Q: Quit Heliorama")
        xvfb.kill()
        self.assertEqual(t.exit_status(10), 0)
        self.assertTerminalRestored(t)
        self.assertNotIn("session it was started in", t.screen())  # nothing over the panel
        self.assertEqual(self.desktop_lines()[-1], "BACKGROUND=%s/ZGLOB000.BMP" % self.dir)  # none to a gone session

    def test_a_login_takes_over_the_copy_of_another_session(self):
        # Two sessions of the same user at once, on two displays: the newest
        # login takes over; the first session, still there, gets the user's
        # wallpaper back (a clear stop there) even in the "save" exit mode.
        self.write("GLOBE.CFG", settings_file(modeFlags=0x06))
        _, first = start_xvfb(self, "160x100")
        _, second = start_xvfb(self, "160x100")
        # Session keys longer than the lock's record once kept of them.
        old, _ = self.start_background({"DISPLAY": first, "XDG_SESSION_ID": "7" * 300})
        self.wait_published(1)
        # The same session's second login item is refused.
        same, _ = self.start_background({"DISPLAY": first, "XDG_SESSION_ID": "7" * 300})
        self.assertEqual(same.wait(10), 1)
        new, _ = self.start_background({"DISPLAY": second, "XDG_SESSION_ID": "7" * 299 + "8"})
        self.assertEqual(old.wait(15), 0, open(os.path.join(self.dir, ".stderr")).read())
        wait_until(lambda: "(pid %d)" % new.pid in self.globe_option("--status").stdout, what="the new copy")
        self.wait_published(3)
        lines = self.desktop_lines()
        self.assertEqual(lines[1], "BACKGROUND=none")  # the first session's, given back
        self.assertTrue(lines[2].startswith("BACKGROUND=/"))  # the new copy's picture
        self.assertEqual(self.globe_option("--stop").returncode, 0)
        self.assertEqual(new.wait(5), 0)

    def test_a_lock_held_by_another_program_is_never_signalled(self):
        # A stranger holds the lock and claims to be a background globe.
        lock = lock_file(self.runtime)
        holder = subprocess.Popen(
            ["/usr/bin/python3", "-c",
             "import fcntl, os, time\n"
             "f = open(%r, 'w'); fcntl.flock(f, fcntl.LOCK_EX)\n"
             "f.write('%%d background\\n' %% os.getpid()); f.flush(); print('held', flush=True)\n"
             "time.sleep(60)" % lock], stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), "held\n")
        self.write("GLOBE.CFG", settings_file())
        t = self.terminal()
        t.start("globe")
        self.assertEqual(t.exit_status(), 1)
        self.assertIn("globe is already running", t.screen())
        self.assertIsNone(holder.poll())
        stop = self.globe_option("--stop")
        self.assertEqual(stop.returncode, 1)
        self.assertIsNone(holder.poll())



@unittest.skipUnless(os.geteuid() == 0, "makes throw-away user accounts, which needs root")
class LockPlaceTest(ProgramTest):
    """The one lock place of a user, while logins and other users come and go."""

    def add_user(self):
        """A throw-away account with a home and a run directory of its own."""
        name = "helio%d%d" % (os.getpid() % 100000, len(self._cleanups))
        home = os.path.join(self.dir, name)
        subprocess.run(["useradd", "-M", "-N", "-d", home, "-s", "/usr/sbin/nologin", name], check=True)
        self.addCleanup(subprocess.run, ["userdel", name], check=False)
        entry = pwd.getpwnam(name)
        os.chmod(self.dir, 0o755)
        run = os.path.join(home, "run")
        os.makedirs(run)
        for f in ("mundo.pcx", "users.nfo"):
            shutil.copy(os.path.join(self.dir, f), run)
        with open(os.path.join(run, "GLOBE.CFG"), "wb") as f:
            f.write(settings_file())
        for d, _, files in os.walk(home):
            for n in [d] + [os.path.join(d, f) for f in files]:
                os.chown(n, entry.pw_uid, entry.pw_gid)
        os.chmod(home, 0o700)
        env = {"HOME": home, "PATH": os.environ["PATH"], "HELIORAMA_SCREEN": "160x100",
               "HELIORAMA_DESKTOP": "log:" + os.path.join(run, ".desktop.log")}
        return entry, run, env

    def globe(self, user, run, env, *options, wait=True):
        command = subprocess.run if wait else subprocess.Popen
        kwargs = {"timeout": 20} if wait else {"start_new_session": True}
        p = command([GLOBE, *options], cwd=run, env=env, user=user.pw_uid, group=user.pw_gid,
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)
        if not wait:
            self.addCleanup(lambda: p.poll() is None and p.kill())
            wait_until(lambda: os.path.exists(os.path.join(run, ".desktop.log")), what="the first picture")
        return p

    def test_a_login_that_makes_or_removes_the_runtime_directory_moves_nothing(self):
        user, run, env = self.add_user()
        runtime = "/run/user/%d" % user.pw_uid
        if os.path.exists(runtime):
            self.skipTest(runtime + " exists")
        first = self.globe(user, run, env, wait=False)
        # A login makes /run/user/UID: a start from it is still the second.
        os.mkdir(runtime, 0o700)
        self.addCleanup(shutil.rmtree, runtime, True)
        os.chown(runtime, user.pw_uid, user.pw_gid)
        login = dict(env, XDG_RUNTIME_DIR=runtime)
        second = self.globe(user, run, login)
        self.assertEqual(second.returncode, 1)
        self.assertIn("already running", second.stderr)
        running = "globe is running (pid %d) on the log desktop, in the background.\n" % first.pid
        self.assertEqual(self.globe(user, run, login, "--status").stdout, running)
        # The logout removes it again.
        shutil.rmtree(runtime)
        self.assertEqual(self.globe(user, run, env, "--status").stdout, running)
        self.assertEqual(self.globe(user, run, env, "--stop").returncode, 0)
        self.assertEqual(first.wait(5), 0)

    def test_another_user_cannot_keep_globe_from_starting_and_an_earlier_copy_still_counts(self):
        user, run, env = self.add_user()
        stranger, _, _ = self.add_user()
        old_place = "/tmp/heliorama-%d" % user.pw_uid
        if os.path.exists(old_place):
            self.skipTest(old_place + " exists")
        # Where earlier versions locked: the stranger takes it first.
        os.mkdir(old_place, 0o700)
        self.addCleanup(shutil.rmtree, old_place, True)
        os.chown(old_place, stranger.pw_uid, stranger.pw_gid)
        p = self.globe(user, run, env, wait=False)
        self.assertEqual(self.globe(user, run, env, "--stop").returncode, 0)
        self.assertEqual(p.wait(5), 0)
        # A copy of an earlier version holds its lock there: found, and no
        # second copy starts beside it.
        os.chown(old_place, user.pw_uid, user.pw_gid)
        holder = subprocess.Popen(
            ["/usr/bin/python3", "-c",
             "import fcntl, os, time\n"
             "f = open(%r, 'w'); fcntl.flock(f, fcntl.LOCK_EX)\n"
             "f.write('%%d background\\n' %% os.getpid()); f.flush(); print('held', flush=True)\n"
             "time.sleep(60)" % os.path.join(old_place, "heliorama-SEM32.KORVELHELIORAMA.lock")],
            stdout=subprocess.PIPE, text=True, user=user.pw_uid, group=user.pw_gid)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), "held\n")
        self.assertEqual(self.globe(user, run, env, "--status").stdout,  # found, and told apart from a globe
                         "globe is not running (its lock is held by pid %d, not a globe of this user).\n" % holder.pid)
        second = self.globe(user, run, env)
        self.assertEqual(second.returncode, 1)
        self.assertIn("already running", second.stderr)

if __name__ == "__main__":
    unittest.main()
