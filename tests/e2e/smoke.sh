#!/usr/bin/env bash
# Smoke test of the desktop application under a virtual X server: it starts with a fresh data
# folder, prints its start-up line, opens its window on the interface, keeps a second start on
# the same folder out and brings its window to the front for it, says in one line that there is
# no home folder, writes nothing to the data folder before a change, saves a change made with
# the mouse and the keyboard, and ends cleanly when its window is closed. The screenshot is kept as
# <build>/smoke/screenshot.png.
#
# usage: tests/e2e/smoke.sh [BUILD_DIR]   (default build/test)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/test}" && pwd)
app="$build/app/quorvane"
shot="$build/app/x11_window_shot"
portal="$build/app/fake_portal"
out="$build/smoke"

fail() { echo "smoke: FAIL: $*" >&2; exit 1; }
for tool in "$app" "$shot" "$portal"; do [ -x "$tool" ] || fail "$tool is missing: build the application first"; done
command -v Xvfb >/dev/null || fail "Xvfb is missing (scripts/setup.sh installs it)"

rm -rf "$out"
mkdir -p "$out/home"
scratch=$(mktemp -d)
data="$scratch/data"
xvfb_pid=""
app_pid=""
portal_pid=""
bus_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$portal_pid" ] && kill "$portal_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Without a display the application says so on standard error and ends with code 101.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$out/home" QUORVANE_DATA_DIR="$data" "$app" \
  >"$out/no-display.out" 2>"$out/no-display.err" || status=$?
[ "$status" -eq 101 ] || fail "without a display: exit code $status, want 101"
grep -q '^error while running Quorvane: ' "$out/no-display.err" || fail "without a display: $(cat "$out/no-display.err")"
[ ! -s "$out/no-display.out" ] && [ ! -e "$data" ] || fail "without a display something was written"

# A display of our own: Xvfb picks a free number and reports it.
exec {display_fd}>"$scratch/display"
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
display=""
for _ in $(seq 1 100); do
  display=$(tr -d '[:space:]' <"$scratch/display")
  [ -n "$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$display" ] || fail "Xvfb did not start"
export DISPLAY=":$display"

# Leak reports of GTK and WebKit are not ours; the rest of the sanitizers stay on.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

# A data folder that cannot be created fails set-up: one line on standard error, code 101.
blocker="$scratch/blocker"
echo "not a folder" >"$blocker"
status=0
HOME="$out/home" QUORVANE_DATA_DIR="$blocker/data" timeout 60 "$app" >"$out/bad-data.out" 2>"$out/bad-data.err" || status=$?
[ "$status" -eq 101 ] || fail "unusable data folder: exit code $status, want 101"
grep -q '^Failed to setup app: error encountered during setup hook: ' "$out/bad-data.err" ||
  fail "unusable data folder: $(cat "$out/bad-data.err")"
[ ! -s "$out/bad-data.out" ] || fail "unusable data folder: the start-up line was printed"
HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CACHE_HOME="$out/home/.cache" \
  QUORVANE_DATA_DIR="$data" "$app" >"$out/stdout.txt" 2>"$out/stderr.txt" &
app_pid=$!

