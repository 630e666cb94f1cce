#!/usr/bin/env bash
# Draws each example (examples/*.particle) into tests/golden/<name>.png with the options in
# tests/golden/options: the images the example image tests compare `mote render --compare` with.
# Run it after a change that is meant to change how the examples look, look at the new images,
# and commit them with the change. The images come from the software GPU (llvmpipe) that CI
# runs too.
#   scripts/update_goldens.sh          builds mote in build/asan first and uses it
#   scripts/update_goldens.sh MOTE     uses the mote executable MOTE
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# == 0)); then
  cmake --build build/asan --target mote >/dev/null
  mote=build/asan/tools/mote
else
  mote=$1
fi
# As test.sh runs the sanitizer build: leaks in the GPU driver's own threads are not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}

read -r -a options < <(grep -v '^#' tests/golden/options)
for effect in examples/*.particle; do
  golden=tests/golden/$(basename "$effect" .particle).png
  "$mote" render "$effect" "${options[@]}" --out "$golden"
  echo "$golden"
done
