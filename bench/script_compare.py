#!/usr/bin/env python3
# Times whole programs side by side in velk (through the script test host), GNU bc,
# PARI/GP and Python 3, process start included:
#   strings  a string built in a function, with locals, from 10^5 short pieces,
#            half with s = s + t and half with s += t, then 100 searches in it
#   ln2      ln 2 to 10,000 digits
#   exp1     exp(1) to 10,000 digits
#   sieve    the primes to 10^5 by a sieve of flags written in the language
#   loopfn   10^6 steps of x = (3x + 1) mod 1000003 in a function with locals
#   looptop  the same loop at top level with globals
#   matrix   determinant and inverse of a 30x30 matrix of small random rationals
#            (a fixed seed; the same matrix in every language; Python by
#            Gauss-Jordan elimination over fractions)
#   loop     3 x 10^6 iterations of small-integer arithmetic, s = (s + 3i) mod 1000
#   fib      recursive fib(24), 10 times
#   fact     2000! by a product loop, then its decimal digits counted by a loop of
#            divisions by 10, 30 times
#   ratsum   the sum of i/7 for i = 1 to 10^5, 12 times (bc works at scale 20, so
#            its sum is not compared)
# A language that cannot state a workload (strings in bc and GP, rationals in bc)
# shows "-". Each time is the best of several rounds, every program run once per
# round; a run over SLOW seconds is not repeated and one over the time limit shows
# as ">". Every program prints a check value; the last column says whether those
# that can be compared agree. Ratios are velk's time over each peer's, and over the
# fastest peer's.
#
#   cmake --build build --target scripthost
#   taskset -c 5 python3 bench/script_compare.py [--rounds N] [--base OTHERHOST] [HOST [CASE...]]
#
# With --base, a second build (the one before a change, say) runs beside the first
# as a column of its own; ratios are always those of HOST.
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

from benchtimes import best_rounds

ROUNDS = 5
SLOW = 10.0      # seconds: a run this long is not repeated
LIMIT = 120.0    # seconds: a run is stopped here
DIGITS = 10000
COMPARED_DIGITS = 9980   # printed digits compared: the last ones depend on rounding

PIECES = ['a', 'bc', 'def', 'ghij', 'klmno', 'pqrstu', 'vwxyzAB', 'CDEFGHIJ', 'KLMNOPQRS',
          'TUVWXYZ012']


def quoted(sep):
    return sep.join('"%s"' % p for p in PIECES)


def matrix30():
    rnd = random.Random(33)
    return [[Fraction(rnd.randint(-9, 9), rnd.randint(1, 9)) for _ in range(30)]
            for _ in range(30)]


def fracs(m, sep):
    return sep.join(str(x) for row in m for x in row)


M = matrix30()

PY_MATRIX = '''from fractions import Fraction as F
m = [[F(x) for x in row.split()] for row in """%s""".strip().split("\\n")]
n = len(m)
a = [row[:] for row in m]
d = F(1)
for k in range(n):
    p = next((r for r in range(k, n) if a[r][k] != 0), None)
    if p is None:
        d = F(0)
        break
    if p != k:
        a[k], a[p] = a[p], a[k]
        d = -d
    d *= a[k][k]
    for r in range(k + 1, n):
        f = a[r][k] / a[k][k]
        if f:
            for c in range(k, n):
                a[r][c] -= f * a[k][c]
w = [row[:] + [F(int(i == j)) for j in range(n)] for i, row in enumerate(m)]
for k in range(n):
    p = next(r for r in range(k, n) if w[r][k] != 0)
    w[k], w[p] = w[p], w[k]
    iv = 1 / w[k][k]
    w[k] = [x * iv for x in w[k]]
    for r in range(n):
        if r != k and w[r][k]:
            f = w[r][k]
            w[r] = [x - f * y for x, y in zip(w[r], w[k])]
v = [row[n:] for row in w]
print(d)
print(sum(v[i][i] for i in range(n)))
print(v[n - 1][0])
''' % '\n'.join(' '.join(str(x) for x in row) for row in M)

