#!/usr/bin/env bash
# Compiles the contract headers for the 32-bit targets, syntax only: their compile-time checks
# then prove every record offset the host and the libraries rely on, for the Linux i386 ABI
# (64-bit members aligned to 4) and the Windows one (aligned to 8). Needs no C library and no
# Windows SDK. The 64-bit targets check that the headers stay valid there.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(mktemp --suffix=.c)
cxx_src=$(mktemp --suffix=.cc)
trap 'rm -f "$src" "$cxx_src"' EXIT
printf '#include "kdx.h"\n#include "tvxkrn.h"\n#include "tmx.h"\n' > "$src"
# C++ records the host or a caller allocates: the driver object and VektCom's classes.
printf '#include "%s"\n' include/kdx.h include/tvxkrn.h include/tmx.h \
  driver/core/driver_object.h common/vektcom.h > "$cxx_src"
for target in i686-pc-linux-gnu i686-pc-windows-msvc x86_64-pc-linux-gnu x86_64-pc-windows-msvc; do
  flags=(--target="$target" -ffreestanding -fsyntax-only -Wall -Wextra -Wpedantic -Werror -Iinclude -I.)
  clang "${flags[@]}" -std=c11 "$src"
  clang++ "${flags[@]}" -std=c++20 "$cxx_src"
done
echo "contract records: Linux and Windows layouts, 32-bit and 64-bit, checked"
