#!/usr/bin/env bash
# Installs the build and test packages it lacks, then configures, builds and runs
# every test. BUILD_DIR, VELK_SANITIZE and JOBS may be set.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
./scripts/need-packages.sh cmake g++ make libgtest-dev libgmp-dev
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVELK_SANITIZE="${VELK_SANITIZE:-OFF}" -DVELK_TESTS=ON
cmake --build "$dir" -j"$jobs"
ctest --test-dir "$dir" -j"$jobs" --output-on-failure
