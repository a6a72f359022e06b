#!/usr/bin/env bash
# The main job from a fresh clone: installs the build packages it lacks, builds
# the library and the programs (no tests, no benchmarks, so none of their
# libraries is needed) and runs randstream with the arguments given. The build
# talks on standard error, so standard output carries only randstream's output.
# BUILD_DIR (default build-run, relative to the source tree) and JOBS may be set.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${BUILD_DIR:-build-run}"
case "$dir" in /*) ;; *) dir="$root/$dir" ;; esac
jobs="${JOBS:-$(nproc)}"

"$root/scripts/need-packages.sh" cmake g++ make
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVELK_SANITIZE=OFF \
  -DVELK_TESTS=OFF -DVELK_BENCH=OFF >&2
cmake --build "$dir" -j"$jobs" >&2

prog="$dir/programs/randstream/randstream"
if [ ! -x "$prog" ]; then
  echo "run.sh: randstream is not built yet (this tree has no programs/randstream);" >&2
  echo "run.sh: the library and the other programs are built in $dir" >&2
  exit 1
fi
exec "$prog" "$@"
