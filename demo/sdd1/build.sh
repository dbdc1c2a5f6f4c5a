#!/bin/sh
# Writes the compressed block with make_sdd1_data (built by the project:
# pass its path) and assembles sdd1-demo.sfc with ca65 / ld65.
#   build.sh MAKE_SDD1_DATA [OUT]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
"$1" sdd1-data.bin
if ! command -v ca65 >/dev/null 2>&1 || ! command -v ld65 >/dev/null 2>&1; then
  echo "ca65/ld65 not found: keeping the committed sdd1-demo.sfc"
  exit 0
fi
OUT=${2:-sdd1-demo.sfc}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
ca65 --cpu 65816 -o "$TMP/demo.o" sdd1-demo.s
ld65 -C sdd1.cfg -o "$OUT" "$TMP/demo.o"
echo "built $OUT"
