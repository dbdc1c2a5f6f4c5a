#!/bin/sh
# Assembles c64-demo.crt (or the file named first) with ca65 / ld65.
here=$(dirname "$0")
exec "$here/../ca65-demo.sh" "$here" 6502 crt.cfg c64-demo.crt "$@"
