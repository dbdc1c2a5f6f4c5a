#!/bin/sh
# Assembles morvane-demo.crt (or the file named first) with ca65 / ld65.
here=$(dirname "$0")
exec "$here/../ca65-demo.sh" "$here" 6502 crt.cfg morvane-demo.crt "$@"
