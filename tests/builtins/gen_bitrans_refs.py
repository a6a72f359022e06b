#!/usr/bin/env python3
# Reference values for the transcendental builtins, computed with mpmath 60 digits
# beyond each case's bound, written as the reference table of test_bitrans.cpp:
#
#   python3 tests/builtins/gen_bitrans_refs.py    # writes tests/builtins/data/bitrans_refs.txt
#
# Every row of the family is called on rationals that are tiny, near 1, huge,
# negative and outside the real domain, and on complex numbers in each quadrant,
# beside the branch cuts and on the imaginary axis, with bounds 1e-5, 1e-20 and
# 1e-100 (some of them negative: the size of a bound is its magnitude). The
# complex inverse functions follow this library's branches, as the rational
# layer's references do (tests/rational/gen_trans_refs.py, whose definitions are
# read from it). Each reference R stands for R * 10^-p.
import os
import sys
from fractions import Fraction as F

import mpmath as mp
from mpmath import mpc, mpf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import reftable  # noqa: E402

sys.set_int_max_str_digits(0)

# The branch definitions of the rational layer's generator, without running it.
_src = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'rational', 'gen_trans_refs.py')
_ns = {'__name__': 'gen_trans_refs', '__file__': _src}
exec(compile(open(_src).read().replace('\nmain()\n', '\n'), _src, 'exec'), _ns)
REAL1, DOMAIN, CPLX1 = _ns['REAL1'], _ns['DOMAIN'], _ns['CPLX1']
I = mpc(0, 1)


def q(f):
    return mpf(f.numerator) / f.denominator


def z(a):
    return mpc(q(a[0]), q(a[1]))


# Rows with one argument: the real function, and the complex function that the
# row uses for complex arguments and outside the real domain.
ONE = ['acos', 'acosh', 'acot', 'acoth', 'acsc', 'acsch', 'asec', 'asech', 'asin', 'asinh',
       'atan', 'atanh', 'cos', 'cosh', 'cot', 'coth', 'csc', 'csch', 'exp', 'ln', 'log', 'sec',
       'sech', 'sin', 'sinh', 'tan', 'tanh', 'gd', 'agd']
COMPLEXOF = {
    'cot': mp.cot, 'coth': mp.coth, 'csc': mp.csc, 'csch': mp.csch, 'sec': mp.sec,
    'sech': mp.sech, 'tan': mp.tan, 'tanh': mp.tanh,
}
EXPLIKE = {'exp', 'cosh', 'sinh', 'sech', 'csch', 'tanh', 'coth', 'gd', 'agd', 'sin', 'cos',
           'tan', 'cot', 'sec', 'csc'}

TINY = [F(3, 10 ** 25), F(-7, 10 ** 40)]
NEAR1 = [1 - F(1, 10 ** 15), 1 + F(1, 10 ** 12), F(-1) + F(1, 10 ** 18)]
HUGE = [F(10 ** 30, 7), F(-(10 ** 22), 3)]
MODERATE = [F(997, 3), F(-1000), F(355, 226), F(-710, 113)]
PLAIN = [F(1, 2), F(-7, 3), F(2), F(-1, 3), F(5, 4)]
# Outside the real domains of the inverse functions and the logarithms.
OUTSIDE = [F(2), F(-3), F(1, 3), F(-1, 5), F(-1), F(-10)]
EPS = 10 ** -30
QUADRANTS = [(F(1), F(2)), (F(-3, 2), F(1, 3)), (F(-1, 2), F(-5, 4)), (F(2, 3), F(-7, 5))]
# Beside the cuts on the real axis (|x| > 1 and x < 0) and the imaginary axis
# (|y| > 1), on either side, and on the imaginary axis itself.
CUTS = [(F(2), F(1, 10 ** 30)), (F(2), F(-1, 10 ** 30)), (F(-2), F(1, 10 ** 30)),
        (F(-2), F(-1, 10 ** 30)), (F(1, 10 ** 30), F(2)), (F(-1, 10 ** 30), F(2)),
        (F(1, 10 ** 30), F(-3)), (F(-1, 10 ** 30), F(-3)), (F(0), F(2)), (F(0), F(-1, 2))]
