# Installs the Debian packages named as arguments that are not there yet.
# Sourced by run.sh and test.sh.
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  # Another install running (an update at login, say) is waited for, up to
  # ten minutes, instead of failing at once.
  local wait=(-o DPkg::Lock::Timeout=600)
  $sudo apt-get "${wait[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# What building the programs needs (and the labels' font and the time
# zones their tests read); the tests add libgtest-dev.
BUILD_PACKAGES=(g++ cmake make libx11-dev libx11-xcb-dev libxrandr-dev libxext-dev libpng-dev libdeflate-dev libjpeg62-turbo-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core tzdata)
