#!/usr/bin/env bash
# The README's host example against an installed velk, as a new host would build
# it: installs BUILD_DIR to a temporary prefix, builds examples/host through
# find_package(velk REQUIRED) and through the pkg-config one-liner, and runs both
# with the example's script, comparing their output with host.out and host.err.
# With --parent it also configures a parent project that adds the source tree with
# add_subdirectory and checks, without building, that its default build holds the
# library and the example alone and that no test or benchmark library was looked
# for; --parent-build then builds and runs that example too (minutes, by hand).
# Usage: tests/install/run.sh [--parent | --parent-build] BUILD_DIR   (JOBS may be set)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
parent=0
case "${1:-}" in
  --parent) parent=1; shift ;;
  --parent-build) parent=2; shift ;;
esac
build="$(cd "$1" && pwd)"
jobs="${JOBS:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
example="$root/examples/host"

# Runs a built host from the example's folder, where the script is found along
# the path ".", and compares what it wrote.
check() {
  local host=$1 status=0
  (cd "$example" && VELKPATH=. "$host" sample) \
    >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne 0 ] || ! cmp -s "$here/host.out" "$work/out" || ! cmp -s "$here/host.err" "$work/err"; then
    echo "install: $host ended with status $status; output, then errors, against the expected:" >&2
    diff -u "$here/host.out" "$work/out" >&2 || true
    diff -u "$here/host.err" "$work/err" >&2 || true
    exit 1
  fi
  echo "install: $host ran as expected"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S "$example" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" -j"$jobs" >/dev/null
check "$work/cmake/host"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
g++ "$example/host.cpp" $(pkg-config --cflags --libs velk) -o "$work/host-pc"
check "$work/host-pc"

if [ "$parent" -ge 1 ]; then
  cmake -S "$here/parent" -B "$work/parent" -G "Unix Makefiles" -DVELK_SOURCE="$root" >/dev/null
  # What the parent's default build would compile and link, by target (the dry
  # run cannot link what it has not built, so it keeps going past that).
  targets=$( (make -C "$work/parent" -n -k 2>/dev/null || true) |
    grep -oE '[A-Za-z0-9_]+\.dir/' | sort -u | paste -sd' ')
  if [ "$targets" != "host.dir/ velk.dir/" ] ||
     grep -E '^(GTest_DIR|benchmark_DIR|GMP_LIBRARY|GMP_INCLUDE_DIR):' "$work/parent/CMakeCache.txt"; then
    echo "install: in a parent project velk builds or looks for more than the library: $targets" >&2
    exit 1
  fi
  echo "install: a parent project builds the library and its own host alone"
  if [ "$parent" -eq 2 ]; then
    cmake --build "$work/parent" -j"$jobs" >/dev/null
    check "$work/parent/host"
  fi
fi
