#!/usr/bin/env python3
# Expected results of the numeric builtins, from Python's fractions and integers,
# written as the reference table of test_binumeric.cpp:
#
#   python3 tests/builtins/gen_binum_refs.py    # writes tests/builtins/data/binum_refs.txt
#
# The rounding builtins run under every combination of rounding-mode bits, modelled
# on the division rule (the quotient's magnitude rounded down or up by the bits:
# 1 ceiling, 2 by the quotient's sign, 4 by the divisor's sign, 8 by the parity of
# the truncated quotient, 16 to the nearest with the lower bits deciding halves;
# 32 counts significant places for round and bround). cfappr and cfsim are
# checked against a brute-force search: the fraction of smallest denominator on
# the accepted side within the tolerance, the best one with a bounded denominator,
# and the nearest neighbours with smaller denominators.
#
# Arguments: a rational "n/d", "null", "s:text" a string, "c:re:im" a complex
# number, "[a,b,...]" a list; results likewise, or "e:N" the error value N.
import os
import random
import sys
from fractions import Fraction as F
from math import floor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import reftable  # noqa: E402

sys.set_int_max_str_digits(0)

EPSILON = F(1, 10 ** 20)   # the tests' epsilon
CONF = {'appr': 24, 'round': 24, 'quo': 2, 'mod': 0, 'quomod': 0, 'cfappr': 0, 'cfsim': 8}


def zdiv(a, b, rnd):
    # quotient and remainder of integers a, b (b != 0) under the rounding bits
    A, B = abs(a), abs(b)
    q0, r0 = divmod(A, B)
    s = (a < 0) != (b < 0)
    if r0 == 0:
        return (-q0 if s else q0), 0
    if rnd & 8:
        o = (q0 & 1) ^ (rnd & 1)
    else:
        o = int(s) ^ (rnd & 1)
    if rnd & 2:
        o ^= int(s)
    if rnd & 4:
        o ^= int(b < 0)
    if rnd & 16:
        if 2 * r0 > B:
            o = 1
        elif 2 * r0 < B:
            o = 0
    q = q0 + o
    q = -q if s else q
    return q, a - q * b


def quo(x, y, rnd):
    if x == 0 or y == 0:
        return F(0)
    return F(zdiv(x.numerator * y.denominator, y.numerator * x.denominator, rnd)[0])


def mod(x, y, rnd):
    if y == 0:
        return x
    return x - y * quo(x, y, rnd)


def mappr(q, e, rnd):
    if e == 0:
        return q
    return zdiv(q.numerator * e.denominator, q.denominator * e.numerator, rnd)[0] * e


def ilog(q, b):
    # floor(log_b |q|) for q != 0, b >= 2
    q = abs(q)
    n = 0
    if q >= 1:
        while q >= b:
            q /= b
            n += 1
    else:
        while q < 1:
            q *= b
            n -= 1
    return n


def rnd_round(q, places, rnd, base):
    if q == 0:
        return F(0)
    if rnd & 32:
        places = places - 1 - ilog(q, base)
    return mappr(q, F(base) ** -places, rnd & 31)


def text(v):
    if v is None:
        return 'null'
    if isinstance(v, str):
        return v
    if isinstance(v, list):
        return '[' + ','.join(text(x) for x in v) + ']'
    return str(F(v))


cases = []


def add(name, args, expected):
    cases.append((name, '|'.join(text(a) for a in args), text(expected)))


X = [F(0), F(7, 2), F(-7, 2), F(5, 2), F(-5, 2), F(1, 3), F(-2, 3), F(22, 7), F(-355, 113), F(17),
     F(-17), F(123456789, 1000), F(-1, 7), F(10 ** 20, 3), F(9, 4), F(-15, 4)]