expected="workspace: $data/workspace.json"
for _ in $(seq 1 200); do
  [ -s "$out/stdout.txt" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the application ended early: $(cat "$out/stderr.txt")"
  sleep 0.1
done
[ "$(cat "$out/stdout.txt")" = "$expected" ] || fail "start-up line: got '$(cat "$out/stdout.txt")', want '$expected'"
[ -d "$data" ] || fail "the data folder was not created"

# (100, 650) lies in the sidebar below its last item.
probes=$("$shot" Quorvane "$out/screenshot.png" 40 100,650) || fail "window: $probes"
# The window's own buttons settle before a busy machine has loaded the page: look again a while.
for _ in $(seq 1 20); do
  grep -q 'probe 100,650: #ececef' <<<"$probes" && break
  sleep 1
  probes=$("$shot" Quorvane "$out/screenshot.png" 5 100,650) || fail "window: $probes"
done
printf '%s\n' "$probes" | sed 's/^/smoke: /'
# The window cannot shrink below 1060 x 620 (plus the frame it draws itself).
min=$(printf '%s\n' "$probes" | sed -n 's/^minimum: \([0-9]*\)x\([0-9]*\)$/\1 \2/p')
[ -n "$min" ] || fail "the window has no minimum size"
read -r min_w min_h <<<"$min"
{ [ "$min_w" -ge 1060 ] && [ "$min_w" -le 1100 ] && [ "$min_h" -ge 620 ] && [ "$min_h" -le 680 ]; } ||
  fail "minimum size ${min_w}x${min_h}, want 1060x620"
# The sidebar's colour shows that the interface started; the screenshot shows its first page.
echo "$probes" | grep -q 'probe 100,650: #ececef' || fail "the interface did not start (see $out/screenshot.png)"

[ -z "$(ls -A "$data")" ] || fail "the data folder is not empty before any change: $(ls -A "$data")"

# A second start on the folder in use brings the running window to the front (here it was taken
# off the screen first, as minimising does), says in one line that the folder is in use and ends
# with code 101.
hidden=$("$shot" --hide Quorvane) || fail "could not take the window off the screen: $hidden"
status=0
HOME="$out/home" QUORVANE_DATA_DIR="$data" timeout 60 "$app" >"$out/second.out" 2>"$out/second.err" || status=$?
[ "$status" -eq 101 ] || fail "second start: exit code $status, want 101"
[ "$(cat "$out/second.err")" = "data folder $data is in use by another Quorvane window" ] ||
  fail "second start: $(cat "$out/second.err")"
[ ! -s "$out/second.out" ] || fail "second start: the start-up line was printed"
front=$("$shot" --front Quorvane 20) || fail "second start: the running window did not come to the front"
[ "${front#front: }" = "${hidden#hidden: }" ] || fail "second start: another window came to the front"

# Without a home folder (no HOME, and a user that the user database does not know) the start
# ends with its one line on standard error and code 101, with no warning of GLib before it.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  status=0
  env -u HOME -u XDG_DATA_HOME QUORVANE_DATA_DIR="$scratch/homeless" timeout 60 \
    setpriv --reuid=54321 --regid=54321 --clear-groups "$app" >"$out/no-home.out" 2>"$out/no-home.err" ||
    status=$?
  [ "$status" -eq 101 ] || fail "no home folder: exit code $status, want 101"
  [ "$(cat "$out/no-home.err")" = "Failed to setup app: error encountered during setup hook: no home folder could be found for the application-data folder" ] ||
    fail "no home folder: standard error holds more than its line: $(cat "$out/no-home.err")"
  [ ! -s "$out/no-home.out" ] && [ ! -e "$scratch/homeless" ] || fail "no home folder: something was written"
else
  echo "smoke: the start without a home folder is not checked: it needs root and setpriv to run as an unknown user"
fi

"$shot" --close Quorvane || fail "could not ask the window to close"
for _ in $(seq 1 150); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then fail "the application did not end after its window closed"; fi
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$out/stderr.txt")"
[ -z "$(ls -A "$data")" ] || fail "closing without a change wrote to the data folder"
[ "$(cat "$out/stdout.txt")" = "$expected" ] || fail "more than the start-up line on standard output"

# A change made in the window as a user makes it (the mouse and the keyboard on the display) is
# saved to workspace.json, and the file still holds it after the window was closed, started
# again and closed. Settings is found on the display as the sidebar's foot shows it: the last
# item, whose icon is drawn in the accent colour, at the window's bottom whatever its size. The
# keyboard then goes from there through the page's fields in their order to the value seed.
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/setup.sh installs it)"
changed="$scratch/changed"
start_window() {
  HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CACHE_HOME="$out/home/.cache" \
    QUORVANE_DATA_DIR="$changed" "$app" >"$out/changed.out" 2>"$out/changed.err" &
  app_pid=$!
  for _ in $(seq 1 40); do
    "$shot" Quorvane "$out/changed.png" 40 100,650 | grep -q 'probe 100,650: #ececef' && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended early: $(cat "$out/changed.err")"
    sleep 0.5
  done
  fail "the interface did not start (see $out/changed.png)"
}
close_window() {
  "$shot" --close Quorvane || fail "could not ask the window to close"
  wait "$app_pid" || fail "the window ended with an error: $(cat "$out/changed.err")"
  app_pid=""
}
saved_seed() { grep -o '"seed": [0-9]*' "$changed/workspace.json" 2>/dev/null || true; }
# The window's height, then the colours at the points given (relative to the window), one
# "X,Y rrggbb" line each, once the window has painted and holds still. The window shows the page
# already, so a short look does: a longer one only waits for a change that does not come.
colours_at() {
  "$shot" Quorvane "$out/changed.png" 5 "$@" |
    sed -n -e 's/^window: [0-9]*x\([0-9]*\)+.*$/\1/p' -e 's/^probe \([0-9]*,[0-9]*\): #\([0-9a-f]*\)$/\1 \2/p'
}
# Reads "X,Y rrggbb" lines; prints the points where blue stands out from red by more than $1.
bluer_than() {
  while read -r point hex; do
    [ $((16#${hex:4:2} - 16#${hex:0:2})) -gt "$1" ] && echo "$point"
  done
  return 0
}
start_window
window=$(xdotool search --onlyvisible --name '^Quorvane$' | head -1)
# The icon column of the sidebar's items (the foot's padding and the item's, 8 px each, then the
# icon), down the lower half of the screen; the lowest icon inside the window is the foot's.
column=()
for y in $(seq 500 999); do column+=("24,$y"); done
looked=$(colours_at "${column[@]}") || fail "the sidebar could not be looked at"
height=$(head -1 <<<"$looked")
[ -n "$height" ] || fail "the window's size could not be read"
icon=$(tail -n +2 <<<"$looked" | bluer_than 80 | awk -F, -v height="$height" '$2 < height' | tail -1)
[ -n "$icon" ] || fail "no item in the accent colour at the sidebar's foot (see $out/changed.png)"
settings_y=${icon#*,}
# Clicked, and the pointer taken off the sidebar so that only the selection, not a hover, tints it.
xdotool mousemove --window "$window" 24 "$settings_y" click 1 mousemove --window "$window" 700 12
selected=""
for _ in $(seq 1 20); do
  selected=$(colours_at "150,$settings_y" | tail -n +2 | bluer_than 20) || fail "the sidebar could not be looked at"
  [ -n "$selected" ] && break
done
[ -n "$selected" ] || fail "Settings was not shown as the chosen page (see $out/changed.png)"
# From the Settings item: the output folder, Browse, Show in Folder, the first statement number,
# then the value seed.
xdotool key Tab Tab Tab Tab Tab ctrl+a
xdotool type 4242
xdotool key Tab
for _ in $(seq 1 50); do
  [ "$(saved_seed)" = '"seed": 4242' ] && break
  sleep 0.2
done
[ "$(saved_seed)" = '"seed": 4242' ] || fail "a change made in the window was not saved (see $out/changed.png; workspace: $(saved_seed))"
close_window
start_window
close_window
[ "$(saved_seed)" = '"seed": 4242' ] || fail "the change was lost after a restart: $(saved_seed)"

# "Match system" follows the desktop's light or dark preference, also when it changes while the
# window is open: on a bus of its own, a stand-in desktop portal says dark, then light.
command -v dbus-daemon >/dev/null || fail "dbus-daemon is missing (scripts/setup.sh installs it)"
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) || fail "no session bus"
bus_address=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")
mkfifo "$scratch/portal-in"
DBUS_SESSION_BUS_ADDRESS="$bus_address" "$portal" 1 <"$scratch/portal-in" >"$scratch/portal-out" 2>&1 &
portal_pid=$!
exec {portal_fd}>"$scratch/portal-in"
for _ in $(seq 1 100); do
  grep -q '^ready$' "$scratch/portal-out" 2>/dev/null && break
  kill -0 "$portal_pid" 2>/dev/null || fail "the stand-in portal ended: $(cat "$scratch/portal-out")"
  sleep 0.1
done
grep -q '^ready$' "$scratch/portal-out" || fail "the stand-in portal did not start"
DBUS_SESSION_BUS_ADDRESS="$bus_address" HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" \
  XDG_CACHE_HOME="$out/home/.cache" QUORVANE_DATA_DIR="$scratch/themed" "$app" \
  >"$out/themed.out" 2>"$out/themed.err" &
app_pid=$!

# Waits until the sidebar shows the colour, answers whether it did.
sidebar_becomes() {
  local colour=$1 shot_file=$2
  for _ in $(seq 1 20); do
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended early: $(cat "$out/themed.err")"
    if "$shot" Quorvane "$shot_file" 40 100,650 | grep -q "probe 100,650: $colour"; then return 0; fi
    sleep 0.5
  done
  return 1
}
sidebar_becomes '#262629' "$out/dark.png" || fail "the window did not follow the desktop's dark preference (see $out/dark.png)"
echo 2 >&"$portal_fd"
sidebar_becomes '#ececef' "$out/light.png" || fail "the window did not follow the switch to light (see $out/light.png)"
"$shot" --close Quorvane || fail "could not ask the themed window to close"
wait "$app_pid" || fail "the themed window ended with an error: $(cat "$out/themed.err")"
app_pid=""
exec {portal_fd}>&-

echo "smoke: 3 passed, 0 failed"
