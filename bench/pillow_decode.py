#!/usr/bin/python3
"""How long Pillow takes to decode the shipped map, for comparison with
BM_DecodeMap. Run from the repository root."""
import sys
import time

from PIL import Image

path = sys.argv[1] if len(sys.argv) > 1 else "data/mundo.pcx"
best = float("inf")
for _ in range(20):
    start = time.perf_counter()
    with Image.open(path) as im:
        im.load()
    best = min(best, time.perf_counter() - start)
print("Pillow decodes %s in %.2f ms (best of 20)" % (path, best * 1000))
