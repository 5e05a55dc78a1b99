#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target for a bounded time.
#   scripts/fuzz.sh              60 seconds per target
#   scripts/fuzz.sh 300          300 seconds per target
#   scripts/fuzz.sh -runs=20000  any libFuzzer options instead (give a limit: -max_total_time or -runs)
#   scripts/fuzz.sh --long [s]   3600 s per target (or s), then merges what it found that reaches
#                                new code into the kept corpus fuzz/corpus/<target> (commit it)
# KDX_FUZZ_BUILD_DIR: another build directory than build/fuzz; KDX_FUZZ_TARGETS: a subset
# ("address_parser config_reader time_stamp_reader"). Inputs found are kept in
# <build>/corpus/<target> (next to the seeds of fuzz/corpus/<target>); an input that breaks a
# target is saved in <build>/artifacts/<target>/, its log is shown and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

build_dir=${KDX_FUZZ_BUILD_DIR:-build/fuzz}
targets=(${KDX_FUZZ_TARGETS:-address_parser config_reader time_stamp_reader})

merge=0
if [ "${1:-}" = --long ]; then
  merge=1
  shift
  set -- "${1:-3600}"
fi
options=("$@")
if [ ${#options[@]} -eq 0 ]; then
  options=(-max_total_time=60)
elif [ ${#options[@]} -eq 1 ] && [[ ${options[0]} =~ ^[0-9]+$ ]]; then
  options=(-max_total_time="${options[0]}")
fi

cmake --preset fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target kdx_fuzz

failed=()
for target in "${targets[@]}"; do
  corpus=$build_dir/corpus/$target
  artifacts=$build_dir/artifacts/$target
  log=$build_dir/$target.log
  mkdir -p "$corpus" "$artifacts"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  echo "fuzz: $target ${options[*]}"
  # A hang of one input counts as a finding too.
  if "$build_dir/bin/${target}_fuzzer" -timeout=10 "${dict[@]}" -artifact_prefix="$artifacts/" \
       -print_final_stats=1 "${options[@]}" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^(Done|stat::(number_of_executed_units|average_exec_per_sec|new_units_added))' "$log" | sed 's/^/  /'
    if [ $merge -eq 1 ]; then
      # Only inputs that reach coverage the kept corpus lacks are added, under their hashes.
      before=$(ls "fuzz/corpus/$target" | wc -l)
      "$build_dir/bin/${target}_fuzzer" -merge=1 "fuzz/corpus/$target" "$corpus" >"$log.merge" 2>&1 ||
        { echo "fuzz: $target merge FAILED (log $log.merge)" >&2; failed+=("$target"); continue; }
      echo "  merged into fuzz/corpus/$target: $(( $(ls "fuzz/corpus/$target" | wc -l) - before )) new inputs"
    fi
  else
    echo "fuzz: $target FAILED (log $log, inputs in $artifacts):" >&2
    grep -v -E '^#[0-9]+' "$log" | tail -60 >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no target failed"
