#!/bin/sh
# Installs what is needed, builds the release configuration and starts
# Morvane on the project's own demo image (or on the image given).
# Without a display it runs under Xvfb.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh

IMAGE=${1:-demo/nes/morvane-demo.nes}
MORVANE=build/shell/ui/morvane
if [ ! -x "$MORVANE" ]; then
  echo "Morvane's main window is not part of this build yet."
  if [ -x build/bench/runner ]; then
    echo "Running the demo headless instead:"
    exec build/bench/runner --frames 600 "$IMAGE"
  fi
  echo "Built so far: the emulation libraries and their tests (./scripts/test.sh)."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Morvane under Xvfb."
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$MORVANE" "$IMAGE"
fi
exec "$MORVANE" "$IMAGE"
