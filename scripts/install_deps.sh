#!/usr/bin/env bash
# Installs what is missing, and nothing that is already there: Debian packages through apt-get,
# the pinned Dawn build through npm.
#   scripts/install_deps.sh run    what building and running the editor needs
#   scripts/install_deps.sh        that, and what the tests, benchmarks and fuzzing need
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++
  libglfw3-dev libimgui-dev libstb-dev zlib1g-dev fonts-dejavu-core
  libglib2.0-dev
  libegl1 libegl-mesa0 libgl1-mesa-dri
  xvfb xauth
  nodejs
)
if [ "${1:-}" != run ]; then
  packages+=(
    clang libgtest-dev libbenchmark-dev libx11-dev
    xdotool imagemagick tesseract-ocr tesseract-ocr-eng tesseract-ocr-deu
    dbus-daemon
  )
fi

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
# Some machines carry npm inside the nodejs package; only ask Debian for it when it is absent.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Not `npm ci`: bun-webgpu names optional packages for other platforms at versions the registry
# does not have, so the lock file cannot list them and `npm ci` refuses the lock as out of sync.
# `npm install --no-save` installs exactly the locked versions and leaves the lock untouched.
if [ ! -f node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so ]; then
  echo "installing the pinned Dawn build: npm install --no-save" >&2
  npm install --no-save --no-audit --no-fund >/dev/null
fi
