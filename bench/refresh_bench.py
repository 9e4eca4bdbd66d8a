#!/usr/bin/python3
"""A refresh as a user gets it, beside Debian's xplanet in the same run.

globe runs in tmux (an 80 x 25 panel) at 3840x2160; R is pressed REFRESHES
times. For each press: the CPU the whole process spent on the picture (from
/proc: user + system, all threads), and the time from the key to the
picture published (the previous picture's file removed, which globe does
only once the desktop took the new one). The classic picture on the log
desktop and on x11 (bare Xvfb) in turn, three rounds, each round's ratio
and their median; every look on (log desktop); the classic picture on x11
under openbox with six programs' windows (when openbox and x11-apps are
installed). Beside them: xplanet's CPU for one more image of
the same size in one process (-num_times 3 less -num_times 1, halved), and
the whole run of
`globe --render` to a BMP with every look on against xplanet's whole run
with its day and night maps, then the same seen from 47 N with the home
city's label, and that with a cloud map.
Run from the repository root: bench/refresh_bench.py [BUILD_DIR] [REFRESHES]"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageFilter

from bench_process import CFG, Panel, run, start_xvfb

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
# /proc counts CPU in ticks of 10 ms: a mean of 48 presses is within 0.2 ms.
REFRESHES = int(sys.argv[2]) if len(sys.argv) > 2 else 48
ROUNDS = 3  # of the log desktop and x11 in turn
WIDTH, HEIGHT = 3840, 2160
SIZE = "%dx%d" % (WIDTH, HEIGHT)
NIGHT = "/usr/share/xplanet/images/night.jpg"
LOOKS = "city_lights = yes\ntwilight = 18\nsmooth = yes\ntrue_sun = yes\natmosphere = yes\n"
FROM_47N = "view_latitude = 47\nlabels = yes\n"
CLOUDS = "cloud_map = clouds.png\n"
WINDOWS = ["openbox", "xeyes", "xclock", "xlogo", "xeyes", "xclock", "xlogo"]


def run_cpu(command, cwd):
    """CPU seconds of one whole process."""
    _, usage = run(command, cwd, dict(os.environ, HOME=cwd))
    return usage.ru_utime + usage.ru_stime


def xplanet(times):
    """xplanet writing a BMP, as globe does (its PNG encoding costs more than its picture)."""
    return ["xplanet", "-num_times", str(times), "-wait", "1", "-geometry", SIZE, "-output", "xplanet.bmp",
            "-date", "20260621.180000", "-latitude", "0", "-longitude", "30"]


def main():
    if not shutil.which("xplanet") or not os.path.exists(NIGHT):
        sys.exit("needs xplanet and xplanet-images (Debian packages)")
    work = tempfile.mkdtemp(prefix="heliorama-refresh-bench-")
    try:
        shutil.copy("data/mundo.pcx", work)
        shutil.copy(os.path.join(BUILD, "share", "users.nfo"), work)
        runtime = os.path.join(work, ".runtime")
        os.mkdir(runtime, 0o700)
        base = {"XDG_RUNTIME_DIR": runtime, "HELIORAMA_LOCK_DIR": runtime, "TERM": "xterm"}

        xp = [statistics.median(run_cpu(xplanet(t), work) for _ in range(5)) for t in (1, 3)]
        per_image = (xp[1] - xp[0]) / 2
        print("%s, %d presses of R; CPU per picture from /proc, key to published picture" % (SIZE, REFRESHES))
        print("xplanet, one more image in one process: %.0f ms CPU" % (per_image * 1000))
        print("%-24s %14s %14s %10s" % ("", "CPU ms (mean)", "key->pic ms", "/xplanet"))

        def measure(name, env, conf=""):
            with open(os.path.join(work, "GLOBE.CFG"), "wb") as f:
                f.write(CFG)
            with open(os.path.join(work, "heliorama.conf"), "w") as f:
                f.write(conf)
            for stale in os.listdir(work):
                if stale.startswith("ZGLOB"):
                    os.remove(os.path.join(work, stale))
            panel = Panel(os.path.join(BUILD, "globe"), work, dict(base, **env))
            try:
                cpu, wall = panel.refreshes(REFRESHES)
            finally:
                panel.close()
            if os.environ.get("BENCH_VERBOSE"):
                print("  cpu", [round(c * 1000) for c in cpu], "wall", [round(w * 1000) for w in wall])
            # The mean: /proc counts CPU in ticks of 10 ms.
            print("%-24s %14.1f %14.0f %10.3f" % (name, statistics.mean(cpu) * 1000,
                                                  statistics.median(wall) * 1000,
                                                  statistics.mean(cpu) / per_image))
            return statistics.mean(cpu)

        log = {"HELIORAMA_DESKTOP": "log:" + os.path.join(work, ".log"), "HELIORAMA_SCREEN": SIZE}
        xvfb, display = start_xvfb(SIZE)
        x11 = {"HELIORAMA_DESKTOP": "x11", "DISPLAY": display}
        desk = []
        try:
            # The log desktop and x11 in turn: this machine's speed drifts
            # from one run to the next by more than x11's own cost.
            pairs = [(measure("classic, log desktop", log), measure("classic, x11 (Xvfb)", x11))
                     for _ in range(ROUNDS)]
            ratios = [x / l for l, x in pairs]
            print("x11 against the log desktop: %s, median %.2f"
                  % (" ".join("%.2f" % r for r in ratios), statistics.median(ratios)))
            classic = statistics.median(l for l, _ in pairs)
            measure("every look, log desktop", log, LOOKS)
            # As on a user's screen: a window manager's frames and a few
            # programs' windows, which the desktop-window check looks through.
            if all(shutil.which(t) for t in WINDOWS):
                env = dict(os.environ, DISPLAY=display)
                desk = [subprocess.Popen([t], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                        for t in WINDOWS]
                time.sleep(3)
                managed = measure("classic, x11, openbox", x11)
                print("x11 under openbox with %d programs against the log desktop (its median): %.2f"
                      % (len(WINDOWS) - 1, managed / classic))
            else:
                print("x11 under a window manager: needs %s (Debian: openbox, x11-apps)" % ", ".join(WINDOWS))
        finally:
            for p in desk:
                p.terminate()
                p.wait()
            xvfb.terminate()
            xvfb.wait()

        globe = [os.path.join(BUILD, "globe"), "--render", "picture.bmp", "--at", "2026-06-21T18:00Z",
                 "--size", SIZE]
        # Medians of several whole runs: the kernel's share (clearing and
        # copying 25 MB) varies from run to run on a VM.
        theirs = statistics.median(run_cpu(xplanet(1), work) for _ in range(5))
        # A cloud map as xplanet users fetch them: 2048 x 1024, grey.
        Image.effect_noise((2048, 1024), 96).filter(ImageFilter.GaussianBlur(6)).save(os.path.join(work, "clouds.png"))
        for name, looks in (("every look on", LOOKS), ("and seen from 47 N, labelled", LOOKS + FROM_47N),
                            ("and with clouds", LOOKS + FROM_47N + CLOUDS)):
            with open(os.path.join(work, "heliorama.conf"), "w") as f:
                f.write(looks)
            mine = statistics.median(run_cpu(globe, work) for _ in range(9))
            print("whole run, %s, 4K BMP: globe --render %.0f ms CPU, xplanet %.0f ms: %.3f"
                  % (name, mine * 1000, theirs * 1000, mine / theirs))
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
