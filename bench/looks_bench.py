#!/usr/bin/python3
"""The looks at 4K beside Debian's xplanet: one 3840x2160 picture with every
look on (city lights from xplanet-images' night.jpg, an 18-degree twilight
band, smooth maps, the true Sun) made by `globe --render`, and by xplanet
with its day and night maps, each the median wall time of RUNS runs as a
whole process (maps read, picture drawn and written); the classic picture
(no look) beside them. Then the time from key to picture in a running
globe, whose maps are read already (globe_bench's BM_LooksImage: drawn and
written as a refresh does), against xplanet's. Last, the peak memory of
`globe --render` with a day map 2048 and 21600 pixels wide (JPEG, made here
with Pillow).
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
LOOKS = "city_lights = yes\ntwilight = 18\nsmooth = yes\ntrue_sun = yes\n"


def timed(command, cwd):
    """Wall seconds and peak resident MiB of one run."""
    seconds, usage = bench_process.run(command, cwd)
    return seconds, usage.ru_maxrss / 1024


def median_time(command, cwd):
    return statistics.median(timed(command, cwd)[0] for _ in range(RUNS))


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

        print("peak memory of globe --render with every look, by day map width:")
        for width in (2048, 21600):
            name = "day%d.jpg" % width
            # Made by another process: a child of this one would count this
            # one's memory as its own.
            subprocess.run([sys.executable, "-c", "import sys; from PIL import Image; Image.open(sys.argv[1])"
                            ".resize((%d, %d)).save(sys.argv[2], quality=90)" % (width, width // 2),
                            "data/mundo.pcx", os.path.join(work, name)], check=True)
            with open(conf, "w") as f:
                f.write(LOOKS + "day_map = %s\n" % name)
            seconds, mib = timed(globe, work)
            print("  %5d x %5d: %6.0f MiB, %.1f s" % (width, width // 2, mib, seconds))
    finally:
        shutil.rmtree(work)


main()
