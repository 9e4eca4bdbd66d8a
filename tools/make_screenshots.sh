#!/usr/bin/env bash
# Makes the README's two pictures from the real programs: globe in an xterm
# on an Xvfb screen, its x11 back-end painting the root window, at noon in
# Greenwich on an equinox (so the pictures do not change with the day). Writes
# docs/desktop.png (the whole screen) and docs/panel.png (the terminal), and
# docs/looks.png: the same evening by globe --render, classic and with every
# look on, side by side.
# usage: tools/make_screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/deps.sh"
install_missing xvfb xterm imagemagick x11-utils python3 faketime xplanet-images
build=$(cd "${1:-$top/build}" && pwd)

work=$(mktemp -d /tmp/heliorama-shots-XXXXXX)
display=:$((90 + RANDOM % 100))
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cd "$work"
mkdir -m 700 rt
cp "$build/globe" "$build/userloc" "$top/data/mundo.pcx" .
./userloc >/dev/null
# Stars on, city markers of 3 pixels, a one-second start-up delay; the rest
# as globe's defaults.
/usr/bin/python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack(
    "<BiBBiiiiiiiBBBBBii", 0xFA, 0, 2, 1, 3, 0, 30, 26, 600, 25, 1, 255, 99, 0, 0, 0, 0, 0))' \
  > GLOBE.CFG

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
pids+=($!)
export DISPLAY=$display XDG_RUNTIME_DIR=$work/rt HELIORAMA_DESKTOP=x11
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xterm -T heliorama-panel -geometry 80x25+24+410 -fa Monospace -fs 8 -bg "#101018" -fg "#d8d8d8" \
  -e faketime -f "@2026-03-20 12:00:00" ./globe &
pids+=($!)
# The first image is on the root window once globe publishes its pixmap.
for _ in $(seq 100); do
  xprop -root _XROOTPMAP_ID 2>/dev/null | grep -q "pixmap id" && break
  sleep 0.2
done
sleep 1
mkdir -p "$top/docs"
import -window root "$top/docs/desktop.png"
import -window "$(xwininfo -name heliorama-panel | awk '/Window id:/ {print $4}')" "$top/docs/panel.png"

# Evening in Europe: the lights come on across the twilight band. The home
# city is Zurich, named with labels on.
at=2026-03-20T18:30Z
/usr/bin/python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack(
    "<BiBBiiiiiiiBBBBBii", 0xFA, 0, 2, 1, 3, 0, 30, 26, 600, 25, 1, 255, 99, 0, 0, 0, 1072, 780))' \
  > GLOBE.CFG
./globe --render classic.png --at "$at" --size 800x600
printf 'city_lights = yes\ntwilight = 12\nsmooth = yes\ntrue_sun = yes\natmosphere = yes\nview_latitude = 35\nlabels = yes\n' \
  > heliorama.conf
./globe --render looks.png --at "$at" --size 800x600
convert classic.png looks.png +append "$top/docs/looks.png"
echo "Wrote docs/desktop.png, docs/panel.png and docs/looks.png"
