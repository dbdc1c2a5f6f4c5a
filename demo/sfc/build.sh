#!/bin/sh
# Assembles sfc-demo.sfc (or the file named first) with ca65 / ld65.
here=$(dirname "$0")
exec "$here/../ca65-demo.sh" "$here" 65816 lorom.cfg sfc-demo.sfc "$@"
