#!/usr/bin/env bash
# Runs every test suite: set-up, configure, build with the sanitizers, then ctest (C++), Vitest
# and the type check of the interface, the end-to-end tests of the built interface in headless
# Chromium, the smoke test of the desktop application under Xvfb, the shipped application driven
# in its real window through WebKitWebDriver, the ThreadSanitizer check and
# the fuzz targets over their corpora. Every suite runs; the
# script exits non-zero when any of them failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

build=build/test
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
run_suite() {
  local name=$1
  shift
  echo "== $name"
  if ! "$@"; then failed+=("$name"); fi
}

run_suite "C++ (ctest)" ctest --test-dir "$build" --output-on-failure -j "$jobs"
run_suite "interface logic (Vitest)" bash -c 'cd ui && npx vitest run'
run_suite "interface types (svelte-check)" bash -c 'cd ui && npm run --silent check'
run_suite "end-to-end (Chromium)" env QUORVANE_BUILD_DIR="$build" node --test tests/e2e/
run_suite "desktop smoke test (Xvfb)" tests/e2e/smoke.sh "$build"
run_suite "real window (WebKitWebDriver, Xvfb)" tests/window/run.sh "$build"
run_suite "concurrency (ThreadSanitizer)" scripts/tsan-check.sh
run_suite "fuzz targets (corpus and a short exploration)" scripts/fuzz-smoke.sh

if ((${#failed[@]})); then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: every suite passed"
