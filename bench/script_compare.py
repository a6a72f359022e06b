#!/usr/bin/env python3
# Times four scripts in velk, GNU bc and PARI/GP, each work repeated in the script
# so that the fastest of the three needs at least 0.2 s:
#   loop    10^6 iterations of small-integer arithmetic, s = (s + 3i) mod 1000
#   fib     recursive fib(24)
#   fact    2000! by a product loop, then its decimal digits counted by a loop
#           of divisions by 10
#   ratsum  the sum of i/7 for i = 1 to 10^5 (bc at scale 20: recorded, no target)
# Each time is the best of several runs of the whole program, less the best time
# of the same program on an empty script (its start-up). Prints the times and the
# ratios bc/velk and velk/GP (targets: bc/velk above 1 on the first three, velk/GP
# at most 3 on all four).
#
#   cmake --build build --target bench
#   python3 bench/script_compare.py build/bench/velk_runscript
#
# The runner (bench/runscript) runs a velk script file command by command as the
# compiler's script fixture does; "RUNNER -f NAME PARAM BODY SCRIPT" first defines
# the one-parameter function NAME from the statements in the file BODY (until the
# command reader lands, scripts cannot define functions themselves).
import os
import subprocess
import sys
import tempfile

from benchtimes import best

RUNS = 5

CASES = {
    'loop': {
        'reps': 3,
        'velk': 'for (k = 0; k < {R}; k++) {{ s = 0; for (i = 0; i < 1000000; i++) '
                's = (s + i * 3) % 1000; }} print s\n',
        'bc': 'for (k = 0; k < {R}; k++) {{ s = 0; for (i = 0; i < 1000000; i++) '
              's = (s + i * 3) % 1000 }}\ns\nquit\n',
        'gp': 'for(k=1,{R}, s=0; for(i=0,999999, s=(s+i*3)%1000)); print(s); quit\n',
    },
    'fib': {
        'reps': 10,
        'velk': 'for (k = 0; k < {R}; k++) x = fibo(24); print x\n',
        'velkdef': ('fibo', 'n', 'if (n < 2) return n; return fibo(n - 1) + fibo(n - 2);\n'),
        'bc': 'define f(n) {{ if (n < 2) return (n); return (f(n - 1) + f(n - 2)); }}\n'
              'for (k = 0; k < {R}; k++) x = f(24)\nx\nquit\n',
        'gp': 'fibo(n) = if(n < 2, n, fibo(n - 1) + fibo(n - 2));\n'
              'for(k=1,{R}, x=fibo(24)); print(x); quit\n',
    },
    'fact': {
        'reps': 30,
        'velk': 'for (k = 0; k < {R}; k++) {{ f = 1; for (i = 1; i <= 2000; i++) f *= i; '
                'n = 0; while (f > 0) {{ f = f // 10; n++; }} }} print n\n',
        'bc': 'for (k = 0; k < {R}; k++) {{ f = 1; for (i = 1; i <= 2000; i++) f *= i; '
              'n = 0; while (f > 0) {{ f = f / 10; n = n + 1 }} }}\nn\nquit\n',
        'gp': 'for(k=1,{R}, f=1; for(i=1,2000, f*=i); n=0; while(f>0, f=f\\10; n++)); '
              'print(n); quit\n',
    },
    'ratsum': {
        'reps': 12,
        'velk': 'for (k = 0; k < {R}; k++) {{ s = 0; for (i = 1; i <= 100000; i++) '
                's += i / 7; }} print s\n',
        'bc': 'scale = 20\nfor (k = 0; k < {R}; k++) {{ s = 0; for (i = 1; i <= 100000; i++) '
              's += i / 7 }}\ns\nquit\n',
        'gp': 'for(k=1,{R}, s=0; for(i=1,100000, s+=i/7)); print(s); quit\n',
    },
}

EMPTY = {'velk': '\n', 'bc': 'quit\n', 'gp': 'quit\n'}


def best_run(cmd, runs=RUNS):
    # the output of the last run, for the caller to check
    out = []

    def run():
        out[:] = [subprocess.run(cmd, capture_output=True, text=True, check=True).stdout]
    return best(run, runs), (out[0] if out else '')


def command(tool, runner, path, defn=None):
    if tool == 'bc':
        return ['bc', '-q', path]
    if tool == 'gp':
        return ['gp', '-q', '-f', path]
    if defn is None:
        return [runner, path]
    return [runner, '-f', defn[0], defn[1], defn[2], path]


def main():
    runner = sys.argv[1]
    tmp = tempfile.mkdtemp()

    def write(name, text):
        path = os.path.join(tmp, name)
        with open(path, 'w') as f:
            f.write(text)
        return path

    startup = {tool: best_run(command(tool, runner, write('empty.' + tool, text)))[0]
               for tool, text in EMPTY.items()}
    print('start-up: ' + ', '.join('%s %.1f ms' % (t, s * 1e3) for t, s in startup.items()))
    print('%-7s %5s %10s %10s %10s %8s %8s  %s' % ('case', 'reps', 'velk ms', 'bc ms', 'PARI ms',
                                                    'bc/velk', 'velk/PARI', 'results'))
    for name, c in CASES.items():
        reps = c['reps']
        times, outs = {}, {}
        for tool in ('velk', 'bc', 'gp'):
            defn = None
            if tool == 'velk' and 'velkdef' in c:
                fname, param, body = c['velkdef']
                defn = (fname, param, write(name + '.body', body))
            path = write(name + '.' + tool, c[tool].format(R=reps))
            t, out = best_run(command(tool, runner, path, defn))
            times[tool] = max(t - startup[tool], 1e-6)
            outs[tool] = ' '.join(out.split())[-24:]
        v, b, g = times['velk'], times['bc'], times['gp']
        print('%-7s %5d %10.1f %10.1f %10.1f %8.2f %8.2f  %s' % (
            name, reps, v * 1e3, b * 1e3, g * 1e3, b / v, v / g,
            ' | '.join(outs[t] for t in ('velk', 'bc', 'gp'))))


main()
