#!/bin/sh
# Rebuilds the committed IBM PC images from their sources with GNU as and ld
# (binutils, x86 host), through a CMake build folder (default build-h):
#   demo/ibmpc/build.sh [BUILD_FOLDER]
# The built images are kept in the repository, so the project builds
# without binutils; a test checks that each committed image is what its
# source makes.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build-h}
if ! command -v as >/dev/null 2>&1 || ! command -v ld >/dev/null 2>&1; then
  echo "as/ld not found: keeping the committed images"
  exit 0
fi
cmake --build "$BUILD" --target demo_ibmpc
for f in morvane-bios.bin morvane-bios-stop.bin ibmpc-demo.286; do
  cp "$BUILD/demo/ibmpc/$f" "demo/ibmpc/$f"
  echo "built demo/ibmpc/$f"
done
