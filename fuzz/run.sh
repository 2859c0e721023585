#!/usr/bin/env bash
# Runs one fuzz target for a while:  fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# TARGET is one of fin_fuzz xml_fuzz workspace_file_fuzz commands_fuzz csv_fuzz pattern_fuzz
# expr_fuzz. Builds the targets when needed (clang, build/fuzz; QUORVANE_FUZZ_SKIP_BUILD=1 skips
# that), then fuzzes from the committed seeds in fuzz/corpus/TARGET, keeping what it finds in
# build/fuzz/work/TARGET (the committed corpus only changes by hand) and any crashing input in
# build/fuzz/artifacts/TARGET/. The last lines report executions, coverage and the exit
# status; non-zero means a finding, whose report is in the log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/fuzz/targets.sh"
if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

build=${QUORVANE_FUZZ_BUILD:-$root/build/fuzz}
if [ "${QUORVANE_FUZZ_SKIP_BUILD:-0}" != 1 ]; then "$root/fuzz/build.sh" "$build"; fi
if [ ! -x "$build/$target" ]; then
  echo "run.sh: no fuzz target \"$target\" (one of: ${fuzz_targets[*]})" >&2
  exit 2
fi

work=$build/work/$target
mkdir -p "$work"
log=$build/$target.log
status=0
# shellcheck disable=SC2046
"$build/$target" "$work" "$root/fuzz/corpus/$target" $(fuzz_options "$root" "$build" "$target") \
  -max_total_time="$seconds" -print_final_stats=1 "$@" >"$log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)|stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|invariant broken' \
  "$log" || true
echo "run.sh: $target: exit status $status (log: $log)"
exit $status
