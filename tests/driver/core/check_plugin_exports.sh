#!/bin/sh
# Usage: check_plugin_exports.sh <nm> <kdxwnlmr.so>. Fails unless KdxMain is the only defined
# dynamic symbol.
nm_tool=$1
plugin=$2
symbols=$("$nm_tool" -D --defined-only "$plugin" | awk '{ print $NF }' | sort -u)
if [ "$symbols" != "KdxMain" ]; then
  echo "kdxwnlmr exports more than KdxMain:" >&2
  echo "$symbols" >&2
  exit 1
fi
