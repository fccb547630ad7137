#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, from Debian's packages only. Safe to run again, and side by
# side (run.sh and test.sh started together): a second run waits for the first, then finds nothing missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache clang lld pkg-config git python3
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  libicu-dev libsqlite3-dev sqlite3 libminizip-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libclang-rt-14-dev libcpp-httplib-dev libssl-dev
  prosody libstrophe-dev mosquitto libmosquitto-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev libopencore-amrnb-dev
  fonts-noto-cjk fonts-noto-color-emoji qt6-image-formats-plugins fonts-material-design-icons-iconfont
  libzxing-dev qt6-webengine-dev qt6-webchannel-dev
)

find_missing() {
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
}

find_missing
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# One install at a time on this machine, whoever started it; the lock goes with the process.
lock=/tmp/korrin-install-deps.lock
[ -e "$lock" ] || (umask 0 && : >>"$lock")
exec 9<"$lock"
if ! flock -n 9; then
  echo "Waiting for another installation of the dependencies to end"
  flock 9
fi
find_missing
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# The package manager's own lock may be held by something else (an unattended upgrade): wait for it.
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900)
echo "Installing: ${missing[*]}"
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
