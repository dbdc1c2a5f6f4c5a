#!/bin/sh
# Assembles morvane-demo.sfc (or the file named first) with ca65 / ld65.
here=$(dirname "$0")
exec "$here/../ca65-demo.sh" "$here" 65816 sa1.cfg morvane-demo.sfc "$@"
