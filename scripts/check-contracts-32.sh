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

# The decorated names a caller built with the other Windows compiler imports for VektCom's
# classes (as clang in that compiler's mode writes them for vektcom.h) are the ones the 32-bit
# DLL exports under that compiler's names (common/vektcom_msvc.def).
printf '%s\n' '#include "common/vektcom.h"' \
  'void use(CComCounter &c, CComTimeout &t, const CComTimeout &k) {' \
  '  CComCounter a; a = c; c.GetTickCount(); CComTimeout b(1); b = t; t.Restart(0); k.Remainder();' \
  '}' > "$cxx_src"
imported=$(clang++ --target=i686-pc-windows-msvc -ffreestanding -std=c++20 -Iinclude -I. -S -o - "$cxx_src" |
  grep -o '__imp_?[^ ",]*' | sed 's/^__imp_//' | LC_ALL=C sort -u)
exported=$(sed -n 's/^ *"\([^"]*\)" *=.*/\1/p' common/vektcom_msvc.def | LC_ALL=C sort -u)
if [ -z "$imported" ] || [ "$imported" != "$exported" ]; then
  echo "VektCom: callers import (<) other names than common/vektcom_msvc.def exports (>):" >&2
  diff <(echo "$imported") <(echo "$exported") >&2 || true
  exit 1
fi
echo "VektCom: the $(echo "$imported" | wc -l) decorated member names match the export list"
