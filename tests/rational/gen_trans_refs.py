#!/usr/bin/env python3
# Reference values for the transcendental functions, computed with mpmath far
# beyond each case's error bound, written as the reference table of
# test_trans_accuracy:
#
#   python3 tests/rational/gen_trans_refs.py    # writes tests/rational/data/trans_refs.txt
#
# Arguments are exact rationals; each reference is an integer R standing for
# R * 10^-p, where 10^-p is at most a 10^12th of the case's bound, so it lies
# within half of that of the true value. The complex inverse functions follow
# this library's branches: the defining logarithm formulas with the principal
# square root and logarithm, and the arccotangent in (0, pi).
import os
import random
import sys
from fractions import Fraction as F

import mpmath as mp
from mpmath import mpc, mpf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import reftable  # noqa: E402

sys.set_int_max_str_digits(0)
I = mpc(0, 1)


def q(f):
    return mpf(f.numerator) / f.denominator


def casinh(z):
    neg = z.real < 0 or (z.real == 0 and z.imag < 0)
    w = -z if neg else z
    r = mp.log(w + mp.sqrt(1 + w * w))
    return -r if neg else r


def cacos(z):
    return -I * mp.log(z + I * mp.sqrt(1 - z * z))


def cacosh(z):
    return mp.log(z + mp.sqrt(z * z - 1))


def cgd(z):
    if z.imag == 0:
        return mpc(2 * mp.atan(mp.tanh(z.real / 2)))
    if z.real != 0:
        neg = z.real < 0
        w = -z if neg else z
        E = mp.exp(w)
        r = -I * mp.log((I * E + 1) / (I + E))
        return -r if neg else r
    y = z.imag
    s, c = mp.sin(y), mp.cos(y)
    im = mp.log((1 + abs(s)) / abs(c))
    im = -im if s < 0 else im
    re = 0 if c > 0 else (mp.pi if y > 0 else -mp.pi)
    return mpc(re, im)


def acot(x):
    r = mp.atan(1 / x)
    return r + mp.pi if x < 0 else r


def realroot(x, n):
    r = abs(x) ** (mpf(1) / n)
    return -r if x < 0 else r


# name: (kind, reference)
REAL1 = {
    'sin': mp.sin, 'cos': mp.cos, 'tan': mp.tan, 'cot': mp.cot, 'sec': mp.sec, 'csc': mp.csc,
    'asin': mp.asin, 'acos': mp.acos, 'atan': mp.atan, 'acot': acot,
    'asec': lambda x: mp.acos(1 / x), 'acsc': lambda x: mp.asin(1 / x),
    'exp': mp.exp, 'ln': lambda x: mp.log(abs(x)), 'log': lambda x: mp.log10(abs(x)),
    'cosh': mp.cosh, 'sinh': mp.sinh, 'tanh': mp.tanh, 'coth': mp.coth,
    'sech': mp.sech, 'csch': mp.csch, 'acosh': mp.acosh, 'asinh': mp.asinh,
    'atanh': mp.atanh, 'asech': lambda x: mp.acosh(1 / x), 'acsch': lambda x: mp.asinh(1 / x),
    'acoth': lambda x: mp.atanh(1 / x),
}
# the real domain, where the others give no result
DOMAIN = {
    'asin': lambda x: abs(x) <= 1, 'acos': lambda x: abs(x) <= 1,
    'asec': lambda x: abs(x) >= 1, 'acsc': lambda x: abs(x) >= 1,
    'acosh': lambda x: x >= 1, 'atanh': lambda x: abs(x) < 1,
    'asech': lambda x: 0 < x <= 1, 'acoth': lambda x: abs(x) > 1,
}
CPLX1 = {
    'c_exp': mp.exp, 'c_ln': mp.log, 'c_log': lambda z: mp.log(z) / mp.log(10),
    'c_cos': mp.cos, 'c_sin': mp.sin, 'c_cosh': mp.cosh, 'c_sinh': mp.sinh,
    'c_asin': lambda z: casinh(I * z) / I, 'c_acos': cacos,
    'c_atan': lambda z: mp.log((I - z) / (I + z)) / 2 / I,
    'c_acot': lambda z: mp.log((z + I) / (z - I)) / 2 / I,
    'c_asec': lambda z: cacos(1 / z), 'c_acsc': lambda z: casinh(I / z) / I,
    'c_asinh': casinh, 'c_acosh': cacosh,
    'c_atanh': lambda z: mp.log((1 + z) / (1 - z)) / 2,
    'c_acoth': lambda z: mp.log((z + 1) / (z - 1)) / 2,
    'c_asech': lambda z: cacosh(1 / z), 'c_acsch': lambda z: casinh(1 / z),
    'c_gd': cgd, 'c_agd': lambda z: cgd(I * z) / I, 'c_sqrt': mp.sqrt,
}
EXPLIKE = {'exp', 'cosh', 'sinh', 'c_exp', 'c_cosh', 'c_sinh', 'c_gd', 'c_cos', 'c_sin', 'c_agd'}

