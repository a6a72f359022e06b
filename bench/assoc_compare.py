#!/usr/bin/env python3
# Times python3's dict on 10^6 assignments d[k] = k and 10^6 lookups d[k] of
# scattered 32-bit integer keys (i * 2654435761 mod 2^32, made beforehand), and
# hashlib.sha1 of 64 MiB, against the same cases of velk_bench; prints each time
# and the ratio velk/python (below 1: velk is faster). Then the association walks
# by size, with the time per element (flat when linear, up to where the table no
# longer fits the caches; a walk from bucket 0 per position would grow it tenfold
# per step): a search and a walk through every position at 10^4 to 10^6; a build
# that looks at a position after every 1000 additions at 10^4 and 10^5, which
# costs a pass per growth, quadratic as the plain table's rehashes are.
#
#   cmake --build build --target bench
#   python3 bench/assoc_compare.py build/bench/velk_bench
#
# Every time is the best of several runs, since the machine may be shared.
import hashlib
import sys

from benchtimes import best, velk_times

N = 10**6


def dict_case(keys):
    d = {}
    for k in keys:
        d[k] = k
    found = 0
    for k in keys:
        if d[k] is not None:
            found += 1
    del d
    return found


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_bench'
    keys = [(i * 2654435761) & 0xffffffff for i in range(N)]
    block = bytes((i * 131 + 7) & 255 for i in range(256)) * (64 << 12)
    py = {'dict': best(lambda: dict_case(keys), 5), 'sha1': best(lambda: hashlib.sha1(block).digest(), 7)}
    velk = velk_times(binary, 'BM_(AssocIntKeys|Sha1Block)', 5)
    print('python %s' % sys.version.split()[0])
    print('%-34s %10s %10s %8s' % ('case', 'velk ms', 'python ms', 'velk/py'))
    rows = [('10^6 creating + 10^6 lookups', 'BM_AssocIntKeys/1000000', py['dict']),
            ('sha1 of 64 MiB', 'BM_Sha1Block/64/1', py['sha1']),
            ('sha1 of 64 MiB, portable path', 'BM_Sha1Block/64/0', py['sha1'])]
    for label, key, other in rows:
        v = velk[key]
        print('%-34s %10.2f %10.2f %8.2f' % (label, v * 1e3, other * 1e3, v / other))

    walks = velk_times(binary, 'BM_Assoc(Search|Positions|BuildObserved)', 3)
    print()
    print('%-16s %9s %12s %14s' % ('walk', 'n', 'ms', 'ns/element'))
    for name, sizes in (('Search', (10**4, 10**5, 10**6)), ('Positions', (10**4, 10**5, 10**6)),
                        ('BuildObserved', (10**4, 10**5))):
        for n in sizes:
            t = walks['BM_Assoc%s/%d' % (name, n)]
            print('%-16s %9d %12.3f %14.1f' % (name, n, t * 1e3, t / n * 1e9))

main()
