#!/usr/bin/env bash
# Installs what the build and the tests need, and nothing that is already there.
# Quick and silent when every package is present; `apt-get update` runs at most once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libre2-dev libicu-dev libfmt-dev
  # The desktop shell, its embedded interface and their tests.
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev librsvg2-bin
  xvfb xauth dbus-daemon chromium fonts-dejavu-core
  # The real-window suite: WebKit's own WebDriver, and xdotool to answer native dialogs.
  webkit2gtk-driver xdotool
  # The fuzz targets (clang with libFuzzer and its sanitizers; llvm-symbolizer for their stacks).
  clang libclang-rt-14-dev llvm
)
# Node (with npm) builds the interface; Debian's package only when the machine has none.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The interface's npm packages, installed exactly from the lock file when they are missing or
# the lock file changed since the last install.
root=$(cd "$(dirname "$0")/.." && pwd)
lock="$root/ui/package-lock.json"
stamp="$root/ui/node_modules/.quorvane-lock.sha256"
if [ -f "$lock" ]; then
  want=$(sha256sum "$lock" | cut -d' ' -f1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "setup: installing the interface's npm packages" >&2
    (cd "$root/ui" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    echo "$want" >"$stamp"
  fi
fi
