#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, from Debian's packages only. Safe to run again.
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

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
