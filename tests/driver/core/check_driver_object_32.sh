#!/bin/sh
# Usage: check_driver_object_32.sh <clang++> <source dir>. Compiles the driver object's header
# for a 32-bit target, syntax only: its compile-time checks then prove the 300-byte layout the
# host allocates. Needs no 32-bit C library.
set -eu
compiler=$1
source_dir=$2
src=$(mktemp --suffix=.cc)
trap 'rm -f "$src"' EXIT
printf '#include "driver/core/driver_object.h"\n' > "$src"
for arch in -m32 -m64; do
  "$compiler" "$arch" -ffreestanding -fsyntax-only -std=c++20 -Wall -Wextra -Wpedantic -Werror \
    -I"$source_dir" -I"$source_dir/include" "$src"
done
echo "driver object: 32-bit and 64-bit layouts checked"
