#!/bin/sh
# Rebuilds the committed demo image from its source with sdcc's sdasz80 /
# sdldz80 and our smsfix step, through a CMake build folder (default build-h):
#   demo/sms/build.sh [BUILD_FOLDER]
# The built sms-demo.sms is kept in the repository, so the project
# builds without sdcc; a test checks that the committed image is what the
# source makes.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build-h}
if ! command -v sdasz80 >/dev/null 2>&1 || ! command -v sdldz80 >/dev/null 2>&1; then
  echo "sdasz80/sdldz80 not found: keeping the committed sms-demo.sms"
  exit 0
fi
cmake --build "$BUILD" --target demo_sms
cp "$BUILD/demo/sms/sms-demo.sms" demo/sms/sms-demo.sms
echo "built demo/sms/sms-demo.sms"
