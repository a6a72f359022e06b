#!/usr/bin/env bash
# Replays the committed corpus and the script cases once through each fuzz target
# (no new fuzzing): any crash, sanitizer report, leak or timeout fails. The first
# argument is the build folder configured with -DVELK_FUZZ=ON.
set -euo pipefail
build="${1:-build-fuzz}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"   # libFuzzer may add inputs to its first folder: not ours
trap 'rm -rf "$scratch"' EXIT
for t in scanner compiler run; do
  mkdir -p "$scratch/$t"
  "$build/tests/fuzz/fuzz_$t" -runs=0 -close_fd_mask=1 -timeout=30 -rss_limit_mb=4096 \
    "$scratch/$t" "$root/tests/fuzz/corpus/$t" "$root/tests/scripts"
done
