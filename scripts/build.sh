#!/bin/sh
# Installs what is needed and builds the release configuration in build/.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
JOBS=${MORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF
cmake --build build -j "$JOBS"
