# The fuzz targets and their input limits, for run.sh and scripts/fuzz-smoke.sh (sourced).
fuzz_targets=(fin_fuzz xml_fuzz workspace_file_fuzz commands_fuzz csv_fuzz pattern_fuzz expr_fuzz)

# Inputs longer than this only slow the mutations down; every seed fits.
fuzz_max_len() {
  case $1 in
    pattern_fuzz) echo 512 ;;
    expr_fuzz) echo 1024 ;;
    csv_fuzz) echo 8192 ;;
    fin_fuzz | xml_fuzz) echo 16384 ;;
    commands_fuzz) echo 9216 ;;
    workspace_file_fuzz) echo 131072 ;;
    *) echo 16384 ;;
  esac
}

# The libFuzzer options every run shares: input length, dictionary, limits, where crashes go.
fuzz_options() {
  local root=$1 build=$2 target=$3
  local dict=$root/fuzz/dict/${target%_fuzz}.dict
  mkdir -p "$build/artifacts/$target"
  echo "-max_len=$(fuzz_max_len "$target") -timeout=25 -rss_limit_mb=3072" \
    "-artifact_prefix=$build/artifacts/$target/"
  if [ -f "$dict" ]; then echo "-dict=$dict"; fi
  # libFuzzer keeps every feature seen fewer times than the threshold (255 by default) on its
  # list of rare features and searches that list for each feature of each execution; the
  # commands target meets some forty thousand features, so in a run of minutes that search took
  # a third of the time. At 8 the list stays short and the schedule still favours rare features.
  if [ "$target" = commands_fuzz ]; then echo "-entropic_feature_frequency_threshold=8"; fi
}

# No fill of fresh allocations (uninitialised bytes then differ from one run to the next, which
# the reproducibility checks notice, and the fill wrote up to 4 KB into every block), and a
# quarantine of 64 MB, still many inputs' worth of freed blocks, in place of 256 MB of fresh pages.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1:max_malloc_fill_size=0:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
