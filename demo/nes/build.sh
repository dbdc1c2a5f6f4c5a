#!/bin/sh
# Assembles nes-demo.nes (or the file named first) with ca65 / ld65.
here=$(dirname "$0")
exec "$here/../ca65-demo.sh" "$here" 6502 nrom.cfg nes-demo.nes "$@"