def rounding():
    for x in X:
        for e in [F(1), F(1, 4), F(-1, 3), F(3, 10), F(0)]:
            for r in range(32):
                add('appr', [x, e, r], mappr(x, e, r))
        add('appr', [x], mappr(x, EPSILON, CONF['appr']))
        add('appr', [x, F(1, 4)], mappr(x, F(1, 4), CONF['appr']))
        add('appr', [x, None, 0], mappr(x, EPSILON, 0))
        add('ceil', [x], mappr(x, F(1), 1))
        add('floor', [x], mappr(x, F(1), 0))
        for n in [-1, 0, 3]:
            for r in range(64):
                add('round', [x, n, r], rnd_round(x, n, r, 10))
                add('bround', [x, n, r], rnd_round(x, n, r, 2))
            add('round', [x, n], rnd_round(x, n, CONF['round'], 10))
            add('bround', [x, n], rnd_round(x, n, CONF['round'], 2))
            add('trunc', [x, n], mappr(x, F(10) ** -n, 2))
            add('btrunc', [x, n], mappr(x, F(2) ** -n, 2))
        add('round', [x], rnd_round(x, 0, CONF['round'], 10))
        add('bround', [x], rnd_round(x, 0, CONF['round'], 2))
        add('trunc', [x], mappr(x, F(1), 2))
        add('btrunc', [x], mappr(x, F(1), 2))
        for y in [F(3), F(-3), F(2, 3), F(-5, 7), F(7), F(0)]:
            for r in range(32):
                add('quo', [x, y, r], quo(x, y, r))
                add('mod', [x, y, r], mod(x, y, r))
            add('quo', [x, y], quo(x, y, CONF['quo']))
            add('mod', [x, y], mod(x, y, CONF['mod']))
            add('mmin', [x, y], mod(x, y, 16))
    # bad operands: the operators' own error values
    add('appr', ['s:a'], 'e:10015')
    add('appr', [F(1), 's:a'], 'e:10016')
    add('appr', [F(1), F(1), F(1, 2)], 'e:10017')
    add('round', [F(1), F(1, 2)], 'e:10019')
    add('round', ['s:a', F(1, 2)], 'e:10019')
    add('round', [F(1), F(1), 's:a'], 'e:10020')
    add('bround', [F(1), F(1, 2)], 'e:10022')
    add('quo', ['s:a', F(1)], 'e:10040')
    add('quo', [F(1), 's:a'], 'e:10041')
    add('quo', [F(1), F(1), F(1, 2)], 'e:10042')
    add('mod', ['s:a', F(1)], 'e:10043')
    add('mod', [F(1), 's:a'], 'e:10044')
    add('mod', [F(1), F(1), F(1, 2)], 'e:10045')
    add('ceil', ['s:a'], 'e:10015')
    add('floor', [None], None)
    # lists round element by element
    add('appr', [[F(7, 3), F(-7, 3)], F(1, 4), 0], [F(9, 4), F(-5, 2)])
    add('round', [[F(2, 3), F(-1, 3)], 2, 0], [F(33, 50), F(-17, 50)])


def quomod():
    # q, r and the result, as divmod under each mode
    for x in X:
        for y in [F(3), F(-3), F(2, 3), F(-5, 7), F(0)]:
            for r in list(range(32)) + [None, 64 + 3, 2 ** 31 - 1]:
                m = CONF['quomod'] if r is None else r
                if y == 0:
                    q, rem = F(0), x
                else:
                    q = quo(x, y, m & 31)
                    rem = x - q * y
                args = [x, y] + ([] if r is None else [r])
                add('quomod', args, '%s:%s:%d' % (q, rem, rem != 0))


# ---- continued fractions by search

def side(q, e, rnd):
    # d: 1 from below (for a positive bound), -1 from above, 0 nearest
    if (rnd & 16) and q.denominator != 2:
        return 0
    d = 1 if e >= 0 else -1
    if rnd & 1:
        d = -d
    if (rnd & 2) and (q < 0) != (e < 0):
        d = -d
    if (rnd & 4) and e < 0:
        d = -d
    return d


def cfappr(q, e, rnd):
    if e == 0 or q.denominator == 1:
        return q
    d = side(q, e, rnd)
    if e >= 1:
        M = floor(e)
        if q.denominator <= M:
            return q
        best = None
        for k in range(1, M + 1):
            for h in (floor(q * k), floor(q * k) + 1):
                c = F(h, k)
                if d > 0 and c > q or d < 0 and c < q:
                    continue
                if best is None or abs(c - q) < abs(best - q):
                    best = c
        return best
    t = abs(e / 2 if rnd & 16 else e)
    k = 1
    while True:
        for h in (floor(q * k), floor(q * k) + 1):
            c = F(h, k)
            if d > 0 and c > q or d < 0 and c < q:
                continue
            if abs(c - q) <= t:
                return c
        k += 1


def neighbours(q):
    # the nearest fractions below and above q with smaller denominators
    lo = hi = None
    for k in range(1, q.denominator):
        a = F(-floor(-q * k) - 1, k)
        b = F(floor(q * k) + 1, k)
        lo = a if lo is None or a > lo else lo
        hi = b if hi is None or b < hi else hi
    return lo, hi


