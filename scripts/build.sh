#!/bin/sh
# Installs what is needed and builds the release configuration in build/.
# With --tests the same optimised GCC build also builds the tests (run them
# with `ctest --test-dir build`).
set -eu
cd "$(dirname "$0")/.."
TESTS=OFF
for arg in "$@"; do
  case "$arg" in
    --tests) TESTS=ON ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
  esac
done
./scripts/install-deps.sh
JOBS=${MORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=$TESTS
cmake --build build -j "$JOBS"
