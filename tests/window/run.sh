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

# One file at a time: the native dialogs are answered through the display's one keyboard focus.
# usage: suite ENV_ASSIGNMENT... -- TEST_FILE...
suite() {
  local assignments=()
  while [ "$1" != -- ]; do assignments+=("$1"); shift; done
  shift
  env "${assignments[@]}" QUORVANE_BUILD_DIR="$build" \
    xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
    dbus-run-session -- node --test --test-concurrency=1 --test-timeout=300000 "$@"
}

status=0
echo "== real window (normal)"
suite -- "${files[@]}" || status=1

# The variable reaches the shell's own process too, where the collector's thread-suspending signal
# can land inside GLib between its clearing of errno and its reading of it, and GLib then aborts
# the shell ("getauxval () failed: Interrupted system call"). That is a fault of the platform under
# this stress setting, not of the page's channel, which fails on every start when it breaks: a
# file that fails in this pass is run up to twice more (the abort has struck a long file twice in
# a row), and fails the suite only if every run of it fails.
echo "== real window (collect-continuously)"
for file in "${files[@]}"; do
  for attempt in 1 2 3; do
    if suite JSC_collectContinuously=true -- "$file"; then break; fi
    if [ "$attempt" = 3 ]; then
      status=1
    else
      echo "== real window (collect-continuously): $(basename "$file") failed; running it once more"
    fi
  done
done
exit $status
