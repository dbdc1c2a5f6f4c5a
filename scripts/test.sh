#!/bin/sh
# Installs what is needed, builds the sanitizer configuration (libraries,
# tests and fuzz targets, with clang) and runs the whole CTest suite. Tests
# that need the shared test programs skip when they are absent (README,
# "Tests"), or fail when MORVANE_REQUIRE_TESTROMS=1 (.ci/run sets it).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

JOBS=${MORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=${MORVANE_TEST_BUILD:-build-test}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

cmake -S . -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DMORVANE_SANITIZE=ON -DMORVANE_FUZZ=ON -DMORVANE_BENCH=OFF -DMORVANE_WERROR=ON
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The last line says how many tests did not run and why.
exec ./scripts/ctest-report.sh "$BUILD" --output-on-failure -j "$JOBS" --timeout 900
