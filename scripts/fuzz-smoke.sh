#!/usr/bin/env bash
# The fuzz targets as a regression check: builds them with clang (build/fuzz), runs each over its
# committed corpus (the seeds and every input that once found a fault), then lets each explore
# for a few seconds from a scratch copy. Exits non-zero on the first finding.
#   QUORVANE_FUZZ_SECONDS   seconds of exploration per target (default 5; 0 skips it)
#   QUORVANE_FUZZ_BUILD     build folder (default build/fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/fuzz/targets.sh"
build=${QUORVANE_FUZZ_BUILD:-$root/build/fuzz}
seconds=${QUORVANE_FUZZ_SECONDS:-5}

"$root/fuzz/build.sh" "$build"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=()
for target in "${fuzz_targets[@]}"; do
  log=$scratch/$target.log
  status=0
  mkdir -p "$build/artifacts/$target"
  # Every committed input once, at whatever length it has.
  # shellcheck disable=SC2046
  "$build/$target" -runs=0 -timeout=25 -rss_limit_mb=3072 \
    -artifact_prefix="$build/artifacts/$target/" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ] && [ "$seconds" != 0 ]; then
    mkdir -p "$scratch/work-$target"
    # shellcheck disable=SC2046
    "$build/$target" "$scratch/work-$target" "$root/fuzz/corpus/$target" \
      $(fuzz_options "$root" "$build" "$target") -max_total_time="$seconds" \
      >>"$log" 2>&1 || status=$?
  fi
  summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
  if [ "$status" -ne 0 ]; then
    echo "fuzz-smoke: $target: FAILED (exit status $status)" >&2
    grep -E -A 30 'invariant broken|ERROR: |runtime error' "$log" | head -n 60 >&2 || tail -n 30 "$log" >&2
    failed+=("$target")
  else
    echo "fuzz-smoke: $target: ok ${summary#* }"
  fi
done
if ((${#failed[@]})); then
  echo "fuzz-smoke: findings in: ${failed[*]} (crashing inputs in $build/artifacts/)" >&2
  exit 1
fi
