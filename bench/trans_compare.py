#!/usr/bin/env python3
# Times pi, exp(1/7), ln(2 + 1/7), sin(1/3), atan(1/3), exp(1) and ln 2 at 1,000
# and 10,000 decimal digits in mpmath (its pure-Python backend) and PARI/GP, runs the same
# cases of velk_bench, and prints each time with the ratios mpmath/velk and
# PARI/velk (above 1: velk is faster). For exp(1) and ln 2 it also prints the time
# of velk's own algorithm run on GMP's integers (BM_TransGmp) and velk/that: what
# velk's arithmetic costs beyond the algorithm's.
#
#   cmake --build build --target bench
#   python3 bench/trans_compare.py build/bench/velk_bench
#
# mpmath keeps pi once computed; its cache is emptied before each pi timing, as
# velk's is bypassed with a fresh bound. PARI keeps pi and ln 2 too, so its rounds
# of those ask for a few more digits each time; mpmath's ln 2 goes through its
# cached constant and is timed as ln(2 + 2^-prec), which takes the same series.
import os
import subprocess
import sys

from benchtimes import best, velk_times

os.environ['MPMATH_NOGMPY'] = '1'
import mpmath  # noqa: E402
from mpmath import mp, mpf  # noqa: E402
import mpmath.libmp.libelefun as elefun  # noqa: E402

CASES = ['pi', 'exp(1/7)', 'ln(15/7)', 'sin(1/3)', 'atan(1/3)', 'exp(1)', 'ln(2)']
DIGITS = [1000, 10000]


def mpmath_times():
    out = {}
    for d in DIGITS:
        mp.dps = d
        reps = 20 if d == 1000 else 5

        def fresh(const, f):
            memo = const.__closure__[0].cell_contents  # the memoised function

            def run():
                memo.memo_prec = -1
                memo.memo_val = None
                return f()
            return run
        fns = [fresh(elefun.pi_fixed, lambda: +mp.pi), lambda: mp.exp(mpf(1) / 7),
               lambda: mp.log(mpf(15) / 7), lambda: mp.sin(mpf(1) / 3), lambda: mp.atan(mpf(1) / 3),
               fresh(elefun.e_fixed, lambda: mp.exp(1)), fresh(elefun.ln2_fixed, lambda: mp.log(2))]
        for name, f in zip(CASES, fns):
            out[(name, d)] = best(f, reps)
    return out


def gp_run(script):
    r = subprocess.run(['gp', '-q', '-f'], input=script, capture_output=True, text=True, timeout=600)
    return r.stdout.split()


def gp_times():
    out = {}
    for d in DIGITS:
        n = 200 if d == 1000 else 20
        exprs = ['exp(1/7)', 'log(15/7)', 'sin(1/3)', 'atan(1/3)']
        script = 'default(realprecision,%d);\n' % d
        for e in exprs:
            script += 't=getabstime();for(i=1,%d,x=%s);print(getabstime()-t);\n' % (n, e)
        vals = gp_run(script)
        for name, v in zip(CASES[1:5], vals):
            out[(name, d)] = float(v) / 1000 / n
        # PARI keeps the most precise pi and ln 2 it has made: each round asks for a
        # few more digits, so every round computes afresh; exp(1) is timed the same way
        m = 100 if d == 1000 else 20
        for name, e in (('pi', 'Pi'), ('exp(1)', 'exp(1)'), ('ln(2)', 'log(2)')):
            v = gp_run('t=getabstime();for(i=1,%d,default(realprecision,%d+10*i);x=%s);'
                       'print(getabstime()-t);\n' % (m, d, e))
            out[(name, d)] = float(v[0]) / 1000 / m
    return out


def main():
    # the best of five runs, as for mpmath
    binary = sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_bench'
    key = lambda b: (b['label'], int(b['name'].split('digits:')[1].split('/')[0]))  # noqa: E731
    velk = velk_times(binary, 'BM_Trans/', 5, key=key, extra=('--benchmark_min_time=0.2',), check=False)
    try:
        alg = velk_times(binary, 'BM_TransGmp', 5, key=key, extra=('--benchmark_min_time=0.2',), check=False)
    except ValueError:  # a velk_bench without those cases
        alg = {}
    mpm = mpmath_times()
    try:
        gp = gp_times()
    except (OSError, subprocess.SubprocessError):
        gp = {}
    print('mpmath %s (%s backend)' % (mpmath.__version__, mpmath.libmp.BACKEND))
    print('%-10s %6s %10s %10s %10s %8s %9s %10s %9s' % ('case', 'digits', 'velk ms', 'mpmath ms', 'PARI ms',
                                                       'mpm/velk', 'PARI/velk', 'on GMP ms', 'velk/GMP'))
    for d in DIGITS:
        for name in CASES:
            v, m, g, a = velk[(name, d)], mpm[(name, d)], gp.get((name, d)), alg.get((name, d))
            print('%-10s %6d %10.3f %10.3f %10s %8.2f %9s %10s %9s' % (
                name, d, v * 1e3, m * 1e3, '%.3f' % (g * 1e3) if g is not None else '-', m / v,
                '%.3f' % (g / v) if g is not None else '-', '%.3f' % (a * 1e3) if a is not None else '-',
                '%.2f' % (v / a) if a is not None else '-'))


main()
