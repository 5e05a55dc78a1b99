#!/usr/bin/env bash
# Formats the C and C++ sources with .clang-format; --check only reports the files that differ
# (exit 1), as scripts/test.sh runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=format
[ "${1:-}" = --check ] && mode=check
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 2; }

mapfile -t files < <(git ls-files '*.c' '*.cc' '*.h' '*.hpp')
if [ "$mode" = format ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format -i --style=file
  exit 0
fi
differing=()
for f in "${files[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then differing+=("$f"); fi
done
if [ ${#differing[@]} -gt 0 ]; then
  echo "format: ${#differing[@]} file(s) differ from .clang-format (run scripts/format.sh):" >&2
  printf '  %s\n' "${differing[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
