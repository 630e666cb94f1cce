#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, runs every test.
#   ./test.sh                 the fuzz run, every test, and the simulation's tests again under
#                             ThreadSanitizer
#   ./test.sh ARGS...         only the tests ctest selects with ARGS (e.g. -L gpu, -R Format);
#                             the fuzz run and the ThreadSanitizer run are skipped
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_deps.sh

jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

# Sanitizer findings fail the run; leaks in the GPU driver's own threads are not ours to fix.
# The driver keeps thread-local blocks in libraries it loads at run time: the sanitizer's record
# of those was found holding a block at address 0x1da2 in some builds, and the leak check then
# crashed reading it after every test had passed. Our own code uses no such blocks, so the
# record is left off.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
failures=()
# Fuzz targets need clang's libFuzzer; each runs for a bounded time on its seed corpus. Without
# clang++ the run cannot happen: said loudly, and a failure in CI (CI=true), where a missing
# compiler must not pass for a clean run.
mkdir -p build
if (($# == 0)); then
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "**********************************************************************" >&2
    echo "test.sh: clang++ not found: the fuzz run (tests/fuzz/run.sh) is SKIPPED" >&2
    echo "**********************************************************************" >&2
    if [ "${CI:-}" = "true" ]; then
      status=1
      failures+=("fuzz run (no clang++)")
    fi
  elif ! tests/fuzz/run.sh 2>&1 | tee build/fuzz_run.log; then
    status=1
    failures+=("fuzz run")
  fi
fi

rm -f build/asan/Testing/Temporary/LastTestsFailed.log
if ! ctest --preset asan -j "$jobs" --timeout 600 "$@"; then
  status=1
  failures+=("tests under AddressSanitizer and UBSan")
fi

# ThreadSanitizer cannot share a build with AddressSanitizer: the simulation's own tests (label
# tsan) get a build of their own, which leaves out everything else to keep the run short.
if (($# == 0)); then
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$jobs"
  rm -f build/tsan/Testing/Temporary/LastTestsFailed.log
  if ! TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} ctest --preset tsan -j "$jobs" --timeout 600; then
    status=1
    failures+=("tests under ThreadSanitizer")
  fi
fi

# A log is often read from its end only: what failed is repeated there, with the last lines each
# failed test printed.
if ((status != 0)); then
  scripts/summarize_failures.sh "${failures[@]}"
fi
exit $status
