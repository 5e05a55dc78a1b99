#!/usr/bin/env bash
# Checks every example of the address document through the driver: each row of its example
# tables ("| `ADDRESS` | DRIVER | TYPE [count=N] | accepted... |" or "| refused: "LINE"... |")
# becomes a tag of the plant, and a scenario expects the address check's result and, for a
# refusal, exactly the quoted log line.
# usage: address_examples.sh DOCUMENT PLANT_DIR KDXHOST [KDXHOST ARGUMENTS...]
# (kdxhost may be started through a launcher: the words after PLANT_DIR are the command)
set -euo pipefail
document=$1
plant=$2
kdxhost=("${@:3}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$plant"/* "$work"/
awk -v tags="$work/tags.txt" -v scenario="$work/examples.scn" '
  BEGIN { FS = " \\| " }
  /^\| `[^`]+` \| [0-9]+ \| / {
    address = $1; sub(/^\| `/, "", address); sub(/`$/, "", address)
    driver = $2
    type = $3
    result = $4; sub(/ \|$/, "", result)
    name = "line" NR
    print name, driver, address, type > tags
    if (result ~ /^accepted/) {
      print "expect-result " name " 0" > scenario
    } else if (match(result, /^refused: "[^"]*"/)) {
      line = substr(result, 11, RLENGTH - 11)
      print "expect-result " name " 1" > scenario
      print "expect-log \"" line "\"" > scenario
    } else {
      print "address_examples.sh: " FILENAME ":" NR ": the result is neither accepted nor refused: \"LINE\"" > "/dev/stderr"
      exit 1
    }
    examples++
  }
  END { if (examples == 0) { print "address_examples.sh: no examples found" > "/dev/stderr"; exit 1 } }
' "$document"
echo "$(wc -l <"$work/tags.txt") examples of $document"
# --quiet: only the examples the driver does not treat as the document says are printed.
"${kdxhost[@]}" run --quiet "$work" "$work/examples.scn"
