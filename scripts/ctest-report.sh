#!/bin/sh
# Runs CTest in a build folder with the options given, shows its output as
# it comes, and ends with one line naming how many tests did not run and
# why. The exit code is CTest's.
#
#   scripts/ctest-report.sh BUILD [ctest options]
#
# The shared test programs are looked for where the tests look: in the
# folder MORVANE_TESTROMS names, else in the one configured in BUILD.
set -eu
BUILD=$1
shift

mkdir -p "$BUILD/Testing"
OUTPUT=$BUILD/Testing/ctest-output.txt
STATUS=$(mktemp)
{
  code=0
  (cd "$BUILD" && ctest "$@") || code=$?
  echo "$code" >"$STATUS"
} 2>&1 | tee "$OUTPUT"
status=$(cat "$STATUS")
rm -f "$STATUS"

# CTest lists the tests that did not run (skipped, disabled, not built)
# after its summary, one a line: "<tab>396 - Suite.Test (Skipped)". A CTest
# test of a test program runs a group of its tests (tests/support/
# test_groups.cmake), so the tests that skipped are read from their output in
# the test log: the framework prints "[  SKIPPED ] Suite.Test" for each,
# after the line "<file>:<line>: Skipped" and the reason. A CTest test that
# did not run and printed no such line counts once, by its own name.
NOT_RUN=$(mktemp)
awk '/^The following tests did not run:/ { on = 1; next }
     on && /^\t/ { sub(/^\t *[0-9]+ - /, ""); sub(/ \([A-Za-z ]+\)$/, ""); print; next }
     on { on = 0 }' "$OUTPUT" >"$NOT_RUN"

TESTROMS=${MORVANE_TESTROMS:-$(sed -n 's/^MORVANE_TESTROMS:PATH=//p' "$BUILD/CMakeCache.txt" 2>/dev/null)}
if [ -n "$TESTROMS" ]; then
  TESTROMS=$(realpath -m "$TESTROMS" 2>/dev/null || echo "$TESTROMS")  # without "/../"
fi
ROMS_ABSENT=0
if [ -z "$TESTROMS" ] || [ -z "$(ls -A "$TESTROMS" 2>/dev/null)" ]; then
  ROMS_ABSENT=1
fi

# One line a test that did not run: "roms" when it waits for the shared
# test programs (it says "shared test program missing: ..." or names a file
# in their folder), else "other<tab>name: reason".
REASONS=$(mktemp)
awk -v roms="$TESTROMS" -v notrun="$NOT_RUN" '
  function classify(name, r) {
    if (r ~ /shared test program/ || (roms != "" && index(r, roms) > 0)) return "roms"
    return "other\t" name ": " r
  }
  /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; want = 0; reason = "no reason given"; next }
  /^\[  SKIPPED \] / {
    name = $4
    if (name !~ /^[0-9]+$/ && !(name in seen)) {
      seen[name] = 1
      printed[test] = 1
      print classify(name, want ? "no reason given" : reason)
    }
    want = 0
    next
  }
  want { reason = $0; ctestReason[test] = $0; want = 0; next }
  /: Skipped$/ { want = 1; next }
  END {
    while ((getline name < notrun) > 0) {
      if (name in printed) continue
      print classify(name, (name in ctestReason) ? ctestReason[name] : "no reason given")
    }
  }' "$BUILD/Testing/Temporary/LastTest.log" >"$REASONS" 2>/dev/null || true
rm -f "$NOT_RUN"
count=$(wc -l <"$REASONS" | tr -d ' ')
if [ "$count" -eq 0 ]; then
  rm -f "$REASONS"
  exit "$status"
fi
roms=$(grep -c '^roms$' "$REASONS" || true)
others=$((count - roms))
if [ "$others" -gt 0 ]; then
  echo "Tests that did not run for other reasons:"
  grep '^other' "$REASONS" | cut -f 2- | sed 's/^/  /'
fi
rm -f "$REASONS"

tests=tests
[ "$count" -eq 1 ] && tests=test
WHERE="the shared test programs are not in ${TESTROMS:-the configured folder} (README, \"Tests\", says where they come from; MORVANE_TESTROMS=/path/to/testroms points at them)"
if [ "$roms" -eq "$count" ] && [ "$ROMS_ABSENT" = 1 ]; then
  echo "$count $tests did not run: $WHERE."
elif [ "$roms" -gt 0 ] && [ "$ROMS_ABSENT" = 1 ]; then
  echo "$count $tests did not run: $roms because $WHERE, $others for the reasons listed above."
elif [ "$roms" -gt 0 ]; then
  echo "$count $tests did not run: $roms for want of a shared test program, $others for the reasons listed above."
else
  echo "$count $tests did not run, for the reasons listed above."
fi
exit "$status"
