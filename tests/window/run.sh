#!/usr/bin/env bash
# The real-window suite: the shipped desktop application under a virtual X server and a private
# session bus, driven through WebKitWebDriver. Every flow runs twice: as the web process normally
# runs, and once more with its JavaScript garbage collector running continuously
# (JSC_collectContinuously=true), which drops whatever the page does not hold.
#
# usage: tests/window/run.sh [BUILD_DIR] [TEST_FILE...]   (default build/test, every file)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/test}" && pwd)
shift || true
files=("$@")
[ ${#files[@]} -gt 0 ] || files=("$root"/tests/window/*.test.mjs)

for tool in WebKitWebDriver xdotool xvfb-run dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "window: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

status=0
for pass in normal collect-continuously; do
  echo "== real window ($pass)"
  extra=()
  [ "$pass" = collect-continuously ] && extra=(JSC_collectContinuously=true)
  # One file at a time: the native dialogs are answered through the display's one keyboard focus.
  env "${extra[@]}" QUORVANE_BUILD_DIR="$build" \
    xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
    dbus-run-session -- node --test --test-concurrency=1 --test-timeout=300000 "${files[@]}" || status=1
done
exit $status
