#!/usr/bin/env bash
# globe against the heavy desktops, headless: KDE Plasma (plasmashell on
# Xvfb), GNOME Shell (--headless), Cinnamon, MATE, LXQt and LXDE (on
# Xvfb). Installs
# them, builds, and runs the same checks as the lighter desktops in
# tools/test.sh: the screen after a refresh, after a clear stop (the user's
# wallpaper back, also after a crash) and after a keep stop. Kept out of
# tools/test.sh for its size.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/deps.sh"
install_missing "${BUILD_PACKAGES[@]}" tmux python3 python3-pil python3-gi imagemagick xvfb \
  openbox dbus libglib2.0-bin plasma-desktop plasma-workspace kactivitymanagerd qdbus-qt5 \
  gnome-shell dconf-service gsettings-desktop-schemas x11-utils \
  caja marco mate-settings-daemon mate-desktop-common dconf-cli \
  pcmanfm-qt lxqt-session pcmanfm lxsession lxde-common openbox-lxde-session \
  cinnamon cinnamon-session cinnamon-settings-daemon nemo

cmake -S "$top" -B "$top/build" -DHELIORAMA_WERROR=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" >/dev/null
cd "$top/tests/e2e"
HELIORAMA_BIN="$top/build" /usr/bin/python3 -m unittest -v test_heavy_desktops

# The Debian package, as Debian's tools build and check it.
"$top/tools/test-package.sh"
