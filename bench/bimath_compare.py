#!/usr/bin/env python3
# The transcendental and numeric builtins beside other programs, in one run:
#   sin(i/7) for i = 1..10^4 to 1e-20 against mpmath at mp.dps = 20 (pure-Python
#   backend) and PARI/GP at \p 20;
#   exp(1/7) and pi to 1e-10000 through the builtins against the direct calls;
#   sum and avg over the list of i/(i+1), i = 1..10^5, against Python's sum of
#   Fractions (and the division by the count);
#   min and max over 10^5 random 64-bit integers against Python's min and max.
# Each ratio is velk's time over the other's (below 1: velk is faster).
#
#   cmake --build build --target bench
#   python3 bench/bimath_compare.py build/bench/velk_bench
import os
import random
import subprocess
import sys
from fractions import Fraction

from benchtimes import best, velk_times

os.environ['MPMATH_NOGMPY'] = '1'
import mpmath  # noqa: E402
from mpmath import mp, mpf  # noqa: E402


def mpmath_sin():
    mp.dps = 20

    def run():
        for i in range(1, 10001):
            mp.sin(mpf(i) / 7)
    return best(run, 3)


def gp_sin():
    script = '\\p 20\nt=getabstime();for(r=1,5,for(i=1,10000,x=sin(i/7)));print(getabstime()-t);\n'
    r = subprocess.run(['gp', '-q', '-f'], input=script, capture_output=True, text=True, timeout=600)
    return float(r.stdout.split()[-1]) / 1000 / 5


def python_folds():
    xs = [Fraction(i, i + 1) for i in range(1, 100001)]
    rng = random.Random(23)
    ys = [rng.randrange(-2 ** 63, 2 ** 63) for _ in range(100000)]
    return {
        'sum': best(lambda: sum(xs, Fraction(0)), 2),
        'avg': best(lambda: sum(xs, Fraction(0)) / len(xs), 2),
        'min': best(lambda: min(ys), 20),
        'max': best(lambda: max(ys), 20),
    }


def main():
    # the best of six runs, interleaved at random so that warming up and the
    # machine's load fall on every case alike
    v = velk_times(sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_bench',
                   'BM_Sin|BM_BigTrans|BM_SumFractions|BM_Extremes', 6, check=False,
                   extra=('--benchmark_min_time=0.2', '--benchmark_enable_random_interleaving=true'))
    rows = []
    m = mpmath_sin()
    rows.append(('sin(i/7) x 10^4, 1e-20', v['BM_SinBuiltin'], 'mpmath dps 20', m))
    try:
        rows.append(('sin(i/7) x 10^4, 1e-20', v['BM_SinBuiltin'], 'PARI/GP \\p 20', gp_sin()))
    except (OSError, subprocess.SubprocessError, ValueError, IndexError):
        pass
    rows.append(('sin(i/7) x 10^4, 1e-20', v['BM_SinBuiltin'], 'qsin directly', v['BM_SinDirect']))
    rows.append(('exp(1/7, 1e-10000)', v['BM_BigTrans/fn:1/way:1'], 'qexp directly',
                 v['BM_BigTrans/fn:1/way:0']))
    rows.append(('pi(1e-10000)', v['BM_BigTrans/fn:0/way:1'], 'qpi directly', v['BM_BigTrans/fn:0/way:0']))
    p = python_folds()
    rows.append(('sum of 10^5 i/(i+1)', v['BM_SumFractions/avg:0'], 'Python sum of Fractions', p['sum']))
    rows.append(('avg of 10^5 i/(i+1)', v['BM_SumFractions/avg:1'], 'Python sum / len', p['avg']))
    rows.append(('min of 10^5 64-bit ints', v['BM_Extremes/max:0'], 'Python min', p['min']))
    rows.append(('max of 10^5 64-bit ints', v['BM_Extremes/max:1'], 'Python max', p['max']))
    print('mpmath %s (%s backend)' % (mpmath.__version__, mpmath.libmp.BACKEND))
    print('%-26s %12s  %-24s %12s %8s' % ('case', 'velk ms', 'against', 'other ms', 'ratio'))
    for case, vt, other, ot in rows:
        print('%-26s %12.3f  %-24s %12.3f %8.2f' % (case, vt * 1e3, other, ot * 1e3, vt / ot))


main()
