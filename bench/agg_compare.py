#!/usr/bin/env python3
# Times the aggregate and block builtins side by side with their references, in
# one run on the same operands, and prints each ratio:
#   - sort of 10^6 random integers through the builtin / the list layer's own sort
#     (BM_ListSort, which leaves out the copy the builtin makes);
#   - search of an association of 10^6 elements / of 10^5, and of 10^7 octets "a"
#     for 999 "a" then "b" / of 10^6 (ten times the size: linear is about 10);
#   - that string search of 10^6 octets / python3's str.find;
#   - copy of a 64 MB block / a bytearray slice assignment.
#
#   cmake --build build --target bench
#   python3 bench/agg_compare.py build/bench/velk_bench
#
# Every time is the best of several runs, since the machine may be shared.
import os
import random
import sys
import tempfile

from benchtimes import best, velk_times

N = 10**6


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_bench'
    rnd = random.Random(16)
    ints = [rnd.randint(-2**31, 2**31 - 1) for _ in range(N)]
    with tempfile.TemporaryDirectory() as d:
        with open(d + '/ints.txt', 'w') as f:
            f.write('\n'.join(map(str, ints)))
        env = dict(os.environ, VELK_LIST_OPERANDS=d)
        # The two sorts run in a process of their own, so that the heap the searches
        # and the 64 MB copy leave behind weighs on neither.
        velk = {}
        for pattern in ('BM_(ListSort|BuiltinSort)/', 'BM_Builtin(Search|Copy)'):
            velk.update(velk_times(binary, pattern, 10, env=env))
    hay, needle = 'a' * N, 'a' * 999 + 'b'
    src, dst = bytearray(range(256)) * (1 << 18), bytearray(64 << 20)

    def slice_assign():
        dst[0:len(src)] = src

    py = {'find': best(lambda: hay.find(needle), 20), 'slice': best(slice_assign, 10)}
    print('python %s' % sys.version.split()[0])
    print('%-44s %10s %10s %8s' % ('case', 'velk ms', 'other ms', 'ratio'))
    rows = [('sort builtin / listsort, 10^6 integers', 'BM_BuiltinSort/1000000',
             velk['BM_ListSort/1000000']),
            ('assoc search 10^6 / 10^5 elements', 'BM_BuiltinSearchAssoc/1000000',
             velk['BM_BuiltinSearchAssoc/100000']),
            ('string search 10^7 / 10^6 octets', 'BM_BuiltinSearchString/10000000',
             velk['BM_BuiltinSearchString/1000000']),
            ('string search 10^6 / str.find', 'BM_BuiltinSearchString/1000000', py['find']),
            ('copy 64 MB block / bytearray slice', 'BM_BuiltinCopyBlock/67108864', py['slice'])]
    for label, key, other in rows:
        v = velk[key]
        print('%-44s %10.3f %10.3f %8.2f' % (label, v * 1e3, other * 1e3, v / other))


main()