CASES = {
    'strings': {
        'velk': 'define build(p, n) {\n local s, i;\n s = "";\n'
                ' for (i = 0; i < n; i++) s = s + p[i %% 10];\n'
                ' for (; i < 2 * n; i++) s += p[i %% 10];\n return s;\n}\n'
                'p = list(%s);\ns = build(p, 50000);\nt = 0;\n'
                'for (k = 0; k < 50; k++) t += strpos(s, p[k %% 10] + p[(k + 1) %% 10]) + '
                'strpos(s, p[k %% 10] + p[(k + 3) %% 10]);\n'
                'print strlen(s), t;\n' % quoted(', '),
        'py': 'def build(p, n):\n    s = ""\n'
              '    for i in range(n):\n        s = s + p[i %% 10]\n'
              '    for i in range(n, 2 * n):\n        s += p[i %% 10]\n    return s\n'
              'p = [%s]\ns = build(p, 50000)\nt = 0\n'
              'for k in range(50):\n    t += s.find(p[k %% 10] + p[(k + 1) %% 10]) + 1 + '
              's.find(p[k %% 10] + p[(k + 3) %% 10]) + 1\n'
              'print(len(s), t)\n' % quoted(', '),
    },
    'ln2': {
        'velk': 'x = epsilon(1e-%d); x = config("display", %d); print ln(2);\n' % (DIGITS + 10, DIGITS),
        'bc': 'scale = %d\nl(2)\nquit\n' % (DIGITS + 10),
        'gp': 'default(realprecision, %d); print(log(2)); quit\n' % (DIGITS + 10),
        'py': 'from decimal import Decimal, getcontext\ngetcontext().prec = %d\n'
              'print(Decimal(2).ln())\n' % (DIGITS + 10),
    },
    'exp1': {
        'velk': 'x = epsilon(1e-%d); x = config("display", %d); print exp(1);\n' % (DIGITS + 10, DIGITS),
        'bc': 'scale = %d\ne(1)\nquit\n' % (DIGITS + 10),
        'gp': 'default(realprecision, %d); print(exp(1)); quit\n' % (DIGITS + 10),
        'py': 'from decimal import Decimal, getcontext\ngetcontext().prec = %d\n'
              'print(Decimal(1).exp())\n' % (DIGITS + 10),
    },
    'sieve': {
        'velk': 'n = 100000; mat f[n + 1]; c = 0;\n'
                'for (i = 2; i <= n; i++) if (!f[i]) { c++; for (j = i * i; j <= n; j += i) f[j] = 1; }\n'
                'print c;\n',
        'bc': 'n = 100000; c = 0\n'
              'for (i = 2; i <= n; i++) if (f[i] == 0) { c = c + 1; for (j = i * i; j <= n; j += i) f[j] = 1 }\n'
              'c\nquit\n',
        'gp': 'n = 100000; f = vector(n + 1); c = 0;\n'
              'for(i = 2, n, if(!f[i], c++; forstep(j = i * i, n, i, f[j] = 1)));\n'
              'print(c); quit\n',
        'py': 'n = 100000\nf = [0] * (n + 1)\nc = 0\n'
              'for i in range(2, n + 1):\n    if not f[i]:\n        c += 1\n'
              '        for j in range(i * i, n + 1, i):\n            f[j] = 1\nprint(c)\n',
    },
    'loopfn': {
        'velk': 'define f(n) { local x, i; x = 1; for (i = 0; i < n; i++) x = (3 * x + 1) % 1000003; '
                'return x; }\nprint f(1000000);\n',
        'bc': 'define f(n) { auto x, i; x = 1; for (i = 0; i < n; i++) x = (3 * x + 1) % 1000003; '
              'return (x); }\nf(1000000)\nquit\n',
        'gp': 'f(n) = my(x = 1); for(i = 0, n - 1, x = (3 * x + 1) % 1000003); x;\n'
              'print(f(1000000)); quit\n',
        'py': 'def f(n):\n    x = 1\n    for i in range(n):\n        x = (3 * x + 1) % 1000003\n'
              '    return x\nprint(f(1000000))\n',
    },
    'looptop': {
        'velk': 'x = 1; for (i = 0; i < 1000000; i++) x = (3 * x + 1) % 1000003; print x;\n',
        'bc': 'x = 1; for (i = 0; i < 1000000; i++) x = (3 * x + 1) % 1000003\nx\nquit\n',
        'gp': 'x = 1; for(i = 0, 999999, x = (3 * x + 1) % 1000003); print(x); quit\n',
        'py': 'x = 1\nfor i in range(1000000):\n    x = (3 * x + 1) % 1000003\nprint(x)\n',
    },
    'matrix': {
        'velk': 'x = config("mode", "frac");\nmat m[30, 30] = {%s};\n'
                'd = det(m); v = inverse(m);\nprint d; print mattrace(v); print v[29, 0];\n'
                % fracs(M, ', '),
        'gp': 'm = [%s];\nd = matdet(m); v = m^(-1);\nprint(d); print(trace(v)); print(v[30, 1]); quit\n'
              % '; '.join(', '.join(str(x) for x in row) for row in M),
        'py': PY_MATRIX,
    },
    'loop': {
        'velk': 'for (k = 0; k < 3; k++) { s = 0; for (i = 0; i < 1000000; i++) '
                's = (s + i * 3) % 1000; } print s;\n',
        'bc': 'for (k = 0; k < 3; k++) { s = 0; for (i = 0; i < 1000000; i++) '
              's = (s + i * 3) % 1000 }\ns\nquit\n',
        'gp': 'for(k=1,3, s=0; for(i=0,999999, s=(s+i*3)%1000)); print(s); quit\n',
        'py': 'for k in range(3):\n    s = 0\n    for i in range(1000000):\n'
              '        s = (s + i * 3) % 1000\nprint(s)\n',
    },
    'fib': {
        'velk': 'define fibo(n) { if (n < 2) return n; return fibo(n - 1) + fibo(n - 2); }\n'
                'for (k = 0; k < 10; k++) x = fibo(24); print x;\n',
        'bc': 'define f(n) { if (n < 2) return (n); return (f(n - 1) + f(n - 2)); }\n'
              'for (k = 0; k < 10; k++) x = f(24)\nx\nquit\n',
        'gp': 'fibo(n) = if(n < 2, n, fibo(n - 1) + fibo(n - 2));\n'
              'for(k=1,10, x=fibo(24)); print(x); quit\n',
        'py': 'def fibo(n):\n    return n if n < 2 else fibo(n - 1) + fibo(n - 2)\n'
              'for k in range(10):\n    x = fibo(24)\nprint(x)\n',
    },
    'fact': {
        'velk': 'for (k = 0; k < 30; k++) { f = 1; for (i = 1; i <= 2000; i++) f *= i; '
                'n = 0; while (f > 0) { f = f // 10; n++; } } print n;\n',
        'bc': 'for (k = 0; k < 30; k++) { f = 1; for (i = 1; i <= 2000; i++) f *= i; '
              'n = 0; while (f > 0) { f = f / 10; n = n + 1 } }\nn\nquit\n',
        'gp': 'for(k=1,30, f=1; for(i=1,2000, f*=i); n=0; while(f>0, f=f\\10; n++)); '
              'print(n); quit\n',
        'py': 'for k in range(30):\n    f = 1\n    for i in range(1, 2001):\n        f *= i\n'
              '    n = 0\n    while f > 0:\n        f //= 10\n        n += 1\nprint(n)\n',
    },
    'ratsum': {
        'velk': 'x = config("mode", "frac");\n'
                'for (k = 0; k < 12; k++) { s = 0; for (i = 1; i <= 100000; i++) s += i / 7; } print s;\n',
        'bc': 'scale = 20\nfor (k = 0; k < 12; k++) { s = 0; for (i = 1; i <= 100000; i++) '
              's += i / 7 }\ns\nquit\n',
        'gp': 'for(k=1,12, s=0; for(i=1,100000, s+=i/7)); print(s); quit\n',
        'py': 'from fractions import Fraction\nfor k in range(12):\n    s = Fraction(0)\n'
              '    for i in range(1, 100001):\n        s += Fraction(i, 7)\nprint(s)\n',
        'unchecked': ['bc'],
    },
}


