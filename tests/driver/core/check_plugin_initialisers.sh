#!/bin/sh
# Usage: check_plugin_initialisers.sh <nm> <kdxwnlmr.so>. Fails unless the entry's load-time
# object is the plug-in's only object initialised at load: nothing then depends on the order
# in which the linker placed the others.
nm_tool=$1
plugin=$2
initialisers=$("$nm_tool" "$plugin" | awk '$NF ~ /^_GLOBAL__sub_I_/ { print $NF }' | sort -u)
if [ "$initialisers" != "_GLOBAL__sub_I_entry.cc" ]; then
  echo "kdxwnlmr initialises more than its entry at load (use function-local statics):" >&2
  echo "$initialisers" >&2
  exit 1
fi
