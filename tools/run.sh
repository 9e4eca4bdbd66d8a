#!/usr/bin/env bash
# Builds Heliorama, prepares the run directory ./run (the programs, the earth
# map, the city list, the desktop script) and starts globe in this terminal.
# Files you may have changed in run/ (MAK.DSK, mundo.pcx) are kept.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/deps.sh"
install_missing "${BUILD_PACKAGES[@]}"

echo "== Building globe, userloc and MAKDSK in build/ (a minute the first time)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target globe userloc MAKDSK |
  grep --line-buffered -E '^\[ *[0-9]+%\] (Building|Linking)' || true

echo "== Preparing run/"
mkdir -p "$top/run"
cd "$top/run"
install -m 755 "$top/build/globe" "$top/build/userloc" "$top/build/MAKDSK" .
install -m 644 "$top/data/heliorama.png" .
for shipped in "$top/data/mundo.pcx" "$top/installer/MAK.DSK"; do
  name=$(basename "$shipped")
  if [ ! -e "$name" ]; then
    cp "$shipped" .
  elif ! cmp -s "$shipped" "$name" && [ "$shipped" -nt "$name" ]; then
    echo "   Kept your run/$name; a newer one ships as ${shipped#"$top"/} (compare: diff -u run/$name ${shipped#"$top"/})."
  fi
done
[ -f users.nfo ] || ./userloc

cat <<MSG
== Starting globe (Q quits). Next time, without building:
     cd "$top/run" && ./globe
MSG
sleep 2
exec ./globe
