#!/usr/bin/env python3
"""Runs generated scripts (gen_scripts.py) through the script host of a sanitizer
build, as the script cases run, and reports every script that ends in a
sanitizer report, a signal or a hang; those are kept with their output.

    run_gen.py [--host PATH] [--seed S] [--count N] [--jobs J] [--timeout T]
               [--keep DIR] [--leaks] [--avoid opassign,scan,slow]

The host defaults to build-asan/tests/scripthost (configure with
-DVELK_TESTS=ON -DVELK_SANITIZE=ON). Leaks are not checked unless --leaks: a
fatal error leaves what the frames it unwound had allocated. Exit status 1 when
anything was found.
"""
import argparse
import concurrent.futures
import os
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


def runone(host, folder, name, timeout, leaks):
    home = tempfile.mkdtemp(prefix="velk-gen-home-")
    fixtures = os.path.join(root, "tests", "scripthost", "fixtures")
    env = {
        "PATH": "/usr/bin:/bin", "VELKPATH": ".", "VELKRC": "", "HOME": home,
        "SHELL": "/bin/sh", "PAGER": "sh " + fixtures + "/pager",
        "VELKHELP": fixtures + "/help", "VELKCUSTOMHELP": fixtures + "/custhelp",
        "ASAN_OPTIONS": "detect_leaks=%d:exitcode=99" % (1 if leaks else 0),
        "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
    }
    try:
        p = subprocess.run([host, name], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        err = p.stderr.decode("latin-1")
        if p.returncode < 0:
            return "signal %d" % -p.returncode, err
        for s in SIGNS:
            if s in err:
                return s, err
        if p.returncode == 99:
            return "sanitizer exit", err
        return None, None
    except subprocess.TimeoutExpired as e:
        return "hang", (e.stderr or b"").decode("latin-1")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--host", default=os.path.join(root, "build-asan", "tests", "scripthost"))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--keep", default="gen-findings")
    ap.add_argument("--leaks", action="store_true")
    ap.add_argument("--avoid", default="", help="shapes of known classes to leave out "
                    "(gen_scripts.Gen), separated by commas")
    a = ap.parse_args()
    host = os.path.abspath(a.host)
    if not os.access(host, os.X_OK):
        sys.exit("no script host at %s" % host)
    folder = tempfile.mkdtemp(prefix="velk-gen-")
    try:
        gen_scripts.write(a.seed, a.count, folder, [x for x in a.avoid.split(",") if x])
        names = sorted(os.listdir(folder), key=lambda n: int(n.split("-")[2].split(".")[0]))
        found = 0
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            runs = {pool.submit(runone, host, folder, n, a.timeout, a.leaks): n for n in names}
            for f in concurrent.futures.as_completed(runs):
                what, err = f.result()
                if what is None:
                    continue
                found += 1
                n = runs[f]
                os.makedirs(a.keep, exist_ok=True)
                shutil.copy(os.path.join(folder, n), a.keep)
                with open(os.path.join(a.keep, n + ".log"), "w") as log:
                    log.write(err)
                first = next((l for l in err.splitlines() if any(s in l for s in SIGNS)), "")
                print("%s: %s %s" % (n, what, first.strip()[:160]), flush=True)
        print("%d scripts, %d found (seed %d)" % (len(names), found, a.seed))
        return 1 if found else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
