#!/usr/bin/env bash
# Compares what validation makes of a fixed set of damaged messages between an earlier commit and
# the working tree: builds bench/validate_compare.cpp (this tree's copy, on both sides) in a
# release build of each, runs both and compares their dumps byte for byte. Exits non-zero and
# shows the first differences when they differ.
#   bench/compare-validation.sh BASE_REF [CASES]
#   QUORVANE_COMPARE_JOBS   build jobs (default 4)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base_ref=${1:?usage: bench/compare-validation.sh BASE_REF [CASES]}
cases=${2:-40000}
jobs=${QUORVANE_COMPARE_JOBS:-4}

scratch=$(mktemp -d)
base_tree=$scratch/base
cleanup() {
  git -C "$root" worktree remove --force "$base_tree" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

build_program() {  # source tree, build folder
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BENCH=ON >/dev/null
  ninja -C "$2" -j "$jobs" bench_validate_compare >/dev/null
}

git -C "$root" worktree add --detach --quiet "$base_tree" "$base_ref"
# The program and the corpus it starts from are this tree's, so both sides run the same cases.
mkdir -p "$base_tree/bench/common"
cp "$root/bench/validate_compare.cpp" "$base_tree/bench/"
cp "$root/bench/common/corpus.hpp" "$base_tree/bench/common/"

echo "compare-validation: building $base_ref"
build_program "$base_tree" "$scratch/base-build"
echo "compare-validation: building the working tree"
build_program "$root" "$root/build/compare"

"$scratch/base-build/bench/bench_validate_compare" --cases "$cases" >"$scratch/base.dump"
"$root/build/compare/bench/bench_validate_compare" --cases "$cases" >"$scratch/work.dump"

summary=$(tail -n 1 "$scratch/work.dump")
if cmp -s "$scratch/base.dump" "$scratch/work.dump"; then
  echo "compare-validation: no difference ($summary, $(wc -c <"$scratch/work.dump") bytes of dump)"
  exit 0
fi
echo "compare-validation: the dumps differ ($summary); first differences:" >&2
diff "$scratch/base.dump" "$scratch/work.dump" | head -n 60 >&2 || true
exit 1
