#!/bin/sh
# Fails when TVXKRN.dll is missing or defines a dynamic symbol other than `err` and the
# Tvx-prefixed contract and control functions.
set -eu
nm_tool=$1
library=$2
symbols=$("$nm_tool" -D --defined-only "$library" | awk '{print $3}')
test -n "$symbols"
stray=$(printf '%s\n' "$symbols" | grep -v -E '^(err|Tvx[A-Za-z]+)$' || true)
if [ -n "$stray" ]; then
    echo "unexpected exports of $library:"
    echo "$stray"
    exit 1
fi
printf '%s\n' "$symbols" | grep -q -x err
