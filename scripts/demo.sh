#!/usr/bin/env bash
# Builds the suite's host program with the plug-in and the stand-ins, and runs the demo plant
# (examples/demo) to its end; the exit status is the scenario's (0 when every step passed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kdxhost
exec build/default/bin/kdxhost run examples/demo demo.scn
