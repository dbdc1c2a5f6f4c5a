#!/bin/sh
# Installs what is needed, builds the release configuration and starts
# Morvane on the project's own demo image, or on the image given (a path
# relative to the folder the command is typed in).
#
#   scripts/run.sh [--xvfb] [image]
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) Morvane's window opens
# there. Without one the image runs through the headless runner for 300
# frames (five seconds of the machine's time): the runner's report follows,
# then the paths of a PNG of the last frame and a WAV of the sound, written
# to the build folder's "run/" and named after the image's folder and name
# (demo/sfc-sa1/sa1-demo.sfc gives run/sfc-sa1-sa1-demo.png); a
# machine without a picture writes no PNG, and only files written are
# named. --xvfb keeps the window instead and runs it
# on a virtual X server whose display number is printed, so a screenshot
# can be taken; a load that fails there ends at once with the reason on
# standard error and exit code 1.
#
# MORVANE_BUILD_DIR names a build folder to use as it is, without
# installing or building anything (the tests use their own build).
set -eu

usage() {
  echo "usage: scripts/run.sh [--xvfb] [image]"
  echo "  Builds Morvane and runs the image (our NES demo by default): in a window when"
  echo "  there is a display, else headless, printing where a picture and the sound went."
  echo "  --xvfb  run the window on a virtual X server and print its display number"
}

XVFB=0
IMAGE=""
for arg in "$@"; do
  case $arg in
    --xvfb) XVFB=1 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "run.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
    *)
      if [ -n "$IMAGE" ]; then
        echo "run.sh: one image at a time" >&2
        exit 2
      fi
      IMAGE=$arg ;;
  esac
done

ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$IMAGE" ]; then
  IMAGE=$ROOT/demo/nes/nes-demo.nes
else
  case $IMAGE in
    /*) ;;
    *) IMAGE=$(pwd)/$IMAGE ;;
  esac
fi

HEADLESS=0
if [ "$XVFB" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  HEADLESS=1
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running $(basename "$IMAGE") headless, without a window; scripts/run.sh --xvfb shows the window on a virtual X server."
fi

if [ -n "${MORVANE_BUILD_DIR:-}" ]; then
  BUILD=$(cd "$MORVANE_BUILD_DIR" && pwd)
else
  (cd "$ROOT" && ./scripts/build.sh)
  BUILD=$ROOT/build
fi
MORVANE=$BUILD/shell/ui/morvane
RUNNER=$BUILD/bench/runner

if [ "$HEADLESS" = 0 ] && [ ! -x "$MORVANE" ]; then
  echo "Morvane's window is not part of this build: running the image headless instead."
  HEADLESS=1
fi

if [ "$HEADLESS" = 1 ]; then
  OUT=$BUILD/run
  mkdir -p "$OUT"
  # The folder's name keeps apart images of one name in different folders.
  NAME=$(basename "$IMAGE")
  NAME=${NAME%.*}
  # The folder as the system names it ("./x.nes" and "a/../b/x.nes" too).
  FOLDER=$(basename "$(cd "$(dirname "$IMAGE")" 2>/dev/null && pwd || dirname "$IMAGE")")
  if [ "$FOLDER" != / ]; then
    NAME=$FOLDER-$NAME
  fi
  PICTURE=$OUT/$NAME.png
  SOUND=$OUT/$NAME.wav
  # What an earlier run left is not taken for this run's output.
  rm -f "$PICTURE" "$SOUND"
  status=0
  "$RUNNER" --frames 300 --png "$PICTURE" --wav "$SOUND" "$IMAGE" || status=$?
  if [ "$status" -ne 0 ]; then
    exit "$status"
  fi
  if [ -f "$PICTURE" ]; then
    echo "picture: $PICTURE"
  fi
  if [ -f "$SOUND" ]; then
    echo "sound: $SOUND"
  fi
  exit 0
fi

if [ "$XVFB" = 0 ]; then
  exec "$MORVANE" "$IMAGE"
fi

# The window on a virtual X server: Xvfb picks a free display and reports
# its number once it is ready. The server runs in a session of its own, so
# that Ctrl+C in the terminal does not reach it: Morvane must end through
# its shut-down (which writes the battery files) while its display is still
# there, and only then is the server stopped. Nor does a hang-up of the
# terminal reach it: HUP and QUIT are trapped as INT and TERM are, so the
# way out stops the server whichever of them ends the script.
READY=$(mktemp)
setsid Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$READY" 2>/dev/null &
XVFB_PID=$!
stop_xvfb() {
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  rm -f "$READY"
}
trap stop_xvfb EXIT
trap 'exit 130' HUP INT QUIT TERM
tries=0
while [ ! -s "$READY" ]; do
  if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$tries" -ge 100 ]; then
    echo "run.sh: the virtual X server did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
NUMBER=$(head -n 1 "$READY")
echo "Morvane runs on the virtual display :$NUMBER (1024 x 768); take a screenshot of display :$NUMBER, stop it with Ctrl+C."
# Morvane runs in the background so that Ctrl+C, Ctrl+\, a hang-up or a
# kill of this script reaches the trap, which ends Morvane (as File > Exit
# does), waits for its shut-down, and then (on the way out) the server; the
# script ends with 130.
DISPLAY=:$NUMBER MORVANE_UNATTENDED=1 "$MORVANE" "$IMAGE" &
MORVANE_PID=$!
trap 'kill "$MORVANE_PID" 2>/dev/null || true; wait "$MORVANE_PID" 2>/dev/null || true; exit 130' HUP INT QUIT TERM
status=0
wait "$MORVANE_PID" || status=$?
exit "$status"
