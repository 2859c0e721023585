#!/usr/bin/env bash
# The interface's large-workspace benchmark: builds the application as it ships (build/release)
# and measures its pages against the real engine (tests/e2e/bench.mjs) in two columns: headless
# Chromium over the test server, and the application's own real window driven through
# WebKitWebDriver under a virtual X server and a private session bus. Prints figures; passes or
# fails on nothing but errors.
#
# usage: scripts/bench-ui.sh [RUNS]
#        QUORVANE_BENCH_COLUMNS=chromium|window (default both), QUORVANE_BENCH_PAGES=VIEW,...,
#        QUORVANE_BENCH_SIZES=ENTRIES,... (default 10000,100000: every page up to 10,000 entries,
#        and start-up, the histories page's keystrokes, a move with its balances and a save above;
#        the 100,000-entry workspace is about 180 MB and takes minutes a column)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorvane quorvane-engine fake_file_manager

columns=${QUORVANE_BENCH_COLUMNS:-chromium,window}
export QUORVANE_BENCH_COLUMNS=$columns QUORVANE_BUILD_DIR=$build
case ",$columns," in
  *,window,*)
    for tool in WebKitWebDriver xvfb-run dbus-run-session; do
      command -v "$tool" >/dev/null || { echo "bench-ui: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
    done
    # The real window needs a display and a session bus; Chromium runs headless in the same run,
    # so that one process prints both columns.
    xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" dbus-run-session -- node tests/e2e/bench.mjs "$@"
    ;;
  *)
    node tests/e2e/bench.mjs "$@"
    ;;
esac
