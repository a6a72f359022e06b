#!/usr/bin/env python3
# Side-by-side timings of the environment and hashing builtins:
#  - sha1 of a 64 MiB block through the builtin (BM_Sha1Builtin) against the hash
#    state fed directly (BM_Sha1Block, target: within 1.1x), with hashlib.sha1 of
#    the same octets and the sha1sum command on a file of them for the record;
#  - eval of one string of 10^5 statements x = x + 1; against Python's exec of the
#    same text (target: within 3x). Both sides time only the evaluation, in
#    processor time, best of several runs.
#
#   cmake --build build --target bench scripthost
#   python3 bench/env_compare.py build/bench/velk_bench build/tests/scripthost
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import time

RUNS = 7
MIB = 1 << 20

EVAL_SCRIPT = '''u = "x = x + 1;"; s = ""; n = 100000;
while (n > 0) { if (n % 2) s = s + u; u = u + u; n = n // 2; }
x = 0; t = runtime(); r = eval(s); t = runtime() - t; print x; print t;
'''


def block(n):
    # the octets of the benchmarks' block: i * 131 + 7 at position i
    pattern = bytes((i * 131 + 7) & 0xff for i in range(256))
    return pattern * (n // 256)


def bench_ms(velk_bench):
    out = subprocess.run([velk_bench, '--benchmark_filter=BM_Sha1(Block/64/1|Builtin/64)$',
                          '--benchmark_repetitions=%d' % RUNS, '--benchmark_format=json'],
                         check=True, stdout=subprocess.PIPE).stdout
    best = {}
    for b in json.loads(out)['benchmarks']:
        if b.get('run_type') == 'iteration':
            name = b['run_name']
            best[name] = min(best.get(name, float('inf')), b['real_time'])
    return best['BM_Sha1Block/64/1'], best['BM_Sha1Builtin/64']


def best_of(fn):
    return min(fn() for _ in range(RUNS))


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: env_compare.py VELK_BENCH SCRIPTHOST')
    velk_bench, host = (os.path.abspath(a) for a in sys.argv[1:])
    data = block(64 * MIB)

    def hashlib_ms():
        t = time.perf_counter()
        hashlib.sha1(data).digest()
        return (time.perf_counter() - t) * 1000

    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, 'block')
        with open(path, 'wb') as f:
            f.write(data)

        def sha1sum_ms():
            t = time.perf_counter()
            subprocess.run(['sha1sum', path], check=True, stdout=subprocess.DEVNULL)
            return (time.perf_counter() - t) * 1000

        script = os.path.join(d, 'eval.vlk')
        with open(script, 'w') as f:
            f.write(EVAL_SCRIPT)

        def eval_s():
            r = subprocess.run([host, script], cwd=d, check=True, stdout=subprocess.PIPE)
            x, t = r.stdout.decode().split()
            assert x == '100000', x
            return float(t)

        block_ms, builtin_ms = bench_ms(velk_bench)
        lib_ms, sum_ms = best_of(hashlib_ms), best_of(sha1sum_ms)
        ev = best_of(eval_s)

    text = 'x = x + 1;' * 100000

    def exec_s():
        g = {'x': 0}
        t = time.process_time()
        exec(text, g)
        t = time.process_time() - t
        assert g['x'] == 100000
        return t

    ex = best_of(exec_s)
    print('sha1 of 64 MiB: builtin %.1f ms, hash state %.1f ms, hashlib %.1f ms, sha1sum %.1f ms'
          % (builtin_ms, block_ms, lib_ms, sum_ms))
    print('  builtin / hash state: %.3f (target <= 1.1)' % (builtin_ms / block_ms))
    print('  builtin / hashlib: %.3f; builtin / sha1sum: %.3f' % (builtin_ms / lib_ms, builtin_ms / sum_ms))
    print('eval of 10^5 statements: %.4f s; Python exec: %.4f s; ratio %.3f (target <= 3)'
          % (ev, ex, ev / ex))


main()
