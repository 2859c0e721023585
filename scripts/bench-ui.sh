#!/usr/bin/env bash
# The interface's large-workspace benchmark: builds the application as it ships (build/release)
# and measures its pages in headless Chromium against the real engine (tests/e2e/bench.mjs).
# Prints figures; passes or fails on nothing but errors.
#
# usage: scripts/bench-ui.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorvane quorvane-engine
QUORVANE_BUILD_DIR="$build" node tests/e2e/bench.mjs "$@"
