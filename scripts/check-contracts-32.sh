#!/usr/bin/env bash
# Compiles the contract headers for a 32-bit target, syntax only: their compile-time checks
# then prove every record offset the host and the library rely on. Needs no 32-bit C library.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(mktemp --suffix=.c)
trap 'rm -f "$src"' EXIT
printf '#include "kdx.h"\n#include "tvxkrn.h"\n#include "tmx.h"\n' > "$src"
for arch in -m32 -m64; do
  clang "$arch" -ffreestanding -fsyntax-only -std=c11 -Wall -Wextra -Wpedantic -Werror -Iinclude "$src"
  clang++ "$arch" -ffreestanding -fsyntax-only -std=c++20 -Wall -Wextra -Wpedantic -Werror -Iinclude -x c++ "$src"
done
echo "contract records: 32-bit and 64-bit layouts checked"
