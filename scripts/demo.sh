#!/usr/bin/env bash
# Builds the suite and runs the demo plant through the real plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/bin/kdxhost info build/default/bin/kdxwnlmr.so
