#!/usr/bin/python3
"""The looks at 4K beside Debian's xplanet: one 3840x2160 picture with every
look on (city lights from xplanet-images' night.jpg, an 18-degree twilight
band, smooth maps, the true Sun) made by `globe --render`, and by xplanet
with its day and night maps, each the median wall time of RUNS runs as a
whole process (maps read, picture drawn and written); the classic picture
(no look) beside them. Then the time from key to picture in a running
globe, whose maps are read already (globe_bench's BM_LooksImage: drawn and
written as a refresh does), against xplanet's. Last, maps far larger than
the globe: the peak memory and CPU of `globe --render` at 1920x1080 with a
16384 x 8192 day map (JPEG, PNG) and at 4K with a 21600 x 10800 JPEG, and
what a globe running at 4K holds with 16384 x 8192 day and night maps.
Run from the repository root: bench/looks_bench.py [BUILD_DIR] [RUNS]"""
import os
import shutil
import statistics
import subprocess
import json
import sys
import tempfile

import bench_process


BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
SIZE = "3840x2160"
WHEN = "2026-06-21T18:00Z"
NIGHT = "/usr/share/xplanet/images/night.jpg"
LOOKS = "city_lights = yes\ntwilight = 18\nsmooth = yes\ntrue_sun = yes\natmosphere = yes\n"


def timed(command, cwd):
    """Wall seconds and peak resident MiB of one run."""
    seconds, usage = bench_process.run(command, cwd)
    return seconds, usage.ru_maxrss / 1024


def median_time(command, cwd):
    return statistics.median(timed(command, cwd)[0] for _ in range(RUNS))


def made_map(work, name, width):
    """A map of noise at width x width/2, made by another process (a child
    of this one would count this one's memory as its own)."""
    subprocess.run([sys.executable, "-c", "import sys; from PIL import Image; Image.effect_noise((%d, %d), 60)"
                    ".resize((%d, %d)).convert('RGB').save(sys.argv[1])"
                    % (width // 8, width // 16, width, width // 2), os.path.join(work, name)], check=True)
    return name


def resident_mib(pid):
    """Resident and peak resident MiB of a running process."""
    with open("/proc/%d/status" % pid) as f:
        fields = dict(line.split(":", 1) for line in f)
    return int(fields["VmRSS"].split()[0]) / 1024, int(fields["VmHWM"].split()[0]) / 1024


def maps_at_need(work, conf):
    """Maps much larger than the globe, brought down as they are read: the
    peak memory and CPU of `globe --render`, and what a running globe holds
    at 4K with such a day and night map."""
    print("maps at the screen's need (noise maps made with Pillow):")
    for width, ext, size in ((16384, "jpg", "1920x1080"), (16384, "png", "1920x1080"), (21600, "jpg", SIZE)):
        name = made_map(work, "day%d.%s" % (width, ext), width)
        with open(conf, "w") as f:
            f.write(LOOKS + "day_map = %s\n" % name)
        _, usage = bench_process.run([os.path.join(BUILD, "globe"), "--render", "picture.bmp", "--at", WHEN,
                                      "--size", size], work)
        print("  globe --render %s, every look, day map %d x %d %s: peak %4.0f MiB, %.2f s CPU"
              % (size, width, width // 2, ext.upper(), usage.ru_maxrss / 1024, usage.ru_utime + usage.ru_stime))
    with open(conf, "w") as f:
        f.write(LOOKS + "day_map = %s\nnight_map = %s\n" % (made_map(work, "day.jpg", 16384),
                                                            made_map(work, "night.png", 16384)))
    with open(os.path.join(work, "GLOBE.CFG"), "wb") as f:
        f.write(bench_process.CFG)
    runtime = os.path.join(work, ".runtime")
    os.mkdir(runtime, 0o700)
    panel = bench_process.Panel(os.path.join(BUILD, "globe"), work, {
        "XDG_RUNTIME_DIR": runtime, "HELIORAMA_LOCK_DIR": runtime, "TERM": "xterm",
        "HELIORAMA_DESKTOP": "log:" + os.path.join(work, ".log"), "HELIORAMA_SCREEN": SIZE})
    try:
        panel.refreshes(2)
        resident, peak = resident_mib(panel.pid)
    finally:
        panel.close()
    print("  running globe at %s, every look, 16384 x 8192 day (JPEG) and night (PNG) maps: "
          "%.0f MiB resident, %.0f MiB at its peak" % (SIZE, resident, peak))


def main():
    if not os.path.exists(NIGHT):
        sys.exit("needs %s (Debian package xplanet-images)" % NIGHT)
    work = tempfile.mkdtemp(prefix="heliorama-looks-bench-")
    try:
        shutil.copy("data/mundo.pcx", work)
        subprocess.run([os.path.join(BUILD, "userloc")], cwd=work, stdout=subprocess.DEVNULL, check=True)
        globe = [os.path.join(BUILD, "globe"), "--render", "picture.png", "--at", WHEN, "--size", SIZE]
        conf = os.path.join(work, "heliorama.conf")

        classic = median_time(globe, work)
        with open(conf, "w") as f:
            f.write(LOOKS)
        looks = median_time(globe, work)
        print("globe --render %s, PNG, median of %d:" % (SIZE, RUNS))
        print("  classic picture:   %6.0f ms" % (classic * 1000))
        print("  every look on:     %6.0f ms" % (looks * 1000))
        if shutil.which("xplanet"):
            xplanet = ["xplanet", "-num_times", "1", "-geometry", SIZE, "-output", "xplanet.png",
                       "-date", "20260621.180000", "-latitude", "20", "-longitude", "30"]
            other = median_time(xplanet, work)
            print("  xplanet, day and night maps: %6.0f ms; globe with every look: %.3f of it"
                  % (other * 1000, looks / other))
            bench = subprocess.run([os.path.join(BUILD, "bench/globe_bench"), "--benchmark_filter=LooksImage",
                                    "--benchmark_format=json", "--benchmark_repetitions=%d" % RUNS],
                                   capture_output=True, text=True, check=True)
            runs = [b["real_time"] for b in json.loads(bench.stdout)["benchmarks"]
                    if b.get("run_type") == "iteration"]
            refresh = statistics.median(runs) / 1000
            print("key to picture in a running globe, every look on: %6.0f ms, %.3f of xplanet's"
                  % (refresh * 1000, refresh / other))
        else:
            print("  (xplanet not installed: Debian package xplanet)")

        maps_at_need(work, conf)
    finally:
        shutil.rmtree(work)


main()
