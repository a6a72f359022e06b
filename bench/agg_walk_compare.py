#!/usr/bin/env python3
# Times forall and select over a list of 10^5 integers side by side with a Python
# list comprehension calling a def, and prints each ratio (target: at most 3):
#   forall(L, "f")  / [f(x) for x in L]        with f(x) = x
#   select(L, "odd") / [x for x in L if odd(x)] with odd(x) = x % 2
#
#   cmake --build build --target scripthost
#   python3 bench/agg_walk_compare.py build/tests/scripthost
#
# The script test host runs each script file. Each velk time is the best of
# several runs of the whole program, less the best time of the same program that
# only defines the function and builds the list, divided by the walks the script
# repeats.
import os
import subprocess
import sys
import tempfile

from benchtimes import best

N = 10**5
REPS = 20
RUNS = 7

BUILD = 'L = makelist({N}); for (i = 0; i < {N}; i++) L[i] = i;\n'.format(N=N)
CASES = [
    ('forall', 'define f(x) = x\n', 'for (k = 0; k < {R}; k++) forall(L, "f");\n'),
    ('select', 'define odd(x) = x % 2\n',
     'for (k = 0; k < {R}; k++) S = select(L, "odd");\nprint size(S)\n'),
]


def f(x):
    return x


def odd(x):
    return x % 2


def main():
    host = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build/tests/scripthost')
    tmp = tempfile.mkdtemp()
    os.environ.update({'HOME': tmp, 'VELKRC': '', 'VELKPATH': '.'})

    def write(name, text):
        with open(os.path.join(tmp, name), 'w') as fh:
            fh.write(text)
        return name

    def run(name, want):
        r = subprocess.run([host, name], cwd=tmp, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, check=True)
        # a definition may be announced
        got = [w for w in r.stdout.splitlines() if not w.endswith(' defined')]
        assert got == want, r.stdout + r.stderr

    L = list(range(N))
    python = {'forall': best(lambda: [f(x) for x in L], 15),
              'select': best(lambda: [x for x in L if odd(x)], 15)}
    print('python %s, list of %d integers, %d walks a run' % (sys.version.split()[0], N, REPS))
    print('%-8s %10s %10s %8s' % ('case', 'velk ms', 'python ms', 'ratio'))
    for name, define, script in CASES:
        base = write(name + '_base.vlk', define + BUILD)
        full = write(name + '.vlk', define + BUILD + script.format(R=REPS))
        want = [str(N // 2)] if name == 'select' else []
        t0 = best(lambda: run(base, []), RUNS)
        t1 = best(lambda: run(full, want), RUNS)
        velk = max(t1 - t0, 1e-9) / REPS
        print('%-8s %10.2f %10.2f %8.2f' % (name, velk * 1e3, python[name] * 1e3,
                                            velk / python[name]))


main()
