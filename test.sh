#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_deps.sh

jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

# Sanitizer findings fail the run; leaks in the GPU driver's own threads are not ours to fix.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
# Fuzz targets need clang's libFuzzer; each runs for a bounded time on its seed corpus.
if [ -x tests/fuzz/run.sh ] && command -v clang++ >/dev/null 2>&1; then
  tests/fuzz/run.sh || status=$?
fi

# A test that fails is run once more before it counts as failed: the end-to-end tests drive the
# real editor under Xvfb with simulated clicks and OCR, which a heavily loaded machine can upset.
ctest --preset asan -j "$jobs" --timeout 600 --repeat until-pass:2 || status=$?

exit $status
