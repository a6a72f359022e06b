#!/usr/bin/env python3
"""Runs generated scripts (gen_scripts.py) through the script host of a sanitizer
build, as the script cases run, and reports every script that ends in a
sanitizer report, a signal or a hang, or prints that one of its own checks
failed (a line that starts with gen_scripts.SELFCHECK: a wrong value shows no
other way); those are kept with their output. A script's memory section
(gen_scripts.memscript) runs through the optimized build's host as well,
measured after each of some counts: a size that grows with the count is
reported as "memory grows".

    run_gen.py [--host PATH] [--memhost PATH] [--seed S] [--count N] [--jobs J]
               [--timeout T] [--keep DIR] [--no-leaks]
               [--avoid opassign,scan,slow,alias,churn,unwind,store,removed,octetptr]

The host defaults to build-asan/tests/scripthost (configure with
-DVELK_TESTS=ON -DVELK_SANITIZE=ON), the memory host to build/tests/scripthost:
under the sanitizer, even without its quarantine, a section runs four times
slower and some grow where the program does not. Leaks are checked too (what a
fatal error unwinds is released by the restart) unless --no-leaks. Exit status 1
when anything was found.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, here)
import gen_scripts  # noqa: E402

SIGNS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer",
         "AddressSanitizer:DEADLYSIGNAL", "ERROR: UndefinedBehaviorSanitizer")
# When the memory section's size (kB) grows with the count: by MEMSTEP or more
# in each stretch of runs between two measures (10,000 runs), or by more than
# MEMTOTAL in all (an array that doubles grows in some stretches only). A clean
# section's heap keeps its size in some stretch, and grows by steps now and then,
# by 1.4 MB in all at most; the smallest leaks seen make 260 kB in each stretch.
MEMSTEP = 128
MEMTOTAL = 4096


def environment(home, leaks):
    fixtures = os.path.join(root, "tests", "scripthost", "fixtures")
    return {
        "PATH": "/usr/bin:/bin", "VELKPATH": ".", "VELKRC": "", "HOME": home,
        "SHELL": "/bin/sh", "PAGER": "sh " + fixtures + "/pager",
        "VELKHELP": fixtures + "/help", "VELKCUSTOMHELP": fixtures + "/custhelp",
        "ASAN_OPTIONS": "detect_leaks=%d:exitcode=99" % (1 if leaks else 0),
        "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
    }


def sanitized(host, folder, name, home, timeout, leaks):
    """What the sanitizer build's run of the script found and its report, and
    what the script's own checks found (the lines it printed for them)."""
    try:
        p = subprocess.run([host, name], cwd=folder, env=environment(home, leaks),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired as e:
        return [("hang", (e.stderr or b"").decode("latin-1"))]
    err = p.stderr.decode("latin-1")
    checks = [l for l in p.stdout.decode("latin-1").splitlines()
              if l.startswith(gen_scripts.SELFCHECK)]
    found = [(checks[0], "\n".join(checks) + "\n")] if checks else []
    if p.returncode < 0:
        return [("signal %d" % -p.returncode, err)] + found
    for s in SIGNS:
        if s in err:
            return [(s, err)] + found
    if p.returncode == 99:
        return [("sanitizer exit", err)] + found
    return found


def measured(memhost, folder, name, home, timeout):
    """The memory check of the script's memory section, if it has one: a finding
    when its size grew with the count. A run that ends early (a signal, a hang)
    measures nothing; the sanitizer's run reports that."""
    with open(os.path.join(folder, name)) as f:
        text = f.read()
    counts = gen_scripts.MEMCOUNTS
    script = gen_scripts.memscript(text, counts)
    if script is None:
        return None, None
    path = os.path.join(home, "memory.vlk")
    with open(path, "w") as f:
        f.write(script)
    try:
        p = subprocess.run([memhost, path], cwd=folder, env=environment(home, False),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, None
    sizes = [int(k) for k in re.findall(rb"^VmRSS:\s*(\d+) kB", p.stdout, re.M)]
    if len(sizes) != len(counts):
        return None, None
    steps = [b - a for a, b in zip(sizes, sizes[1:])]
    if min(steps) < MEMSTEP and sum(steps) <= MEMTOTAL:
        return None, None
    mark = next(l for l in text.splitlines() if l.startswith(gen_scripts.MEMMARK))
    what = "memory grows: %s: %s kB after %s runs" % (
        mark[len(gen_scripts.MEMMARK):], ", ".join(map(str, sizes)),
        ", ".join(map(str, counts)))
    return what, what + "\n"


def runone(host, memhost, folder, name, timeout, leaks):
    home = tempfile.mkdtemp(prefix="velk-gen-home-")
    try:
        found = sanitized(host, folder, name, home, timeout, leaks)
        if memhost is not None:
            found.append(measured(memhost, folder, name, home, timeout))
        return [f for f in found if f[0] is not None]
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--host", default=os.path.join(root, "build-asan", "tests", "scripthost"))
    ap.add_argument("--memhost", default=os.path.join(root, "build", "tests", "scripthost"))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--keep", default="gen-findings")
    ap.add_argument("--no-leaks", dest="leaks", action="store_false")
    ap.add_argument("--avoid", default="", help="shapes of known classes to leave out "
                    "(gen_scripts.Gen), separated by commas")
    a = ap.parse_args()
    avoid = [x for x in a.avoid.split(",") if x]
    host = os.path.abspath(a.host)
    if not os.access(host, os.X_OK):
        sys.exit("no script host at %s" % host)
    memhost = None
    if not set(gen_scripts.MEMKINDS) <= set(avoid):
        memhost = os.path.abspath(a.memhost)
        if not os.access(memhost, os.X_OK):
            sys.exit("no script host at %s for the memory check (--memhost, or "
                     "--avoid %s)" % (memhost, ",".join(gen_scripts.MEMKINDS)))
    folder = tempfile.mkdtemp(prefix="velk-gen-")
    try:
        gen_scripts.write(a.seed, a.count, folder, avoid)
        names = sorted(os.listdir(folder), key=lambda n: int(n.split("-")[2].split(".")[0]))
        found = 0
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            runs = {pool.submit(runone, host, memhost, folder, n, a.timeout, a.leaks): n
                    for n in names}
            for f in concurrent.futures.as_completed(runs):
                n = runs[f]
                for what, err in f.result():
                    found += 1
                    os.makedirs(a.keep, exist_ok=True)
                    shutil.copy(os.path.join(folder, n), a.keep)
                    # A script can have two findings; the memory check's log is
                    # the second, and says how to run what it measured.
                    log = n + ".log"
                    if what.startswith(gen_scripts.SELFCHECK):
                        log = n + ".check.log"
                    elif what.startswith("memory"):
                        log = n + ".memory.log"
                        err += "%s --memory %s > memory.vlk; %s memory.vlk\n" % (
                            os.path.join(here, "gen_scripts.py"),
                            os.path.abspath(os.path.join(a.keep, n)), memhost)
                    with open(os.path.join(a.keep, log), "w") as out:
                        out.write(err)
                    first = next((l for l in err.splitlines()
                                  if any(s in l for s in SIGNS)), "")
                    print("%s: %s %s" % (n, what, first.strip()[:160]), flush=True)
        print("%d scripts, %d found (seed %d)" % (len(names), found, a.seed))
        return 1 if found else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
