#!/usr/bin/python3
"""What globe costs between refreshes, run in the background as a login
starts it: wake-ups per idle hour (counted from the context switches of all
its threads over IDLE seconds), idle resident memory (private and shared),
CPU seconds per day at a 30-minute refresh (one refresh's CPU time times
48, plus the idle time's), and the time from logout (the X server gone) to
its end. For x11 on Xvfb at 3840x2160 and for log:, beside Debian's
xplanet -wait 1800 where it is installed.
Run from the repository root: bench/idle_bench.py [BUILD_DIR] [IDLE_SECONDS]"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from bench_process import cpu_seconds, start_xvfb

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
IDLE = int(sys.argv[2]) if len(sys.argv) > 2 else 60
SIZE = "3840x2160"


def threads_switches(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, task)) as f:
            for line in f:
                if "ctxt_switches" in line:
                    total += int(line.split()[1])
    return total


def memory(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                values[key] = int(rest.split()[0]) / 1024
    return values


def wait_for(test, seconds):
    deadline = time.time() + seconds
    while not test():
        if time.time() > deadline:
            raise SystemExit("timed out")
        time.sleep(0.05)


class ForkedBus:
    """dbus-daemon --session --fork: its address, and kill() ends it."""

    def __init__(self):
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, check=True).stdout.split()
        self.address, self.pid = out[0], int(out[1])

    def kill(self):
        os.kill(self.pid, 9)


def measure(name, command, env, ready, display_process=None):
    p = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True, cwd=env["PWD"])
    wait_for(ready, 60)
    time.sleep(3)  # the first picture handed over
    refresh_cpu = cpu_seconds(p.pid)
    before, cpu_before = threads_switches(p.pid), cpu_seconds(p.pid)
    time.sleep(IDLE)
    wakeups = threads_switches(p.pid) - before
    idle_cpu = cpu_seconds(p.pid) - cpu_before
    mem = memory(p.pid)
    per_day = refresh_cpu * 48 + idle_cpu * 86400 / IDLE
    logout = ""
    if display_process:
        display_process.kill()
        start = time.time()
        try:
            p.wait(30)
            logout = "%.2f s" % (time.time() - start)
        except subprocess.TimeoutExpired:
            logout = "not within 30 s"
    if p.poll() is None:
        p.terminate()
        p.wait(10)
    print("%-22s %8.0f %8.1f %8.1f %8.1f %10.2f %12s" % (
        name, wakeups * 3600 / IDLE, mem["VmRSS"], mem["RssAnon"], mem["RssShmem"], per_day, logout or "-"))


def main():
    work = tempfile.mkdtemp(prefix="heliorama-idle-")
    try:
        shutil.copy("data/mundo.pcx", work)
        shutil.copy(os.path.join(BUILD, "share", "users.nfo"), work)
        lock = os.path.join(work, "lock")
        os.mkdir(lock, 0o700)
        print("idle %d s, %s; memory in MiB" % (IDLE, SIZE))
        print("%-22s %8s %8s %8s %8s %10s %12s" % ("", "wake/h", "RSS", "private", "shared", "CPU s/day",
                                                  "logout->end"))
        globe = [os.path.join(BUILD, "globe")]
        first = os.path.join(work, "ZGLOB000.BMP")
        xvfb, display = start_xvfb(SIZE)
        env = dict(os.environ, PWD=work, DISPLAY=display, HELIORAMA_LOCK_DIR=lock, HELIORAMA_DESKTOP="x11")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        measure("globe x11", globe, env, lambda: os.path.exists(first), xvfb)
        os.remove(first)
        # A session bus as dbus-launch and XFCE's or LXDE's sessions start
        # it (dbus-daemon --fork: its maker gone); its end is the logout.
        xvfb, display = start_xvfb(SIZE)
        bus = ForkedBus()
        env = dict(os.environ, PWD=work, DISPLAY=display, HELIORAMA_LOCK_DIR=lock, HELIORAMA_DESKTOP="x11",
                   DBUS_SESSION_BUS_ADDRESS=bus.address)
        measure("globe x11, forked bus", globe, env, lambda: os.path.exists(first), bus)
        xvfb.kill()
        os.remove(first)
        env = dict(os.environ, PWD=work, HELIORAMA_LOCK_DIR=lock, HELIORAMA_SCREEN=SIZE,
                   HELIORAMA_DESKTOP="log:" + os.path.join(work, "log"))
        env.pop("DISPLAY", None)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        measure("globe log:", globe, env, lambda: os.path.exists(first))
        if shutil.which("xplanet"):
            shot = os.path.join(work, "xplanet.png")
            env = dict(os.environ, PWD=work, HOME=work)
            measure("xplanet -wait 1800", ["xplanet", "-wait", "1800", "-geometry", SIZE, "-output", shot],
                    env, lambda: os.path.exists(shot))
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
