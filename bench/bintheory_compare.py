#!/usr/bin/env python3
# Times fact(10^5), comb(10^6, 5*10^5) and fib(10^6) through velk's builtins, the
# same library calls made directly, and PARI/GP's factorial, binomial and
# fibonacci; and randperm of a list of 10^6 integers against Python's
# random.shuffle of a list of as many. Prints each time with the ratios
# builtin/direct, builtin/gp and velk/python.
#
#   cmake --build build --target bench
#   python3 bench/bintheory_compare.py build/bench/velk_bench
#
# Every time is the best of several runs, since the machine may be shared.
import random
import subprocess
import sys

from benchtimes import best, velk_times


def gp_times():
    # the best of 5 rounds of m calls each, in ms per call; factorial() would be an
    # approximation, so the exact n! is asked for
    script = 'best(f,m)=my(b=10^9);for(k=1,5,my(t=getabstime());for(i=1,m,f());b=min(b,(getabstime()-t)/m));b;\n'
    script += 'print(1.*best(()->(10^5)!,10));print(1.*best(()->binomial(10^6,5*10^5),10));'
    script += 'print(1.*best(()->fibonacci(10^6),20));\n'
    r = subprocess.run(['gp', '-q', '-f', '-s', '200000000'], input=script, capture_output=True,
                       text=True, timeout=600)
    return [float(v) / 1000 for v in r.stdout.split()]


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_bench'
    velk = velk_times(binary, 'BM_(Builtin|Direct)(Fact|Comb|Fib|Randperm)', 5)
    try:
        gp = gp_times()
    except (OSError, subprocess.SubprocessError, ValueError):
        gp = [None] * 3
    print('%-22s %10s %10s %10s %8s %8s' % ('case', 'builtin ms', 'direct ms', 'gp ms', 'bi/dir', 'bi/gp'))
    for (name, label), g in zip((('Fact', 'fact(10^5)'), ('Comb', 'comb(10^6, 5*10^5)'), ('Fib', 'fib(10^6)')), gp):
        b, d = velk['BM_Builtin' + name], velk['BM_Direct' + name]
        print('%-22s %10.2f %10.2f %10s %8.3f %8s' % (label, b * 1e3, d * 1e3,
              '-' if g is None else '%.2f' % (g * 1e3), b / d, '-' if g is None else '%.2f' % (b / g)))
    items = [random.getrandbits(32) for _ in range(10**6)]
    py = best(lambda: random.shuffle(items), 5)
    v = velk['BM_BuiltinRandperm']
    print()
    print('%-22s %10s %10s %8s' % ('list of 10^6', 'velk ms', 'python ms', 'velk/py'))
    print('%-22s %10.1f %10.1f %8.2f' % ('randperm / shuffle', v * 1e3, py * 1e3, v / py))


main()
