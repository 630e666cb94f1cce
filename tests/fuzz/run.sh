#!/usr/bin/env bash
# Builds the .particle reader and image decoder fuzz targets with clang's libFuzzer and runs each
# on its committed seed corpus for a bounded time, replays the image bombs a helper writes and
# fuzzes PNG image data past its checksums, then checks that `mote fmt` of its own output changes
# nothing on the seeds and the fuzzer's mutations of them. Exits non-zero on a crash, a sanitizer report
# or an output that is not a fixed point.
#   MOTE_FUZZ_BUILD_DIR  build folder (default: build/fuzz)
#   MOTE_FUZZ_SECONDS    running time of each target (default: 30)
#   MOTE_FUZZ_SEED       the fuzzer's random seed (default: 1, so that runs on a clean clone try
#                        much the same inputs; coverage still varies a little from run to run);
#                        0 picks a new seed per run, for hunting with longer runs
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${MOTE_FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${MOTE_FUZZ_SECONDS:-30}"
seed="${MOTE_FUZZ_SEED:-1}"

mkdir -p "$build"
log="$build/fuzz.log"
if ! { CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug &&
       cmake --build "$build" --target particle_reader_fuzz image_decode_fuzz png_data_fuzz \
         write_image_bombs; } >"$log" 2>&1; then
  echo "fuzz: building the fuzz targets failed:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi

# New inputs go to a scratch corpus in the build folder; the committed seeds stay as they are.
mkdir -p "$build/corpus" "$build/artifacts"
if ! "$build/particle_reader_fuzz" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
     -dict="$root/tests/fuzz/particle.dict" \
     "$build/corpus" "$root/tests/fuzz/corpus" >"$log" 2>&1; then
  echo "fuzz: particle_reader_fuzz found a failure (input saved in $build/artifacts):" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "fuzz: particle_reader_fuzz ran ${seconds}s: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs, no failure"

# The image decoder reads untrusted files: its limits keep every input within the memory cap.
mkdir -p "$build/image_corpus"
if ! "$build/image_decode_fuzz" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
     "$build/image_corpus" "$root/tests/fuzz/image_corpus" "$root/tests/fuzz/image_regressions" \
     >"$log" 2>&1; then
  echo "fuzz: image_decode_fuzz found a failure (input saved in $build/artifacts):" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "fuzz: image_decode_fuzz ran ${seconds}s: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs, no failure"

# Bombs too large to keep in the repository (a PNG declaring one pixel whose data inflates to
# 1 GiB, a JPEG with 5,000 scans), made from the seeds in bomb_seeds and the corpus and replayed
# under tight limits: each is refused at once, without a block past 96 MB (the largest allowed
# image decodes into 64 MiB) or ten seconds of work (the large scan bomb took minutes).
bombs="$build/image_bombs"
rm -rf "$bombs"
if ! "$build/write_image_bombs" "$bombs" "$root/tests/fuzz/image_corpus/progressive.jpg" \
     "$root/tests/fuzz/bomb_seeds/flat_8192x2048_progressive.jpg" >"$log" 2>&1 ||
   ! "$build/image_decode_fuzz" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=96 \
     -artifact_prefix="$build/artifacts/" "$bombs"/* >>"$log" 2>&1; then
  echo "fuzz: an image bomb was not refused within the limits:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "fuzz: image_decode_fuzz replayed $(ls "$bombs" | wc -l) image bombs, each refused within the limits"

# PNG data of any length around its declared size, deflated and checksummed by the target.
mkdir -p "$build/png_data_corpus"
if ! "$build/png_data_fuzz" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/png_data_corpus" \
     >"$log" 2>&1; then
  echo "fuzz: png_data_fuzz found a failure (input saved in $build/artifacts):" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "fuzz: png_data_fuzz ran ${seconds}s: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs, no failure"

# Differential on the command-line tool: `mote fmt` of its own output changes nothing, for the
# valid seed files and the fuzzer's mutations of them: one formatting is always final.
#   MOTE_EXECUTABLE      the mote to test (default: build/asan/tools/mote; skipped if absent)
#   MOTE_FUZZ_FMT_FILES  how many inputs to try (default: 200)
mote="${MOTE_EXECUTABLE:-$root/build/asan/tools/mote}"
if [ ! -x "$mote" ]; then
  echo "fuzz: no mote at $mote, fmt differential skipped"
  exit 0
fi
limit="${MOTE_FUZZ_FMT_FILES:-200}"
scratch="$build/fmt"
rm -rf "$scratch"
mkdir -p "$scratch"
tried=0
for input in "$root"/tests/fuzz/corpus/* "$build"/corpus/*; do
  [ -f "$input" ] || continue
  [ "$tried" -lt "$limit" ] || break
  tried=$((tried + 1))
  if ! "$mote" fmt "$input" >"$scratch/once.particle" 2>"$scratch/err"; then
    echo "fuzz: mote fmt failed on $input:" >&2
    cat "$scratch/err" >&2
    exit 1
  fi
  "$mote" fmt "$scratch/once.particle" >"$scratch/twice.particle"
  if ! cmp -s "$scratch/once.particle" "$scratch/twice.particle"; then
    cp "$input" "$build/artifacts/fmt-not-fixed-$(basename "$input")"
    echo "fuzz: mote fmt output is not a fixed point for $input (saved in $build/artifacts):" >&2
    diff "$scratch/once.particle" "$scratch/twice.particle" >&2 || true
    exit 1
  fi
done
echo "fuzz: mote fmt is a fixed point on $tried inputs"
