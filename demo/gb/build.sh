#!/bin/sh
# Rebuilds the committed demo image from its source with sdcc's sdasgb /
# sdldgb and our gbfix step, through a CMake build folder (default build-h):
#   demo/gb/build.sh [BUILD_FOLDER]
# The built gb-demo.gb is kept in the repository, so the project builds
# without sdcc; a test checks that the committed image is what the source
# makes.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build-h}
if ! command -v sdasgb >/dev/null 2>&1 || ! command -v sdldgb >/dev/null 2>&1; then
  echo "sdasgb/sdldgb not found: keeping the committed gb-demo.gb"
  exit 0
fi
cmake --build "$BUILD" --target demo_gb
cp "$BUILD/demo/gb/gb-demo.gb" demo/gb/gb-demo.gb
echo "built demo/gb/gb-demo.gb"