D10K, D20K, B20K = F(1, 10 ** 10000), F(1, 10 ** 20000), F(1, 2 ** 66439)
HIGH = [
    ('ln', [F(3)], D10K), ('ln', [F(10)], D10K), ('ln', [F(-7, 5)], D10K),
    ('ln', [F(1, 3 * 10 ** 30)], D10K), ('ln', [F(3)], D20K), ('ln', [F(10)], B20K),
    ('log', [F(7)], D10K), ('power', [F(3), F(7, 2)], D10K), ('power', [F(1, 3), F(-5, 7)], D20K),
    ('root', [F(-7), F(3)], D10K), ('acosh', [F(3)], D10K), ('asinh', [F(-3)], D10K),
    ('atanh', [F(1, 2)], D10K), ('atanh', [F(1, 2)], D20K), ('asech', [F(1, 3)], D10K),
    ('acsch', [F(1, 3)], D10K), ('acoth', [F(3)], D10K),
    ('c_ln', [F(3), F(4)], D10K), ('c_ln', [F(-3), F(0)], D20K), ('c_log', [F(3), F(4)], D10K),
    ('c_power', [F(3), F(4), F(1, 2), F(1, 3)], D10K), ('c_asinh', [F(3), F(4)], D10K),
    ('c_acos', [F(3), F(4)], D10K), ('c_atanh', [F(3), F(4)], D10K), ('c_asech', [F(3), F(4)], D10K),
    ('c_gd', [F(3), F(4)], D10K),
]

SPECIAL = [F(1), F(-1), F(2), F(-2), F(1, 2), F(-1, 2), F(355, 113), F(-355, 226), F(710, 113),
           F(3, 4)]


def arg(rng, cap=None):
    r = rng.random()
    if r < 0.2:
        # at or next to a special point: poles, branch points, multiples of pi
        x = rng.choice(SPECIAL)
        if rng.random() < 0.7:
            x += F(rng.choice([-1, 1]), 10 ** rng.randrange(3, 40))
    else:
        x = F(rng.randrange(1, 10 ** rng.randrange(1, 12)), rng.randrange(1, 10 ** rng.randrange(1, 12)))
        m = rng.choice(['tiny', 'one', 'mid', 'huge'])
        if m == 'tiny':
            x /= 10 ** rng.randrange(5, 40)
        elif m == 'one':
            x = 1 + F(rng.randrange(-1000, 1000), 10 ** rng.randrange(3, 30))
        elif m == 'huge':
            x *= 10 ** rng.randrange(3, 40)
        if rng.random() < 0.5:
            x = -x
    if cap is not None and abs(x) > cap:
        x = F(rng.randrange(-cap * 1000, cap * 1000), 1000)
    return x


def bound(rng):
    r = rng.random()
    if r < 0.02:
        return F(1, 10 ** 1000)
    if r < 0.12:
        return F(1, 10 ** rng.choice([200, 300]))
    if r < 0.35:
        return F(1, 2 ** rng.choice([17, 32, 64, 100, 200]))
    return F(1, 10 ** rng.choice([5, 8, 10, 20, 30, 50, 100]))


def digits_of(e):
    # p with 10^-p <= e / 10^12
    p = 12
    while F(1, 10 ** p) > e / 10 ** 12:
        p += 1
    return p


def fmtbound(e):
    # 1/10^n as "d:n", 1/2^n as "b:n"
    d = e.denominator
    if e.numerator == 1 and d & (d - 1) == 0:
        return 'b:%d' % (d.bit_length() - 1)
    n = len(str(d)) - 1
    assert e == F(1, 10 ** n)
    return 'd:%d' % n


def fmt(v, p):
    if v is None:
        return 'none'
    return '%d' % int(mp.nint(v * mpf(10) ** p))


def magbits(*vals):
    m = 0
    for v in vals:
        if v:
            m = max(m, abs(v.numerator.bit_length() - v.denominator.bit_length()))
    return m


def evaluate(f, e, args, extra_bits=0):
    mp.mp.prec = int(-mp.log(q(e), 2)) + 120 + 3 * magbits(*args) + extra_bits
    v = f()
    if v is None:
        return None
    v = mpc(v)
    mag = int(mp.log(abs(v) + 1, 2))
    if mag > 0:
        mp.mp.prec += mag + 20
        v = mpc(f())
    return v


