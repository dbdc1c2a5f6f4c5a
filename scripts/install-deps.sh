#!/bin/sh
# Installs every Debian package the build, the programs and the tests need.
# Safe to run again: apt-get skips what is already installed.
set -eu

PACKAGES="build-essential cmake ninja-build ccache pkg-config \
  qt6-base-dev qt6-base-dev-tools libgl-dev \
  libsdl2-dev zlib1g-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  cc65 sdcc binutils-m68k-linux-gnu xvfb xauth openbox \
  clang-14 libclang-rt-14-dev"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
else
  echo "All build and test packages are installed."
fi
