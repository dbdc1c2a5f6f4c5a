#!/bin/sh
# Every file the programs read or write goes through the file layer
# (platform/host_file.h), where the rules about pipes, unreadable files,
# read-only files and temporary files live. This check fails when code
# outside platform/ opens a file itself.
#
# What counts as opening a file: fopen, freopen, open, openat, creat, the
# standard file streams (ifstream, ofstream, fstream, filebuf) and Qt's
# file classes (QFile, QSaveFile, QTemporaryFile, QSettings on a file).
#
# Exempt: platform/ (the layer itself) and tests/ (test programs and fuzz
# targets make their fixtures and read back what the program wrote with
# plain calls; what they test goes through the layer). Build-time tools
# (demo/, nes/keyboard/) use the layer like the programs do.
#
#   scripts/check-file-access.sh [source folder]
set -eu
ROOT=${1:-$(dirname "$0")/..}
cd "$ROOT"

PATTERN='(^|[^[:alnum:]_])(fopen|freopen|open|openat|creat)[[:space:]]*\(|std::(i|o)?fstream|std::filebuf|(^|[^[:alnum:]_])(QFile|QSaveFile|QTemporaryFile|QSettings)([^[:alnum:]_]|$)'

# Comments do not count: each line up to "//". One awk for every file.
found=$(find . \( -path ./platform -o -path ./tests -o -path './build*' -o -path ./.git \) -prune -o \
          -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' \) -print |
        sort |
        PATTERN=$PATTERN xargs awk '{ line = $0; sub(/\/\/.*$/, "", line); if (line ~ ENVIRON["PATTERN"]) print FILENAME ":" FNR ":" line }')

if [ -n "$found" ]; then
  echo "Files opened outside the file layer (use platform/host_file.h):"
  echo "$found"
  exit 1
fi
echo "Every file is reached through the file layer."
