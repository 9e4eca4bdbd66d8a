#!/usr/bin/env bash
# Builds Heliorama, prepares the run directory ./run (map, city list) and
# starts globe in this terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/deps.sh"
install_missing "${BUILD_PACKAGES[@]}"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
mkdir -p "$top/run"
cd "$top/run"
[ -f mundo.pcx ] || cp "$top/data/mundo.pcx" . 2>/dev/null || true
[ -f users.nfo ] || { [ -x "$top/build/userloc" ] && "$top/build/userloc"; } || true
exec "$top/build/globe"