NEARPOLE = [(F(355, 226), F(1, 10 ** 12)), (F(355, 113), F(-1, 10 ** 9))]
BOUNDS = [F(1, 10 ** 5), F(1, 10 ** 20), F(1, 10 ** 100)]


def realvalue(name, x):
    # the row's value at a rational, and whether it is real (a rational result)
    if name == 'gd':
        return CPLX1['c_gd'](mpc(q(x))), True
    if name == 'agd':
        # real inside (-pi/2, pi/2)
        return CPLX1['c_agd'](mpc(q(x))), abs(q(x)) < mp.pi / 2
    if name in ('ln', 'log') and x < 0:
        return CPLX1['c_' + name](mpc(q(x))), False
    if DOMAIN.get(name, lambda x: True)(x):
        return mpc(REAL1[name](q(x))), True
    return CPLX1['c_' + name](mpc(q(x))), False


def complexvalue(name, a):
    if name in COMPLEXOF:
        return COMPLEXOF[name](z(a))
    return CPLX1['c_' + name](z(a))


rows = []
counter = [0]


def prec_for(e, *args):
    mag = 0
    for v in args:
        if v:
            mag = max(mag, abs(v.numerator.bit_length() - v.denominator.bit_length()))
    return int(-mp.log(q(e), 2)) + 300 + 3 * mag


def add(name, args, e, f, kind):
    # args: list of (re, im) pairs; f computes the value at the working precision;
    # kind: 'r' a rational result, 'c' a complex one, '?' whichever (the imaginary
    # part is within the bound of zero)
    p = 60
    while F(1, 10 ** p) > e / 10 ** 60:
        p += 1
    mp.mp.prec = prec_for(e, *[c for a in args for c in a])
    v = mpc(f())
    if not mp.isfinite(v):
        return  # a pole: the error values are tested apart
    m = int(mp.log(abs(v) + 1, 2))
    if m > 0:
        mp.mp.prec += m + 20
        v = mpc(f())
    if kind != 'r' and abs(v.imag) <= 2 * q(e):
        kind = '?'
    # every third bound negative, except where the row wants a positive one
    neg = counter[0] % 3 == 2 and name != 'polar'
    counter[0] += 1
    d = e.denominator
    if e.numerator == 1 and d == 10 ** (len(str(d)) - 1):
        bound = '1e-%d' % (len(str(d)) - 1)
    else:
        bound = str(e)
    bound = ('-' if neg else '') + bound
    re = int(mp.nint(v.real * mpf(10) ** p))
    im = int(mp.nint(v.imag * mpf(10) ** p))
    rows.append([name, bound, p, re, im, kind] + [part for a in args for part in a])


