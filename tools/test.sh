#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole suite: once as
# built for users (warnings as errors), once under AddressSanitizer and
# UndefinedBehaviorSanitizer, the unit tests under ThreadSanitizer, and the
# fuzz targets for a bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/deps.sh"
install_missing "${BUILD_PACKAGES[@]}" libgtest-dev libbenchmark-dev tmux python3 python3-pil \
  imagemagick faketime procps xvfb x11-apps x11-utils libglib2.0-bin gsettings-desktop-schemas \
  desktop-file-utils tzdata python3-gi gir1.2-gdkpixbuf-2.0 libnss-wrapper openbox picom feh \
  xfdesktop4 xfconf dbus sway swaybg grim \
  x11-xserver-utils gdb xserver-xorg-core xserver-xorg-video-dummy weston gvfs-daemons gvfs xplanet-images xplanet dconf-service dconf-gsettings-backend

jobs=$(nproc)
build() {  # build DIR TARGET [cmake options...]; TARGET "all" or one target
  local dir=$1 target=$2
  shift 2
  cmake -S "$top" -B "$dir" -DHELIORAMA_WERROR=ON -DHELIORAMA_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target "$target" >/dev/null
}

echo "== Release build, as a user or the package builds it (no tests)"
cmake -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release -DHELIORAMA_WERROR=ON >/dev/null
cmake --build "$top/build-release" -j"$jobs" >/dev/null

echo "== build and test"
build "$top/build" all -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIORAMA_BENCHMARKS=ON
# Three at a time on two cores: most end-to-end tests wait on the programs
# they drive.
(cd "$top/build" && ctest -j3 -LE slow --output-on-failure && ctest -j2 -L slow --output-on-failure)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
build "$top/build-asan" all -DCMAKE_BUILD_TYPE=Debug -DHELIORAMA_SANITIZE=address,undefined
(cd "$top/build-asan" && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ASAN_OPTIONS=detect_leaks=1 ctest -j3 -LE once --output-on-failure)

echo "== ThreadSanitizer (the unit tests, which drive the threads)"
build "$top/build-tsan" unit_tests -DCMAKE_BUILD_TYPE=Debug -DHELIORAMA_SANITIZE=thread
(cd "$top/build-tsan" && TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tools/tsan.supp" \
  ctest -L unit --output-on-failure)

echo "== libFuzzer, ${FUZZ_SECONDS:-30} s a target"
FUZZ_SECONDS=${FUZZ_SECONDS:-30} "$top/tools/fuzz.sh"