def main():
    rng = random.Random(20240611)
    rows = []
    per = 26

    def add(name, args, e, v, p):
        re, im = ('none', 'none') if v is None else (fmt(v.real, p), fmt(v.imag, p))
        rows.append([name, fmtbound(e), p, re, im] + list(args))

    for name, f in REAL1.items():
        for _ in range(per):
            x = arg(rng, 2000 if name in EXPLIKE else None)
            if x == 0 and name in ('cot', 'csc', 'coth', 'csch', 'asec', 'acsc', 'asech', 'acsch', 'acoth', 'ln', 'log', 'acot'):
                x = F(1, 3)
            e = bound(rng)
            p = digits_of(e)
            ok = DOMAIN.get(name, lambda x: True)(x)
            v = evaluate(lambda: f(q(x)), e, [x]) if ok else None
            add(name, [x], e, v, p)
    for name, f in CPLX1.items():
        for _ in range(per):
            cap = 2000 if name in EXPLIKE else None
            x = arg(rng, cap)
            y = arg(rng, cap) if rng.random() < 0.75 else F(0)
            if rng.random() < 0.15:
                x = F(0)
            if name in ('c_gd', 'c_agd') and rng.random() < 0.2:
                # next to the imaginary axis where cos y < 0: the side is the sign of x
                x, y = F(rng.choice([-1, 1]), 10 ** rng.randrange(20, 60)), F(rng.randrange(2, 4000), 1)
                if name == 'c_agd':
                    x, y = -y, x
            if x == 0 and y == 0:
                y = F(1, 3)
            if name in ('c_atan', 'c_acot') and x == 0 and abs(y) == 1:
                y = F(1, 3)
            if name in ('c_atanh', 'c_acoth') and y == 0 and abs(x) == 1:
                x = F(1, 3)
            e = bound(rng)
            p = digits_of(e)
            z = lambda: mpc(q(x), q(y))
            v = evaluate(lambda: f(z()), e, [x, y])
            add(name, [x, y], e, v, p)
    for _ in range(per):
        y, x = arg(rng), arg(rng)
        if rng.random() < 0.2:
            x = F(0)
        if rng.random() < 0.1:
            y = F(0)
        e = bound(rng)
        p = digits_of(e)
        add('atan2', [y, x], e, evaluate(lambda: mp.atan2(q(y), q(x)), e, [x, y]), p)
    for _ in range(per):
        x = abs(arg(rng))
        y = F(rng.randrange(-400, 400), rng.randrange(1, 60))
        if x > 10 ** 6:
            y = F(rng.randrange(-40, 40), rng.randrange(7, 30))
        e = bound(rng)
        p = digits_of(e)
        add('power', [x, y], e, evaluate(lambda: q(x) ** q(y) if x else 0, e, [x, y], abs(int(q(y))) * 8), p)
    for _ in range(per):
        n = rng.randrange(2, 12)
        x = arg(rng)
        if n % 2 == 0:
            x = abs(x)
        e = bound(rng)
        p = digits_of(e)
        add('root', [x, F(n)], e, evaluate(lambda: realroot(q(x), n), e, [x]), p)
    for _ in range(per):
        n = rng.randrange(2, 9)
        x, y = arg(rng), arg(rng)
        e = bound(rng)
        p = digits_of(e)
        # the principal root, exp(ln z / n)
        add('c_root', [x, y, F(n)], e, evaluate(lambda: mp.exp(mp.log(mpc(q(x), q(y))) / n), e, [x, y]), p)
    for _ in range(per):
        r = arg(rng, 10 ** 6)
        t = arg(rng, 10 ** 4)
        e = bound(rng)
        p = digits_of(e)
        add('c_polar', [r, t], e, evaluate(lambda: q(r) * mp.expj(q(t)), e, [r, t]), p)
    for _ in range(per):
        x, y = arg(rng, 10 ** 6), arg(rng, 10 ** 6)
        u = F(rng.randrange(-300, 300), rng.randrange(1, 40))
        v = F(rng.randrange(-300, 300), rng.randrange(1, 40)) if rng.random() < 0.7 else F(0)
        if x == 0 and y == 0:
            x = F(1, 7)
        e = bound(rng)
        p = digits_of(e)
        add('c_power', [x, y, u, v], e,
            evaluate(lambda: mp.exp(mpc(q(u), q(v)) * mp.log(mpc(q(x), q(y)))), e, [x, y], 64 * (abs(u) + abs(v) + 1)), p)
    for _ in range(8):
        e = bound(rng)
        add('pi', [], e, evaluate(lambda: +mp.pi, e, []), digits_of(e))
    # The logarithm and what builds on it at 10,000 and 20,000 digits, where
    # truncations summed over thousands of series terms outgrow fixed guard bits.
    # Few cases: each costs a noticeable fraction of a second.
    for name, args, e in HIGH:
        f = REAL1.get(name) or CPLX1.get(name)
        if name == 'power':
            v = evaluate(lambda: q(args[0]) ** q(args[1]), e, args, 64)
        elif name == 'root':
            v = evaluate(lambda: realroot(q(args[0]), int(args[1])), e, args)
        elif name == 'c_power':
            v = evaluate(lambda: mp.exp(mpc(q(args[2]), q(args[3])) * mp.log(mpc(q(args[0]), q(args[1])))), e,
                         args, 64)
        elif name in REAL1:
            v = evaluate(lambda: f(q(args[0])), e, args)
        else:
            v = evaluate(lambda: f(mpc(q(args[0]), q(args[1]))), e, args)
        add(name, args, e, v, digits_of(e))

    reftable.write(sys.argv[1] if len(sys.argv) > 1 else
                   os.path.join(os.path.dirname(os.path.abspath(__file__)), 'data', 'trans_refs.txt'),
                   ['Generated by tests/rational/gen_trans_refs.py; do not edit.',
                    'name, bound (d:n for 10^-n, b:n for 2^-n), p, the real and imaginary parts of',
                    'the reference times 10^p (or "none": no result), then the arguments'], rows)


main()
