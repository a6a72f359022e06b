#!/usr/bin/env bash
# Configure, build and run every test. BUILD_DIR, VELK_SANITIZE and JOBS may be set.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVELK_SANITIZE="${VELK_SANITIZE:-OFF}"
cmake --build "$dir" -j"$jobs"
ctest --test-dir "$dir" -j"$jobs" --output-on-failure
