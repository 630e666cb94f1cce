#!/usr/bin/env bash
# Repeats at the end of a test run what failed: the stages given as arguments, then, for every
# test the last ctest run of each build failed, the last lines it printed.
#   MOTE_SUMMARY_LINES  lines of output kept per failed test (default: 25)
set -uo pipefail
cd "$(dirname "$0")/.."
lines="${MOTE_SUMMARY_LINES:-25}"

echo
echo "==== what failed ===="
for stage in "$@"; do
  echo "failed: $stage"
done

if [ -f build/fuzz_run.log ] && grep -q "^fuzz: .*fail" build/fuzz_run.log; then
  echo "---- fuzz run, last lines ----"
  tail -n "$lines" build/fuzz_run.log
fi

for build in build/asan build/tsan; do
  failed="$build/Testing/Temporary/LastTestsFailed.log"
  log="$build/Testing/Temporary/LastTest.log"
  # The test script removes the list before each run, so one found here is this run's.
  [ -f "$failed" ] && [ -f "$log" ] || continue
  while IFS= read -r entry; do
    name="${entry#*:}"
    echo "---- $build: $name, last lines ----"
    # Each test's output sits between its "Output:" line and "<end of output>".
    awk -v name="$name" '
      $0 ~ /^[0-9]+\/[0-9]+ Test: / { current = substr($0, index($0, "Test: ") + 6) }
      current == name && /^<end of output>/ { inside = 0 }
      inside { print }
      current == name && /^Output:/ { inside = 1; getline }
    ' "$log" | tail -n "$lines"
  done <"$failed"
done
echo "===================="
