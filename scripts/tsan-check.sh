#!/usr/bin/env bash
# Builds the engine with ThreadSanitizer in its own folder (default build/tsan) and runs the
# concurrency check: engine commands from 8 threads over one shared workspace, host saves from 4
# threads into one data folder. Exits non-zero on a data race or a wrong answer.
#   scripts/tsan-check.sh [BUILD_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/tsan}
jobs=${QUORVANE_JOBS:-$(nproc)}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$root/quorvane-core/tests/concurrency" -B "$build" -G Ninja &&
       cmake --build "$build" -j "$jobs" --target tsan_stress; } >"$log" 2>&1; then
  grep -E -A 8 'error|FAILED|Error' "$log" | head -n 80 >&2 || tail -n 40 "$log" >&2
  exit 1
fi

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/tsan_stress"