def main():
    for name in ONE:
        reals = TINY + NEAR1 + PLAIN + OUTSIDE + (MODERATE if name in EXPLIKE else MODERATE + HUGE)
        if name == 'agd':
            # beside its poles at odd multiples of pi/2 a coarse bound has no result
            reals = [x for x in reals if x != F(355, 226)]
        if name in ('tan', 'cot', 'sec', 'csc', 'sin', 'cos'):
            reals = reals + HUGE
        seen = set()
        for x in reals:
            if x in seen or (x == 0):
                continue
            seen.add(x)
            for e in BOUNDS:
                add(name, [(x, F(0))], e, lambda: realvalue(name, x)[0], 'r' if realvalue(name, x)[1] else 'c')
        cplx = QUADRANTS + CUTS + (NEARPOLE if name in COMPLEXOF or name in ('ln', 'log') else [])
        for c in cplx:
            for e in BOUNDS:
                add(name, [c], e, lambda: complexvalue(name, c), 'c')
    # the complex layer's own mends, seen through the rows
    for name, x in [('acos', F(10 ** 30)), ('asin', F(-(10 ** 30))), ('acosh', F(-(10 ** 30))),
                    ('log', F(3 ** 5000)), ('coth', F(10 ** 10))]:
        for e in BOUNDS:
            add(name, [(x, F(0))], e, lambda: realvalue(name, x)[0], 'r' if realvalue(name, x)[1] else 'c')
    # arg, polar, and the rows that take rationals only
    for a in [(F(-5), F(0)), (F(3), F(0)), (F(0), F(1))] + QUADRANTS + CUTS:
        for e in BOUNDS:
            add('arg', [a], e, lambda: mpc(0) if a[1] == 0 and a[0] >= 0 else mpc(mp.atan2(q(a[1]), q(a[0]))),
                'r')
    for r, t in [(F(1), F(0)), (F(2), F(1, 3)), (F(-3, 2), F(5)), (F(10 ** 6), F(-7, 2)), (F(1, 7), F(355, 113))]:
        for e in BOUNDS:
            add('polar', [(r, F(0)), (t, F(0))], e, lambda: q(r) * mp.expj(q(t)), 'c')
    for y, x in [(F(1), F(1)), (F(-1, 3), F(-2)), (F(10 ** 20), F(3)), (F(1, 10 ** 20), F(-1)), (F(0), F(-1))]:
        for e in BOUNDS:
            add('atan2', [(y, F(0)), (x, F(0))], e, lambda: mpc(mp.atan2(q(y), q(x))), 'r')
    for a, b in [(F(3), F(4)), (F(1, 3), F(-2, 7)), (F(10 ** 20), F(1, 10 ** 20)), (F(-1), F(1))]:
        for e in BOUNDS:
            add('hypot', [(a, F(0)), (b, F(0))], e, lambda: mpc(mp.hypot(q(a), q(b))), 'r')
    for a in [F(3, 5), F(-1, 3), F(1, 10 ** 20), 1 - F(1, 10 ** 20)]:
        for e in BOUNDS:
            add('ltol', [(a, F(0))], e, lambda: mpc(mp.sqrt(1 - q(a) ** 2)), 'r')
    for e in BOUNDS:
        add('pi', [], e, lambda: mpc(+mp.pi), 'r')
    # power and root, whose bound is their last argument
    for x, y in [((F(0), F(3, 5)), (F(21, 2), F(0))), ((F(2), F(0)), (F(1, 2), F(0))),
                 ((F(-8), F(0)), (F(1, 3), F(0))), ((F(1), F(1)), (F(-1, 2), F(3)))]:
        for e in BOUNDS + [F(1, 2 ** 10)]:
            add('power', [x, y], e, lambda: mp.exp(z(y) * mp.log(z(x))),
                'r' if x[1] == 0 and y[1] == 0 and x[0] >= 0 else 'c')
    for x, n in [(F(2), 2), (F(-8), 3), (F(7, 3), 5)]:
        for e in BOUNDS:
            add('root', [(x, F(0)), (F(n), F(0))], e,
                lambda: (q(x) ** (mpf(1) / n)) if x >= 0 else mp.exp(mp.log(mpc(q(x))) / n),
                'r' if x >= 0 else 'c')

    reftable.write(sys.argv[1] if len(sys.argv) > 1 else
                   os.path.join(os.path.dirname(os.path.abspath(__file__)), 'data', 'bitrans_refs.txt'),
                   ['Generated by tests/builtins/gen_bitrans_refs.py; do not edit.',
                    'name, bound, p, the real and imaginary parts of the reference times 10^p, the',
                    "result type ('r' rational, 'c' complex, '?' either: the imaginary part is",
                    'within the bound), then the real and imaginary part of each argument'], rows)


main()
