"""What the benchmarks share: a whole process run and measured, a process's
CPU from /proc, an Xvfb display."""
import os
import subprocess
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")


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
    """An Xvfb of one screen WIDTHxHEIGHT on a free display: (process, name)."""
    for n in range(300, 400):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n):
            p = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(500):
                if os.path.exists("/tmp/.X11-unix/X%d" % n):
                    return p, ":%d" % n
                time.sleep(0.01)
    raise SystemExit("no free display")
