#!/usr/bin/env bash
# Compiler launcher that records what each compile costs: set as
# CMAKE_CXX_COMPILER_LAUNCHER with VELK_COMPILE_LOG naming the log. Appends
# "wall user sys peak_kb object" per compile; the compile's status is kept.
log="${VELK_COMPILE_LOG:-/dev/null}"
out=unknown
prev=
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  prev=$a
done
tmp=$(mktemp)
/usr/bin/time -o "$tmp" -f "%e %U %S %M" "$@"
rc=$?
printf '%s %s\n' "$(tail -n 1 "$tmp")" "$out" >> "$log"
rm -f "$tmp"
exit $rc
