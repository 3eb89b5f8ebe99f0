#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demonstration need; only what is
# missing, with one 'apt-get update' before the first install.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libssl-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14
  hostapd wpasupplicant iproute2 util-linux python3
  libwxgtk3.2-dev libjpeg62-turbo-dev libjpeg-turbo-progs xvfb xdotool x11-utils
  libcurl4-openssl-dev libmicrohttpd-dev libpugixml-dev
  trayer imagemagick
  libxml2-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
