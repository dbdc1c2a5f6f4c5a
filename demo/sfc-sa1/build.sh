#!/bin/sh
# Assembles sa1-demo.sfc (or the file named first) with ca65 / ld65.
here=$(dirname "$0")
exec "$here/../ca65-demo.sh" "$here" 65816 sa1.cfg sa1-demo.sfc "$@"
