"""What the benchmarks share: a whole process run and measured, a process's
CPU from /proc, an Xvfb display, globe in a tmux panel."""
import os
import select
import struct
import subprocess
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")
# GLOBE.CFG: the defaults with the stars on and a 1 s start-up delay.
CFG = struct.pack("<BiBBiiiiiiiBBBBBii", 0xFA, 0, 2, 1, 1, 0, 30, 26, 600, 25, 1, 255, 99, 0, 0, 0, 0, 0)


def run(command, cwd, env=None):
    """Wall seconds and resource usage of one whole run; a failure or any
    error output ends the benchmark."""
    start = time.monotonic()
    child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    errors = child.stderr.read().decode()
    child.stderr.close()
    if status != 0 or errors:
        sys.exit("%s failed: %s" % (command[0], errors))
    return seconds, usage


def cpu_seconds(pid):
    """User and system CPU of a running process, its ended threads included."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def start_xvfb(size):
    """An Xvfb of one screen WIDTHxHEIGHT on a display number it finds free
    itself (what a killed server left behind does not count): (process, name)."""
    read, write = os.pipe()
    p = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp",
                          "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as answer:
        number = answer.readline().strip() if select.select([answer], [], [], 30)[0] else ""
    if not number.isdigit():
        p.kill()
        raise SystemExit("Xvfb did not start")
    return p, ":" + number


def wait_for(test, seconds=60, step=0.002):
    deadline = time.monotonic() + seconds
    while not test():
        if time.monotonic() > deadline:
            raise SystemExit("timed out")
        time.sleep(step)


class Panel:
    """globe in a tmux session of its own."""

    _count = 0

    def __init__(self, globe, work, env):
        self.work = work
        Panel._count += 1  # a server just told to stop may still hold its name
        self.socket = "heliorama-bench-%d-%d" % (os.getpid(), Panel._count)
        exports = " ".join("%s='%s'" % kv for kv in env.items())
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "bash", "--norc", "-c",
                  "cd '%s' && env %s '%s'; sleep 600" % (work, exports, globe))
        shell = int(self.tmux("list-panes", "-F", "#{pane_pid}").split()[0])
        wait_for(lambda: subprocess.run(["pgrep", "-P", str(shell), "-x", "globe"], capture_output=True).stdout)
        self.pid = int(subprocess.run(["pgrep", "-P", str(shell), "-x", "globe"], capture_output=True,
                                      text=True).stdout.split()[0])

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True, text=True).stdout

    def sleeping(self):
        return "Status: sleeping" in self.tmux("capture-pane", "-p")

    def image(self, n):
        return os.path.join(self.work, "ZGLOB%03d.BMP" % n)

    def refreshes(self, count):
        """CPU and key-to-picture seconds of each press of R."""
        wait_for(lambda: os.path.exists(self.image(0)) and self.sleeping())
        time.sleep(1)
        cpu, wall = [], []
        for n in range(1, count + 1):
            before = cpu_seconds(self.pid)
            start = time.monotonic()
            self.tmux("send-keys", "r")
            wait_for(lambda: not os.path.exists(self.image(n - 1)))
            wall.append(time.monotonic() - start)
            wait_for(self.sleeping, step=0.02)
            time.sleep(0.2)
            cpu.append(cpu_seconds(self.pid) - before)
        return cpu, wall

    def close(self):
        self.tmux("send-keys", "q")
        time.sleep(0.5)
        self.tmux("kill-server")
