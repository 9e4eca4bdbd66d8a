#!/usr/bin/env bash
# Builds Heliorama, prepares the run directory ./run (the programs, the earth
# map, the city list, the desktop script) and starts globe in this terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/deps.sh"
install_missing "${BUILD_PACKAGES[@]}"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target globe userloc MAKDSK >/dev/null
mkdir -p "$top/run"
cd "$top/run"
install -m 755 "$top/build/globe" "$top/build/userloc" "$top/build/MAKDSK" .
cp "$top/data/mundo.pcx" "$top/installer/MAK.DSK" .
[ -f users.nfo ] || ./userloc
exec ./globe
