#!/bin/sh
# Assembles a demo image with ca65 / ld65 when they are installed; the demo
# folders' build.sh call it. The built images are kept in the repository, so
# the project builds without them.
#   ca65-demo.sh FOLDER CPU LINKER_CONFIG IMAGE [OUT]
# The source is IMAGE with the extension ".s".
set -eu
cd "$1"
if ! command -v ca65 >/dev/null 2>&1 || ! command -v ld65 >/dev/null 2>&1; then
  echo "ca65/ld65 not found: keeping the committed $4"
  exit 0
fi
OUT=${5:-$4}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
ca65 --cpu "$2" -o "$TMP/demo.o" "${4%.*}.s"
ld65 -C "$3" -o "$OUT" "$TMP/demo.o"
echo "built $OUT"
