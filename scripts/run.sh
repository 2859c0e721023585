#!/usr/bin/env bash
# Set-up, build, then start the desktop application. The data folder is QUORVANE_DATA_DIR when
# set, else ~/.local/share/app.quorvane.desktop (or under $XDG_DATA_HOME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorvane quorvane-engine

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: Quorvane is a desktop application and needs a graphical session" >&2
  echo "run.sh: (DISPLAY or WAYLAND_DISPLAY is not set; under a virtual display use e.g. xvfb-run scripts/run.sh)" >&2
  echo "run.sh: the application is built at $build/app/quorvane" >&2
  exit 1
fi
exec "$build/app/quorvane"
