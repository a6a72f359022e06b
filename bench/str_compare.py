#!/usr/bin/env python3
# Times the searches of 16 MiB of "a" for 1023 "a" and a "b" (absent, so the whole
# text is read) in python3's bytes.find and bytes.rfind, runs the same cases of
# velk_bench, and prints each time with the ratio velk/python (below 1: velk is
# faster). Then the string tables' times at 10,000 and 100,000 distinct entries and
# their ratio (about 10 when linear, 100 when quadratic).
#
#   cmake --build build --target bench
#   python3 bench/str_compare.py build/bench/velk_bench
#
# Every time is the best of several runs, since the machine may be shared.
import sys

from benchtimes import best, velk_times


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_bench'
    text = b'a' * (16 << 20)
    pat = b'a' * 1023 + b'b'
    py = {'find': best(lambda: text.find(pat), 10), 'rfind': best(lambda: text.rfind(pat), 10)}
    velk = velk_times(binary, 'BM_Search', 10)
    print('python %s' % sys.version.split()[0])
    print('%-6s %10s %10s %10s' % ('search', 'velk ms', 'python ms', 'velk/py'))
    for name, arg in (('find', 0), ('rfind', 1)):
        v = velk['BM_Search/%d' % arg]
        print('%-6s %10.2f %10.2f %10.2f' % (name, v * 1e3, py[name] * 1e3, v / py[name]))

    tables = velk_times(binary, 'BM_(StrListNames|StringConstants)', 5)
    # literals are never freed, so each size runs once per process, in three processes
    for n in (10000, 100000):
        for _ in range(3):
            for k, v in velk_times(binary, 'BM_Literals/%d/' % n, 1).items():
                tables[k] = min(tables.get(k, float('inf')), v)
    print()
    print('%-16s %10s %10s %8s' % ('table', '10k ms', '100k ms', 'ratio'))
    for name in ('StrListNames', 'Literals', 'StringConstants'):
        small = [v for k, v in tables.items() if k.startswith('BM_%s/10000' % name)][0]
        large = [v for k, v in tables.items() if k.startswith('BM_%s/100000' % name)][0]
        print('%-16s %10.2f %10.2f %8.1f' % (name, small * 1e3, large * 1e3, large / small))


main()
