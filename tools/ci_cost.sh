#!/usr/bin/env bash
# Measures what CI costs: clones the committed tree afresh, runs .ci/run (or, with
# -t, ./scripts/test.sh) pinned to the given cores, and prints the wall time of each
# stage, the costliest compiles (CPU seconds, peak memory) and the slowest tests.
#   tools/ci_cost.sh [-t] [-c CORES] [-k] [REV]     CORES defaults to 0,1; -k keeps the clone
set -euo pipefail
cores=0,1 mode=ci keep=0
while getopts "tc:k" o; do
  case $o in t) mode=test ;; c) cores=$OPTARG ;; k) keep=1 ;; *) exit 2 ;; esac
done
shift $((OPTIND - 1))
rev=${1:-HEAD}
here=$(cd "$(dirname "$0")" && pwd)
src=$(git -C "$here/.." rev-parse --show-toplevel)
work=$(mktemp -d /tmp/velk-ci-cost.XXXXXX)
git clone -q "$src" "$work/tree"
git -C "$work/tree" checkout -q "$rev"
log=$work/compiles.log
: > "$log"
cmd=./.ci/run
[ $mode = test ] && cmd=./scripts/test.sh
start=$(date +%s.%N)
set +e
(cd "$work/tree" &&
  VELK_COMPILE_LOG=$log CMAKE_CXX_COMPILER_LAUNCHER=$here/timecc.sh \
  CMAKE_C_COMPILER_LAUNCHER=$here/timecc.sh \
  taskset -c "$cores" $cmd 2>&1) |
  while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done > "$work/run.log"
rc=${PIPESTATUS[0]}
set -e
end=$(date +%s.%N)

python3 - "$work" "$start" "$end" "$rc" "$cores" "$mode" <<'PY'
import sys, os, glob, collections
work, start, end, rc, cores, mode = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6]
# Stages: "=== name" lines of .ci/run; within a build stage, ctest's "Test project"
# line splits building from testing.
marks = [("setup", start)]
for line in open(os.path.join(work, "run.log"), errors="replace"):
    t, _, text = line.partition(" ")
    t = float(t)
    if text.startswith("=== "):
        marks.append((text[4:].strip(), t))
    elif text.startswith("Test project"):
        marks.append((marks[-1][0].split(":")[0] + ": tests", t))
marks.append(("end", end))
print(f"{mode} on cores {cores}: {end - start:.0f} s ({(end - start) / 60:.1f} min), status {rc}")
print(f"{'stage':40} {'wall s':>8}")
for (name, t0), (_, t1) in zip(marks, marks[1:]):
    print(f"{name:40} {t1 - t0:8.0f}")
rows = []
for line in open(os.path.join(work, "compiles.log")):
    f = line.split()
    if len(f) >= 5:
        rows.append((float(f[1]) + float(f[2]), int(f[3]) / 1024, float(f[0]), f[4]))
by_dir = collections.defaultdict(float)
for cpu, mb, wall, obj in rows:
    by_dir[obj.split("/")[0] if "/" in obj else obj] += cpu
print(f"\n{len(rows)} compiles, {sum(r[0] for r in rows):.0f} CPU s in all, peak {max((r[1] for r in rows), default=0):.0f} MB")
print(f"{'cpu s':>7} {'peak MB':>8}  object (costliest 25)")
for cpu, mb, wall, obj in sorted(rows, reverse=True)[:25]:
    print(f"{cpu:7.1f} {mb:8.0f}  {obj}")
for cost in glob.glob(os.path.join(work, "tree", "build*", "Testing", "Temporary", "CTestCostData.txt")):
    tests = []
    for line in open(cost):
        f = line.split()
        if len(f) == 3 and f[1].isdigit():
            tests.append((float(f[2]), f[0]))
    build = cost.split(os.sep)[-4]
    print(f"\n{build}: {len(tests)} tests, {sum(t for t, _ in tests):.0f} s summed; slowest 10:")
    for t, name in sorted(tests, reverse=True)[:10]:
        print(f"{t:8.1f}  {name}")
PY
if [ $keep = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
