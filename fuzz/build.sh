#!/usr/bin/env bash
# Configures and builds the fuzz targets with clang:  fuzz/build.sh [BUILD_FOLDER]
# (default build/fuzz). Quick when nothing changed; prints the compiler's output on failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
jobs=${QUORVANE_JOBS:-$(nproc)}
mkdir -p "$build"
# Several runs may start at once; one builds while the others wait.
exec 9>"$build/.build-lock"
flock 9
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ! -f "$build/build.ninja" ]; then
  if ! cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >"$log" 2>&1; then
    tail -n 50 "$log" >&2
    exit 1
  fi
fi
if ! cmake --build "$build" -j "$jobs" >"$log" 2>&1; then
  grep -E -A 8 'error|FAILED' "$log" | head -n 80 >&2
  exit 1
fi
