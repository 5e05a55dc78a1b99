#!/usr/bin/env bash
# Builds everything and runs every test: the sources' layout against .clang-format, the 32-bit
# check of the contract records, the normal build (warnings are errors), the AddressSanitizer +
# UndefinedBehaviorSanitizer build and the ThreadSanitizer build (whose tests include the stress
# program's short form, stress_short). Then the 32-bit Windows build (MinGW-w64), its package's
# file list, and its tests under Wine less those listed in tests/win32_pending.txt;
# KDX_TEST_WIN32=0 leaves them out.
# KDX_TEST_QUICK=1 runs the layout check and the normal build only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

run_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
  ctest --preset "$1"
}

scripts/format.sh --check
scripts/check-contracts-32.sh
run_preset ci
if [ "${KDX_TEST_QUICK:-0}" != 1 ]; then
  run_preset asan
  run_preset tsan
  if [ "${KDX_TEST_WIN32:-1}" != 0 ]; then
    cmake --preset win32 >/dev/null
    cmake --build --preset win32
    # The Windows package from that build holds exactly the listed files.
    scripts/package.sh --no-build --output build/win32/package --check tests/scripts/package_contents.txt
    pending=$(grep -v -e '^#' -e '^$' tests/win32_pending.txt | paste -sd'|' -)
    status=0
    # A test that fails or outlasts its time is run once more, and both runs are in the log: under
    # load a test program was seen, now and then, to crash or never end at its exit after all its
    # tests had passed, one thread waiting on Wine's server (cause not found yet).
    ctest --preset win32 --timeout 120 --repeat until-pass:2 ${pending:+-E "^(${pending})"} || status=$?
    # Wine's server for the build's prefix goes with the run.
    WINEPREFIX="$PWD/build/win32/wineprefix" wineserver -k 2>/dev/null || true
    [ "$status" -eq 0 ]
  fi
fi
echo "all tests passed"
