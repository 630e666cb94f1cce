#!/usr/bin/env bash
# Builds the .particle reader fuzz target with clang's libFuzzer and runs it on the committed
# seed corpus for a bounded time. Exits non-zero on a crash or a sanitizer report.
#   MOTE_FUZZ_BUILD_DIR  build folder (default: build/fuzz)
#   MOTE_FUZZ_SECONDS    running time (default: 30)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${MOTE_FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${MOTE_FUZZ_SECONDS:-30}"

mkdir -p "$build"
log="$build/fuzz.log"
if ! { CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug &&
       cmake --build "$build" --target particle_reader_fuzz; } >"$log" 2>&1; then
  echo "fuzz: building the fuzz target failed:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi

# New inputs go to a scratch corpus in the build folder; the committed seeds stay as they are.
mkdir -p "$build/corpus" "$build/artifacts"
if ! "$build/particle_reader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
     -dict="$root/tests/fuzz/particle.dict" \
     "$build/corpus" "$root/tests/fuzz/corpus" >"$log" 2>&1; then
  echo "fuzz: particle_reader_fuzz found a failure (input saved in $build/artifacts):" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "fuzz: particle_reader_fuzz ran ${seconds}s: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs, no failure"
