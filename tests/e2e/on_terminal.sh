#!/usr/bin/env bash
# Runs a command on a pseudo-terminal of COLUMNS columns and checks what it drew.
# usage: on_terminal.sh COLUMNS [-e REGEX]... [-n REGEX]... -- COMMAND ARGS...
#   -e REGEX   a line of the output (escapes shown as ESC) must match (grep -E)
#   -n REGEX   no line may match
# Every line, its escape sequences left out, must fit in COLUMNS.
set -u
columns=$1
shift
must=()
mustnot=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    -e) must+=("$2"); shift 2 ;;
    -n) mustnot+=("$2"); shift 2 ;;
    *) echo "on_terminal.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
shift
# Without script(1) or a pseudo-terminal to give it, there is nothing to check: skipped.
if ! command -v script >/dev/null || ! script -qec true /dev/null >/dev/null 2>&1; then
  echo "on_terminal.sh: no pseudo-terminal here (script -qec true failed)"
  exit 77
fi
command=$(printf '%q ' "$@")
output=$(script -qec "stty cols $columns rows 50; $command" /dev/null | sed $'s/\x1b/ESC/g; s/\r$//')
printf '%s\n' "$output"
failed=0
for pattern in "${must[@]+"${must[@]}"}"; do
  grep -Eq -- "$pattern" <<<"$output" || { echo "on_terminal.sh: no line matches: $pattern" >&2; failed=1; }
done
for pattern in "${mustnot[@]+"${mustnot[@]}"}"; do
  grep -Eq -- "$pattern" <<<"$output" && { echo "on_terminal.sh: a line matches: $pattern" >&2; failed=1; }
done
too_wide=$(sed -E 's/ESC\[[0-9;]*[A-Za-z]//g' <<<"$output" | awk -v columns="$columns" 'length($0) > columns')
if [ -n "$too_wide" ]; then
  echo "on_terminal.sh: lines wider than $columns columns:" >&2
  printf '%s\n' "$too_wide" >&2
  failed=1
fi
exit $failed
