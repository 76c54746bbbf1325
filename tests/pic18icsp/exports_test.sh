#!/usr/bin/env bash
# The plug-in library exports the host's entry points, each by its name in the ABI header, and
# nothing else: not the FTDI, GPIO or Qt code linked into it.
# Usage: exports_test.sh path/to/libpic18icsp.so path/to/tessil/plugin.h
set -eu
lib=${1:?usage: exports_test.sh plugin.so plugin.h}
header=${2:?}
expected=$(sed -n 's/^ *X(\([A-Za-z]*\),.*/_\1/p' "$header" | sort)
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
[ -n "$expected" ] || { echo "FAIL: no entry points found in $header"; exit 1; }
if [ "$expected" != "$actual" ]; then
  echo "FAIL: the exports differ from the entry points (< expected, > exported):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "PASS"
