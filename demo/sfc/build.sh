#!/bin/sh
# Assembles the demo image with ca65 / ld65 when they are installed. The
# built morvane-demo.sfc is kept in the repository, so the project builds
# without them.
set -eu
cd "$(dirname "$0")"
if ! command -v ca65 >/dev/null 2>&1 || ! command -v ld65 >/dev/null 2>&1; then
  echo "ca65/ld65 not found: keeping the committed morvane-demo.sfc"
  exit 0
fi
OUT=${1:-morvane-demo.sfc}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
ca65 --cpu 65816 -o "$TMP/demo.o" morvane-demo.s
ld65 -C lorom.cfg -o "$OUT" "$TMP/demo.o"
echo "built $OUT"
