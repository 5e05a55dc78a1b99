#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (warnings are errors), the 32-bit
# check of the contract records, then the AddressSanitizer build. KDX_TEST_TSAN=1 adds the
# ThreadSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

run_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
  ctest --preset "$1"
}

scripts/check-contracts-32.sh
run_preset ci
run_preset asan
if [ "${KDX_TEST_TSAN:-0}" = 1 ]; then run_preset tsan; fi
echo "all tests passed"
