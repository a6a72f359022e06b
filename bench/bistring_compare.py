#!/usr/bin/env python3
# Times the string builtins on 1 MB strings against the same operations on Python
# bytes: strcat of two (a + b), substr of 400,000 characters (slice), strpos of a
# needle at the end (find), strcmp of two equal strings in separate objects (<),
# strtoupper of a string another variable also holds (upper, which copies as
# velk's call does). Then 10^6 setbit calls on a 1 MB string held by one variable
# against the same calls on a one-character string. Prints each time and the
# ratios (velk/python; 1 MB/1 char).
#
#   cmake --build build --target bench
#   python3 bench/bistring_compare.py build/bench/velk_bench
#
# Every time is the best of several runs, since the machine may be shared.
import random
import sys

from benchtimes import best, velk_times

MB = 1 << 20


def letters(n, seed):
    rng = random.Random(seed)
    return bytes(rng.choice(b'abcdefghijklmnopqrstuvwxyz') for _ in range(n))


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_bench'
    a, b = letters(MB, 1), letters(MB, 2)
    a2 = bytes(bytearray(a))
    needle = a[-12:]
    py = {
        'BM_StrcatTwo': best(lambda: a + b, 50),
        'BM_Substr400k': best(lambda: a[300000:700000], 200),
        'BM_StrposAtEnd': best(lambda: a.find(needle) + 1, 50),
        'BM_StrcmpEqual': best(lambda: a < a2, 200),
        'BM_StrtoupperShared': best(lambda: a.upper(), 50),
    }
    velk = velk_times(binary, 'BM_(StrcatTwo|Substr400k|StrposAtEnd|StrcmpEqual|StrtoupperShared|SetbitCalls)', 5)
    print('python %s' % sys.version.split()[0])
    print('%-22s %10s %10s %8s' % ('1 MB strings', 'velk us', 'python us', 'velk/py'))
    for name, t in py.items():
        v = velk[name]
        print('%-22s %10.1f %10.1f %8.2f' % (name[3:], v * 1e6, t * 1e6, v / t))
    one, big = velk['BM_SetbitCalls/1'], velk['BM_SetbitCalls/%d' % MB]
    print()
    print('%-22s %10s %10s %8s' % ('10^6 setbit calls', '1 char ms', '1 MB ms', 'MB/char'))
    print('%-22s %10.1f %10.1f %8.2f' % ('setbit', one * 1e3, big * 1e3, big / one))


main()
