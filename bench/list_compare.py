#!/usr/bin/env python3
# Times, on the same operands, python3's random.shuffle and sorted() of 10^6 random
# 32-bit integers against velk's listrandperm, listsort and matsort, and PARI/GP's
# product of two 100x100 matrices of 32-bit integers and matdet of 40x40 matrices
# (16-bit integers; 16-bit numerators over 16-bit denominators) against velk's.
# Prints each time and the ratio velk/other (below 1: velk is faster).
#
#   cmake --build build --target bench
#   python3 bench/list_compare.py build/bench/velk_bench
#
# The operands are written to a temporary directory that velk_bench reads through
# $VELK_LIST_OPERANDS and gp reads with read(). Every time is the best of several
# runs, since the machine may be shared.
import os
import random
import subprocess
import sys
import tempfile

from benchtimes import best, velk_times

N = 10**6


def gp_matrix(name, path, rows, cols):
    return '%s=matrix(%d,%d,i,j,0);v=read("%s");for(i=1,%d,for(j=1,%d,%s[i,j]=v[(i-1)*%d+j]));\n' % (
        name, rows, cols, path, rows, cols, name, cols)


def gp_times(d):
    script = gp_matrix('A', d + '/mul_a.gp', 100, 100) + gp_matrix('B', d + '/mul_b.gp', 100, 100)
    script += gp_matrix('M', d + '/det_int.gp', 40, 40) + gp_matrix('R', d + '/det_rat.gp', 40, 40)
    # the best of n rounds of m calls each, in ms per call
    script += 'best(f,n,m)=my(b=10^9);for(k=1,n,my(t=getabstime());for(i=1,m,f());b=min(b,(getabstime()-t)/m));b;\n'
    script += 'print(1.*best(()->A*B,5,10));print(1.*best(()->matdet(M),5,20));print(1.*best(()->matdet(R),3,1));\n'
    r = subprocess.run(['gp', '-q', '-f', '-s', '200000000'], input=script, capture_output=True,
                       text=True, timeout=600)
    v = [float(x) / 1000 for x in r.stdout.split()]
    return {'mul': v[0], 'det_int': v[1], 'det_rat': v[2]}


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_bench'
    rnd = random.Random(16)
    ints = [rnd.randint(-2**31, 2**31 - 1) for _ in range(N)]
    mats = {
        'mul_a': [str(rnd.randint(-2**31, 2**31 - 1)) for _ in range(10000)],
        'mul_b': [str(rnd.randint(-2**31, 2**31 - 1)) for _ in range(10000)],
        'det_int': [str(rnd.randint(-2**15, 2**15 - 1)) for _ in range(1600)],
        'det_rat': ['%d/%d' % (rnd.randint(-2**15, 2**15 - 1), rnd.randint(1, 2**16 - 1)) for _ in range(1600)],
    }
    with tempfile.TemporaryDirectory() as d:
        with open(d + '/ints.txt', 'w') as f:
            f.write('\n'.join(map(str, ints)))
        for name, vals in mats.items():
            with open('%s/%s.txt' % (d, name), 'w') as f:
                f.write('\n'.join(vals))
            with open('%s/%s.gp' % (d, name), 'w') as f:
                f.write('[' + ','.join(vals) + ']\n')
        velk = velk_times(binary, 'BM_(ListRandperm|ListSort|MatSort|MatMul|MatDet)', 3,
                          env=dict(os.environ, VELK_LIST_OPERANDS=d))
        try:
            gp = gp_times(d)
        except (OSError, subprocess.SubprocessError, ValueError, IndexError):
            gp = {}
    shuffled = ints[:]
    py = {'shuffle': best(lambda: random.shuffle(shuffled), 3), 'sorted': best(lambda: sorted(ints), 3)}
    print('python %s' % sys.version.split()[0])
    print('%-26s %10s %10s %8s' % ('case', 'velk ms', 'other ms', 'velk/oth'))
    rows = [('listrandperm / shuffle', 'BM_ListRandperm/1000000', py['shuffle']),
            ('listsort / sorted', 'BM_ListSort/1000000', py['sorted']),
            ('matsort / sorted', 'BM_MatSort/1000000', py['sorted']),
            ('100x100 product / gp', 'BM_MatMul/100', gp.get('mul')),
            ('40x40 int det / gp', 'BM_MatDet/0', gp.get('det_int')),
            ('40x40 rat det / gp', 'BM_MatDet/1', gp.get('det_rat'))]
    for label, key, other in rows:
        v = velk[key]
        print('%-26s %10.2f %10s %8s' % (label, v * 1e3, '%.2f' % (other * 1e3) if other else '-',
                                         '%.2f' % (v / other) if other else '-'))


main()
