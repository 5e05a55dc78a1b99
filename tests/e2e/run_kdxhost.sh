#!/usr/bin/env bash
# Runs kdxhost and checks its exit status and output.
# usage: run_kdxhost.sh STATUS [-e REGEX]... [-n REGEX]... -- KDXHOST ARGS...
#   -e REGEX   the output (stdout and stderr) must have a line matching REGEX (grep -E)
#   -n REGEX   no line of the output may match REGEX
#   -t         the output holds no terminal escape character
#   -s SIGNAL  once the output has a line matching the -w REGEX, send SIGNAL (INT, TERM) to kdxhost
#   -w REGEX   the line to wait for before the signal (60 s at most)
#   -f FILE    FILE's content (a --log file) is checked with the output; it is removed first
set -u
expected_status=$1
shift
must=()
mustnot=()
plain=0
signal=""
wait_for=""
file=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    -e) must+=("$2"); shift 2 ;;
    -n) mustnot+=("$2"); shift 2 ;;
    -t) plain=1; shift ;;
    -s) signal=$2; shift 2 ;;
    -w) wait_for=$2; shift 2 ;;
    -f) file=$2; shift 2 ;;
    *) echo "run_kdxhost.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
shift
[ -n "$file" ] && rm -f "$file"
if [ -n "$signal" ]; then
  capture=$(mktemp)
  "$@" >"$capture" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    grep -Eq -- "$wait_for" "$capture" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  output=$(cat "$capture")
  rm -f "$capture"
else
  output=$("$@" 2>&1)
  status=$?
fi
[ -n "$file" ] && [ -f "$file" ] && output="$output"$'\n'"$(cat "$file")"
# Windows programs end their lines in CR LF: the patterns see the lines without the CR.
output=${output//$'\r'/}
printf '%s\n' "$output"
failed=0
if [ "$status" -ne "$expected_status" ]; then
  echo "run_kdxhost.sh: exit status $status, expected $expected_status" >&2
  failed=1
fi
for pattern in "${must[@]+"${must[@]}"}"; do
  if ! grep -Eq -- "$pattern" <<<"$output"; then
    echo "run_kdxhost.sh: no line matches: $pattern" >&2
    failed=1
  fi
done
for pattern in "${mustnot[@]+"${mustnot[@]}"}"; do
  if grep -Eq -- "$pattern" <<<"$output"; then
    echo "run_kdxhost.sh: a line matches: $pattern" >&2
    failed=1
  fi
done
if [ "$plain" -eq 1 ] && grep -q $'\x1b' <<<"$output"; then
  echo "run_kdxhost.sh: the output holds terminal escapes" >&2
  failed=1
fi
exit $failed
