#!/usr/bin/env bash
# The Debian package as Debian's tools make it: built twice from clean
# clones of HEAD (other directories, another time and umask) and compared
# byte for byte; lintian on the full build (no error, no warning); its
# files checked; autopkgtest's smoke test on the installed package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tools/deps.sh"
install_missing "${BUILD_PACKAGES[@]}" dpkg-dev debhelper fakeroot lintian autopkgtest git python3 \
  desktop-file-utils appstream man-db
work=$(mktemp -d /tmp/heliorama-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

build() {  # build DIR UMASK: a clean clone of HEAD built in DIR
  git clone -q "$top" "$1/heliorama"
  (cd "$1/heliorama" && umask "$2" && dpkg-buildpackage -us -uc >"$1/build.log" 2>&1) ||
    { tail -40 "$1/build.log"; exit 1; }
}
echo "== dpkg-buildpackage, twice"
build "$work/first" 022
sleep 2  # another time
build "$work/second-build-directory" 077
deb=$(cd "$work/first" && ls heliorama_*_amd64.deb)
cmp "$work/first/$deb" "$work/second-build-directory/$deb"
echo "$deb: the same bytes from both builds"

echo "== lintian"
findings=$(lintian --fail-on none "$work/first"/heliorama_*_amd64.changes 2>/dev/null | grep -E '^[EW]:' || true)
[ -z "$findings" ] || { echo "$findings"; exit 1; }

echo "== the package's files"
(cd "$top/tests/e2e" && HELIORAMA_DEB="$work/first/$deb" /usr/bin/python3 -m unittest -v test_package)

echo "== autopkgtest"
# On this machine (null): the package it installs is removed again, unless
# it was installed before.
installed=$(dpkg-query -W -f='${Status}' heliorama 2>/dev/null | grep -c "ok installed" || true)
status=0
(cd "$work/first/heliorama" && autopkgtest -B "$work/first/$deb" ./ -- null) || status=$?
[ "$installed" = 1 ] || { [ "$(id -u)" = 0 ] && dpkg -r heliorama >/dev/null || sudo dpkg -r heliorama >/dev/null; }
exit $status
