#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it: ./run.sh [file.particle]
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

"$root/scripts/install_deps.sh" run
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$root/build/release" --target motestudio -j "$(nproc)"

# Without a display the editor runs under a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  number=99
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
  done
  echo "run.sh: no display; starting Xvfb on :$number" >&2
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$number" ] && break
    sleep 0.1
  done
  export DISPLAY=":$number"
fi

"$root/build/release/shell/motestudio" "$@"