def digits(out):
    # the first COMPARED_DIGITS decimals of the one number printed
    found = re.findall(r'\d*\.(\d+)', out.replace('\\\n', '').replace('\n', ''))
    return max(found, key=len)[:COMPARED_DIGITS] if found else None


def words(out):
    # velk's reader reports each function it defines
    return ' '.join(w for line in out.splitlines() if not re.fullmatch(r'\w+\(.*\) defined', line)
                    for w in line.split())


CHECK = {'ln2': digits, 'exp1': digits}


def command(tool, hosts, path, name):
    if tool in hosts:
        return [hosts[tool], path]
    if tool == 'bc':
        # the library (and its scale of 20, which would make % fractional) only where needed
        return ['bc', '-lq' if name in CHECK else '-q', path]
    if tool == 'gp':
        return ['gp', '-q', '-f', '-D', 'parisizemax=1000000000', path]
    return ['python3', path]


def main():
    ap = argparse.ArgumentParser(description='velk beside bc, PARI/GP and Python 3')
    ap.add_argument('host', nargs='?', default='build/tests/scripthost',
                    help='the script test host of the build to time')
    ap.add_argument('cases', nargs='*', help='the cases to run (default: all)')
    ap.add_argument('--rounds', type=int, default=ROUNDS)
    ap.add_argument('--base', help='another build\'s script test host, timed as a column of its own')
    args = ap.parse_args()
    hosts = {'velk': os.path.abspath(args.host)}
    if args.base:
        hosts['base'] = os.path.abspath(args.base)
    names = args.cases or list(CASES)
    tools = list(hosts) + ['bc', 'gp', 'py']
    tmp = tempfile.mkdtemp()
    env = dict(os.environ, BC_LINE_LENGTH='0')
    runs, outs = {}, {}
    for name in names:
        for tool in tools:
            text = CASES[name].get('velk' if tool in hosts else tool)
            if text is None:
                continue
            path = os.path.join(tmp, '%s.%s' % (name, tool))
            with open(path, 'w') as f:
                f.write(text)
            cmd = command(tool, hosts, path, name)

            def run(cmd=cmd, key=(name, tool)):
                try:
                    r = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=LIMIT)
                    outs[key] = r.stdout if r.returncode == 0 else None
                except subprocess.TimeoutExpired:
                    outs[key] = None
                    return float('inf')
                return None
            runs[(name, tool)] = run
    times = best_rounds(runs, args.rounds, slow=SLOW)

    def show(t):
        return '%8.3f' % t if t < float('inf') else '%8s' % ('>%d' % LIMIT)

    print('%-8s' % 'case' + ''.join(' %8s' % (k + ' s') for k in tools) +
          '  %-6s %7s %7s %7s %7s  %s' % ('peer', 'fastest', '/bc', '/gp', '/py', 'check'))
    for name in names:
        t = {tool: times[(name, tool)] for tool in tools if (name, tool) in times}
        v = t.get('velk', float('inf'))
        peers = {k: x for k, x in t.items() if k not in hosts}
        fast = min(peers, key=peers.get) if peers else None

        def ratio(k):
            return '%7.2f' % (v / peers[k]) if k in peers and peers[k] < float('inf') else '%7s' % '-'
        norm = CHECK.get(name, words)
        skip = CASES[name].get('unchecked', [])
        got = {k: norm(outs[(name, k)]) for k in t
               if outs.get((name, k)) is not None and k not in skip}
        late = [k for k in t if t[k] == float('inf')]
        failed = [k for k in t if k not in got and k not in late and k not in skip]
        agree = len(set(got.values())) <= 1 and not failed
        check = 'agree' if agree else 'DIFFER' if not failed else 'no output: ' + ' '.join(failed)
        if late:
            check += ' (none in time: %s)' % ' '.join(late)
        print('%-8s' % name + ''.join(' ' + (show(t[k]) if k in t else '%8s' % '-') for k in tools) +
              '  %-6s %s %s %s %s  %s' % (fast or '-', ratio(fast) if fast else '%7s' % '-',
                                          ratio('bc'), ratio('gp'), ratio('py'), check))
        if not agree:
            for k in t:
                print('    %-4s %s' % (k, words(outs.get((name, k)) or '')[:100]))


main()
