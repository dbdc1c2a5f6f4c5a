#!/bin/sh
# Runs every fuzz target of the test build open-ended for a given time (in
# seconds, default 600), all at once, one process each, and reports for each
# its runs, coverage and findings. The corpus grows across campaigns in
# $BUILD/fuzz-corpus/<target>/; findings (crashing, leaking or slow inputs)
# are kept in $BUILD/fuzz-findings/<target>/ (the table counts this
# campaign's). Exits non-zero when any target found something.
#
#   ./scripts/fuzz.sh [seconds]
#
# MORVANE_TEST_BUILD names the build folder (default build-test, as made by
# scripts/test.sh); MORVANE_FUZZ_TARGETS limits the run to some targets
# ("gamepak_load machine").
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-600}
BUILD=${MORVANE_TEST_BUILD:-build-test}
MANIFEST="$BUILD/tests/fuzz/targets.txt"
if [ ! -f "$MANIFEST" ]; then
  echo "No fuzz targets in $BUILD: build it first with ./scripts/test.sh" >&2
  exit 2
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
LOGS="$BUILD/fuzz-logs"
mkdir -p "$LOGS"
touch "$LOGS/.start"  # findings newer than this are this campaign's

started=""
while read -r name maxlen seeds; do
  if [ -n "${MORVANE_FUZZ_TARGETS:-}" ]; then
    case " $MORVANE_FUZZ_TARGETS " in *" $name "*) ;; *) continue ;; esac
  fi
  binary="$BUILD/tests/fuzz/fuzz_$name"
  [ -x "$binary" ] || { echo "missing $binary" >&2; exit 2; }
  corpus="$BUILD/fuzz-corpus/$name"
  findings="$BUILD/fuzz-findings/$name"
  mkdir -p "$corpus" "$findings"
  options="-max_total_time=$SECONDS_EACH -timeout=20 -rss_limit_mb=4096 -print_final_stats=1"
  # Targets with a large limit reach it at once (no slow length growth).
  [ "$maxlen" != 0 ] && options="$options -max_len=$maxlen -len_control=0"
  # shellcheck disable=SC2086
  "$binary" $options -artifact_prefix="$findings/" "$corpus" $(echo "$seeds" | tr ':' ' ') \
    < /dev/null > "$LOGS/$name.log" 2>&1 &
  started="$started $name"
done < "$MANIFEST"

echo "fuzzing$started for $SECONDS_EACH s each ..."
wait || true

status=0
printf '%-14s %12s %8s %8s %8s  %s\n' target runs runs/s cov ft findings
for name in $started; do
  log="$LOGS/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  found=$(find "$BUILD/fuzz-findings/$name" -type f -newer "$LOGS/.start" | wc -l)
  [ "$found" -gt 0 ] && status=1
  printf '%-14s %12s %8s %8s %8s  %s\n' "$name" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$found"
  if [ -z "$runs" ]; then
    status=1
    echo "  $name ended early, see $log" >&2
  fi
done
exit $status