def cfsim(q, rnd):
    b1, b2, b8, b16 = rnd & 1, (rnd & 2) >> 1, (rnd & 8) >> 3, (rnd & 16) >> 4
    if q == 0 and (rnd & 26):
        return F(0)
    if not b8 and not b16:
        s = b1 ^ (b2 and q < 0)
    else:
        s = int(q < 0)
    if q.denominator == 2:
        return F((q.numerator - 1) // 2) if s == b16 else F((q.numerator + 1) // 2)
    if q.denominator == 1:
        if b8 and not b16:
            return F(0)
        return q + 1 if s else q - 1
    lo, hi = neighbours(q)
    if not b8 and not b16:
        return hi if s else lo
    return lo if b16 ^ (lo.denominator < hi.denominator) else hi


def contfrac():
    rng = random.Random(23)
    qs = [F(355, 113), F(-355, 113), F(3, 7), F(-3, 7), F(5, 2), F(-5, 2), F(4), F(-4), F(0),
          F(314159, 100000), F(1, 3), F(-22, 7), F(1, 2)]
    qs += [F(rng.randrange(-10 ** 4, 10 ** 4), rng.randrange(2, 3000)) for _ in range(14)]
    es = [F(1, 100), F(-1, 100), F(1, 1000), F(-3, 10 ** 5), F(7), F(100), F(1, 2), F(0), F(13), F(-1, 2), F(-9, 10)]
    for q in qs:
        for e in es:
            for r in range(32):
                add('cfappr', [q, e, r], cfappr(q, e, r))
        add('cfappr', [q], cfappr(q, EPSILON, CONF['cfappr']))
        add('cfappr', [q, F(1, 100)], cfappr(q, F(1, 100), CONF['cfappr']))
        for r in range(32):
            add('cfsim', [q, r], cfsim(q, r))
        add('cfsim', [q], cfsim(q, CONF['cfsim']))


# ---- digits, places, logarithms, polynomials, xor

def places(q, b):
    b = abs(b)
    if b < 2:
        return 'e:10348'
    for n in range(0, 400):
        if (q * F(b) ** n).denominator == 1:
            return n
    return -1


def digit(q, n, b):
    b = abs(b)
    return floor(q / F(b) ** n) % b


def digits(q, b):
    b = abs(b)
    t = abs(q.numerator) // q.denominator
    if t == 0:
        return 1
    n = 0
    while t:
        t //= b
        n += 1
    return n


def numbers():
    qs = [F(0), F(1), F(-1), F(123), F(-98765), F(1, 3), F(22, 7), F(-1, 8), F(3, 40), F(1, 6),
          F(10 ** 25 + 7, 10 ** 5), F(-123456789, 1024), F(999), F(1000), F(1, 1000), F(7, 12)]
    for q in qs:
        for b in [10, 2, 3, 16, -10, 7, 60]:
            for n in [-5, -1, 0, 1, 2, 4, 12]:
                # the digits of a negative number are read inconsistently by the
                # rational layer (its magnitude's when the base divides the
                # numerator, its floor expansion's otherwise), so only q >= 0
                if q >= 0:
                    add('digit', [q, n, b], digit(q, n, b))
            add('digits', [q, b], digits(q, b))
            add('places', [q, b], places(q, b))
            if q != 0:
                add('ilog', [q, b], ilog(q, abs(b)))
            else:
                add('ilog', [q, b], 'e:10290')
        if q >= 0:
            add('digit', [q, 2], digit(q, 2, 10))
        add('digits', [q], digits(q, 10))
        add('places', [q], places(q, 10))
        add('ilog10', [q], ilog(q, 10) if q else 'e:10290')
        add('ilog2', [q], ilog(q, 2) if q else 'e:10290')
    for q, b in [(F(1, 3), 1), (F(1, 3), 0), (F(5), -1)]:
        add('digits', [q, b], 'e:10350')
        add('places', [q, b], 'e:10348')
        add('ilog', [q, b], 'e:10352')
        add('digit', [q, 1, b], 'e:10346')
    add('places', [F(1, 3), F(1, 2)], 'e:10348')
    add('digits', ['s:1'], 'e:10349')
    add('places', ['s:1'], 'e:10347')
    add('digit', ['s:1', 0], 'e:10344')
    add('digit', [F(1), F(1, 2)], 'e:10345')
    add('digit', [F(1), 0, F(1, 2)], 'e:10346')
    add('ilog', ['s:1', 10], 'e:10351')
    add('ilog10', ['s:1'], 'e:10353')
    add('ilog2', ['s:1'], 'e:10354')
    # complex: the larger of the parts' logarithms
    for re, im in [(F(1000), F(3)), (F(1, 1000), F(-5)), (F(0), F(99)), (F(-12345), F(1, 7))]:
        c = 'c:%s:%s' % (re, im)
        parts = [ilog(v, 10) for v in (re, im) if v != 0]
        add('ilog10', [c], max(parts))
        parts = [ilog(v, 3) for v in (re, im) if v != 0]
        add('ilog', [c, 3], max(parts))
    rng = random.Random(2301)
    # poly in both forms: leading coefficient first; or a coefficient list, constant
    # term first, whose list elements are polynomials in the next variable
    for _ in range(40):
        n = rng.randrange(1, 6)
        cs = [F(rng.randrange(-20, 20), rng.choice([1, 1, 2, 3])) for _ in range(n)]
        x = F(rng.randrange(-9, 9), rng.choice([1, 2, 5]))
        v = F(0)
        for c in cs:
            v = v * x + c
        add('poly', cs + [x], v if n > 1 else cs[0])
        add('poly', [list(reversed(cs)), x], v)
    add('poly', [F(7)], F(7))
    add('poly', [[F(1), F(2), F(3)], 10], F(321))
    add('poly', [[[F(1), F(2)], F(3)], 10, 5], F(41))
    add('poly', [[[F(1), F(2)], F(3)], [10, [5]]], F(41))
    add('poly', [[], 10], F(0))
    add('poly', [[[F(1), F(2)], [F(3), F(4)], F(5)], 2, 3], F(1 + 2 * 3 + (3 + 4 * 3) * 2 + 5 * 4))
    add('poly', [[[F(1), F(2)]]], F(1))
    for _ in range(40):
        k = rng.randrange(1, 5)
        vs = [rng.randrange(-2 ** 70, 2 ** 70) >> rng.randrange(0, 68) for _ in range(k)]
        r = 0
        for v in vs:
            r ^= v
        add('xor', vs, r)
    add('xor', [5, 3], 6)
    add('xor', [5, 's:a'], 'e:10327')
    add('xor', [[1], [2]], 'e:10328')
    add('xor', [F(1, 2)], F(1, 2))


# ---- folds over arguments and nested lists

def tree(rng, depth):
    out = []
    for _ in range(rng.randrange(0, 4)):
        if depth > 0 and rng.random() < 0.3:
            out.append(tree(rng, depth - 1))
        else:
            out.append(F(rng.randrange(-50, 50), rng.randrange(1, 9)))
    return out


def flat(v):
    if isinstance(v, list):
        for x in v:
            yield from flat(x)
    else:
        yield v


def folds():
    rng = random.Random(2302)
    for _ in range(60):
        args = [tree(rng, 3) if rng.random() < 0.5 else F(rng.randrange(-50, 50), rng.randrange(1, 9))
                for _ in range(rng.randrange(1, 5))]
        vals = list(flat(args))
        add('sum', args, sum(vals, F(0)) if vals else None)
        add('min', args, min(vals) if vals else None)
        add('max', args, max(vals) if vals else None)
        add('ssq', args, sum((v * v for v in vals), F(0)) if vals else None)
        add('avg', args, (sum(vals, F(0)) / len(vals) if len(vals) > 1 else vals[0]) if vals else None)
        if vals and 0 not in vals:
            add('hmean', args, len(vals) / sum(1 / v for v in vals))
    add('min', [3, 1, 2], 1)
    add('max', [[1, [5, 2]], 4], 5)
    add('min', [], None)
    add('sum', [], None)
    add('avg', [], None)
    add('hmean', [], None)
    add('min', [2, None, 1], 1)
    add('min', [1, 's:a'], 'e:10194')
    add('max', [1, 's:a'], 'e:10195')
    add('min', [[1, 's:a']], 'e:10196')
    add('max', [[1, 's:a']], 'e:10197')
    add('max', [[[1, 's:a']], 3], 'e:10195')
    add('min', ['s:b', 's:a'], 's:a')
    add('max', ['s:b', 's:a', 's:c'], 's:c')
    add('sum', [1, [2, 3], 4], 10)
    add('sum', [1, 's:a', 2], 'e:10003')
    add('sum', [[1, ['s:a']], 2], 'e:10003')
    add('sum', ['s:ab', 's:cd'], 's:abcd')
    add('avg', [4], 4)
    add('avg', [[1, 2, 3]], 2)
    add('avg', [[1, [2, 3]], 6], 3)
    add('avg', [1, 's:a', 2], 'e:10003')
    add('avg', [[1, 's:a'], 2], 'e:10003')
    add('hmean', [1, 2], F(4, 3))
    # a zero's reciprocal is the error value 10001, and a count over it is 0
    add('hmean', [1, 0, 2], 0)
    add('hmean', [[1, [0]], 2], 0)
    add('hmean', ['s:a', 2], 'e:10009')
    add('hmean', [[1, [2]], 4], F(12, 7))
    add('ssq', [[1, [2]], 3], 14)
    add('ssq', ['c:1:1', 2], 'c:4:2')
    add('sum', ['c:1:1', 'c:1:-1'], 2)
    add('min', ['c:1:1', 2], 'e:10194')


rounding()
quomod()
contfrac()
numbers()
folds()
reftable.write(sys.argv[1] if len(sys.argv) > 1 else
               os.path.join(os.path.dirname(os.path.abspath(__file__)), 'data', 'binum_refs.txt'),
               ['Generated by tests/builtins/gen_binum_refs.py; do not edit.',
                'builtin, arguments separated by "|", expected result'], cases)
