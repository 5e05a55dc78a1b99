#!/usr/bin/env bash
# Builds the stress program (tests/stress) and runs it against the plug-in and the stand-ins.
#   scripts/stress.sh                 the long form in the normal build: 8 host threads x 100 000
#                                     requests, 1 000 start/end cycles, EndKdx during a 1.5 s dial
#   scripts/stress.sh --tsan          the same under ThreadSanitizer (build/tsan; slower)
#   scripts/stress.sh --short         the short form (what the tsan build's test runs)
#   scripts/stress.sh -- --requests 20000 --dial-ms 10000    other counts (see stress.cc)
# Fails on any wrong result, any sanitizer report and on a hang (the run's time limit).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

preset=ci
arguments=(--threads 8 --requests 100000 --cycles 1000 --dial-ms 1500 --seconds 3600)
while [ $# -gt 0 ]; do
  case "$1" in
    --tsan) preset=tsan ;;
    --short) arguments=(--threads 8 --requests 1500 --cycles 20 --dial-ms 300 --seconds 120) ;;
    --) shift; arguments=("$@"); break ;;
    *) echo "stress: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target kdx_stress
# A ThreadSanitizer report fails the run.
export TSAN_OPTIONS="${TSAN_OPTIONS:-} halt_on_error=1"
"build/$preset/bin/kdx_stress" "${arguments[@]}"
