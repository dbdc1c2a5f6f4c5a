#!/bin/sh
# Rebuilds the committed demo image from its source with GNU as, ld and
# objcopy for the 68000 (binutils-m68k-linux-gnu), through a CMake build
# folder (default build-h):
#   demo/smd/build.sh [BUILD_FOLDER]
# The built smd-demo.md is kept in the repository, so the project builds
# without the tools; a test checks that the committed image is what the
# source makes.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build-h}
if ! command -v m68k-linux-gnu-as >/dev/null 2>&1; then
  echo "m68k-linux-gnu-as not found: keeping the committed smd-demo.md"
  exit 0
fi
cmake --build "$BUILD" --target demo_smd
cp "$BUILD/demo/smd/smd-demo.md" demo/smd/smd-demo.md
echo "built demo/smd/smd-demo.md"
