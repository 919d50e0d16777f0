#!/usr/bin/env bash
# Installs every Debian package the build, the simulator and the tests need.
# Non-interactive, safe to run again; needs root (or sudo) on a Debian 12 machine.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  qtbase5-dev qttools5-dev-tools
  libhidapi-dev
  libmgba-dev
  libssl-dev zlib1g-dev libboost-dev
  libfuse3-dev fuse3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  lua5.4 liblua5.4-dev
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
