#!/usr/bin/env python3
"""Writes data/ntheory_refs.txt: calls of the number-theory builtins on operands of
many sizes with the answers of independent oracles, for test_bintheory.cpp.

Each row is builtin, expected, then the arguments. Arguments are rationals ("-7/2",
"12"). The expected text is a rational, "!" and the fatal message, or "#" and an
error number.

Oracles:
  PARI/GP  isprime, nextprime, precprime, primepi, factor (smallest prime factor up
           to a limit), binomial, fibonacci, kronecker, bernfrac, eulerfrac, and the
           residue-class prime searches written out with its isprime;
  Python   math.gcd, math.lcm, math.comb, math.perm, math.factorial, fractions,
           and plain integer arithmetic (hnrmod, fcnt, popcnt, near, ...).
The small-prime builtins work on the magnitude of their argument, as the integer
layer does. Needs gp on the path (apt-get install pari-gp).

Run: python3 gen_ntheory_refs.py
"""
import math
import os
import random
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import reftable  # noqa: E402

sys.set_int_max_str_digits(0)
rng = random.Random(24)
BITS = [1, 2, 3, 5, 8, 16, 31, 32, 33, 63, 64, 65, 96, 128, 200, 333, 600, 1000]
rows = []          # (name, [args], expected or None while gp owes the answer)
gp_jobs = []       # (row index, gp expression printing the answer)


def integer(bits=None, sign=True):
    b = bits if bits is not None else rng.choice(BITS)
    n = rng.getrandbits(b) | (1 << (b - 1)) if rng.random() < 0.8 else rng.getrandbits(b)
    return -n if sign and rng.random() < 0.35 else n


def fraction():
    d = rng.choice([1, 1, 2, 3, 4, 12, 2 ** 32, 2 ** 32 + 1, integer(rng.choice(BITS[:12]), False) or 1])
    return Fraction(integer(), d)


def q(x):
    x = Fraction(x)
    return str(x.numerator) if x.denominator == 1 else "%d/%d" % (x.numerator, x.denominator)


def add(name, args, expected):
    rows.append((name, [q(a) for a in args], expected))


def add_gp(name, args, expr):
    rows.append((name, [q(a) for a in args], None))
    gp_jobs.append((len(rows) - 1, expr))


def rational_gcd(a, b):
    return Fraction(math.gcd(a.numerator, b.numerator), math.lcm(a.denominator, b.denominator))


def rational_lcm(a, b):
    if a == 0 or b == 0:
        return Fraction(0)
    return Fraction(math.lcm(a.numerator, b.numerator), math.gcd(a.denominator, b.denominator))


def divides(a, b):
    """Whether a is a multiple of b: a/b an integer (0 a multiple of everything)."""
    if a == 0:
        return True
    if b == 0:
        return False
    return (Fraction(a) / b).denominator == 1


def issquare(x):
    x = Fraction(x)
    if x < 0:
        return False
    return all(math.isqrt(v) ** 2 == v for v in (x.numerator, x.denominator))


def popcount(x, ones):
    x = Fraction(x)
    total = 0
    for v in (abs(x.numerator), x.denominator) if x.denominator != 1 else (abs(x.numerator),):
        c = bin(v).count("1")
        total += c if ones else (v.bit_length() - c if v else 0)
    return total


def fcnt(a, b):
    a, b = abs(a), abs(b)
    if a == 0 or b < 2:
        return 0
    c = 0
    while a % b == 0:
        a //= b
        c += 1
    return c


def sign(x):
    return (x > 0) - (x < 0)


# ---- divisibility, gcd and lcm
for _ in range(60):
    args = [fraction() if rng.random() < 0.3 else Fraction(integer()) for _ in range(rng.choice([1, 2, 2, 3, 5, 9]))]
    g, l = abs(args[0]), abs(args[0])
    for a in args[1:]:
        g, l = rational_gcd(g, a), rational_lcm(l, a)
    add("gcd", args, q(g))
    add("lcm", args, q(l))
for args in ([0], [0, 0], [0, -7], [-12, 18, -30], [Fraction(1, 2), Fraction(1, 3)], [1, Fraction(1, 2)],
             [Fraction(-3, 4), Fraction(9, 10), 6], [2 ** 64, 2 ** 96, -(2 ** 65)]):
    args = [Fraction(a) for a in args]
    g, l = abs(args[0]), abs(args[0])
    for a in args[1:]:
        g, l = rational_gcd(g, a), rational_lcm(l, a)
    add("gcd", args, q(g))
    add("lcm", args, q(l))

for _ in range(40):
    b = integer(rng.choice(BITS[:14]))
    a = b * integer(rng.choice(BITS[:12])) + (0 if rng.random() < 0.6 else rng.choice([1, -1, 2]))
    add("ismult", [a, b], q(int(divides(a, b))))
    m = integer(rng.choice(BITS[:14]))
    x = integer()
    y = x + m * integer(rng.choice(BITS[:8])) + (0 if rng.random() < 0.6 else 1)
    add("meq", [x, y, m], q(int(divides(x - y, m))))
    add("mne", [x, y, m], q(int(not divides(x - y, m))))
for a, b in ((0, 0), (5, 0), (0, 5), (Fraction(3, 4), Fraction(1, 4)), (Fraction(1, 4), Fraction(3, 4)),
             (Fraction(9, 2), Fraction(3, 2)), (6, Fraction(3, 2)), (7, -7), (-2 ** 70, 2 ** 35)):
    add("ismult", [a, b], q(int(divides(Fraction(a), Fraction(b)))))
add("meq", [Fraction(7, 2), Fraction(1, 2), 3], "1")
add("mne", [Fraction(7, 2), Fraction(1, 2), 3], "0")
add("meq", [5, 5, 0], "1")
add("meq", [5, 6, 0], "0")

for _ in range(30):
    r = integer(rng.choice(BITS[:13]))
    for x in (r * r, r * r + 1, r * r - 1, Fraction(r * r, (abs(r) + 2) ** 2)):
        add("issq", [x], q(int(issquare(x))))
for x in (0, 1, -1, -4, Fraction(1, 4), Fraction(1, 2), 2 ** 64, 2 ** 64 + 1):
    add("issq", [x], q(int(issquare(x))))

for _ in range(40):
    a = fraction()
    b = a + Fraction(rng.choice([0, 1, -1, 3]), rng.choice([1, 2, 2 ** 20, 2 ** 70]))
    e = Fraction(rng.choice([0, 1, 1, 3]), rng.choice([1, 2 ** 20, 2 ** 70])) * rng.choice([1, -1])
    add("near", [a, b, e], q((0 if a == b else 1) if e == 0 else sign(abs(a - b) - abs(e))))

for _ in range(40):
    b = rng.choice([2, 3, 10, -3, 2 ** 32, 2 ** 32 + 1, 0, 1, -1, integer(rng.choice(BITS[:10]))])
    k = rng.randrange(0, 40)
    a = integer(rng.choice(BITS[:10])) * (b ** k if abs(b) > 1 else 1)
    add("fcnt", [a, b], q(fcnt(a, b)))
for a, b in ((0, 3), (81, 3), (-81, -3), (2 ** 100, 2), (7, 7), (5, 1)):
    add("fcnt", [a, b], q(fcnt(a, b)))

for _ in range(40):
    g = rng.choice([1, 1, 2, 3, 65537, integer(33, False) | 1])
    a, b = integer() * g, integer() * g
    add("isrel", [a, b], q(int(math.gcd(a, b) == 1)))
for a, b in ((0, 1), (0, 0), (1, 0), (0, 2), (2, 3), (-4, 6), (2 ** 64 + 1, 2 ** 64)):
    add("isrel", [a, b], q(int(math.gcd(a, b) == 1)))

for _ in range(30):
    x = fraction()
    add("popcnt", [x], q(popcount(x, True)))
    add("popcnt", [x, 0], q(popcount(x, False)))
    add("popcnt", [x, 5], q(popcount(x, True)))
for x in (0, 1, 7, 8, -8, Fraction(7, 8)):
    add("popcnt", [x], q(popcount(x, True)))
    add("popcnt", [x, 0], q(popcount(x, False)))

for _ in range(60):
    h = integer(rng.choice([1, 2, 5, 20, 40, 64, 100]), False) or 1
    n = rng.choice([1, 2, 5, 31, 32, 33, 63, 64, 65, 100, 257, 1000, 3000])
    r = rng.choice([-1, 0, 1])
    m = h * 2 ** n + r
    v = integer(rng.choice([1, 8, 64, 200, 1000, 2 * n + 64, 3 * n + 200]))
    add("hnrmod", [v, h, n, r], q(v % m))

# ---- small primes: GP answers for the magnitude
EDGES = [0, 1, 2, 3, 4, 5, 65519, 65520, 65521, 65522, 65536, 65537, 65538, 2 ** 31 - 1, 2 ** 31,
         4294967279, 4294967290, 4294967291, 4294967292, 4294967294, 4294967295]
small = EDGES + [rng.randrange(0, 2 ** rng.choice([8, 16, 17, 20, 24, 28, 31, 32])) for _ in range(80)]
for n in small:
    for s in (1, -1) if n else (1,):
        v = s * n
        add_gp("isprime", [v], "isprime(%d)" % n)
        if n < 4294967291:
            add_gp("nextprime", [v], "nextprime(%d)" % (n + 1) if n >= 2 else "2")
        else:
            add("nextprime", [v], "4294967311")
        add_gp("prevprime", [v], "if(%d<=2,0,precprime(%d))" % (n, n - 1))
for v in (2 ** 32 + 1, 2 ** 64 + 1, -(2 ** 32 + 1), 3 ** 50):
    add("isprime", [v], "!isprime argument is an odd value > 2^32")
    add("isprime", [v, -1], "-1")
add("isprime", [2 ** 32], "0")
add("isprime", [2 ** 80], "0")
add("isprime", [Fraction(1, 2)], "!non-integral arg for builtin function isprime")
add("isprime", [Fraction(1, 2), 0], "0")
add("isprime", [7, Fraction(1, 2)], "!2nd isprime arg must be an integer")
add("isprime", [2 ** 32 + 1, Fraction(1, 2)], "!2nd isprime arg must be an integer")
for v in (2 ** 32, -(2 ** 32), 2 ** 90):
    add("nextprime", [v], "!nextprime arg 1 is >= 2^32")
    add("nextprime", [v, 7], "7")
    add("prevprime", [v], "!prevprime arg 1 is >= 2^32")
    add("prevprime", [v, -2], "-2")
    add("pix", [v], "0" if v < 0 else "!pix arg 1 is >= 2^32")
    add("pix", [v, -1], "0" if v < 0 else "-1")
add("nextprime", [Fraction(5, 2)], "!non-integral arg 1 for builtin function nextprime")
add("nextprime", [Fraction(5, 2), 9], "9")
add("nextprime", [5, Fraction(1, 3)], "!2nd nextprime arg must be an integer")
add("prevprime", [Fraction(5, 2)], "!non-integral arg 1 for builtin function prevprime")
add("prevprime", [Fraction(5, 2), 0], "0")
add("prevprime", [5, Fraction(1, 3)], "!2nd prevprime arg must be an integer")
add("pix", [Fraction(5, 2)], "!non-integral arg 1 for builtin function pix")
add("pix", [Fraction(5, 2), 3], "3")
add("pix", [5, Fraction(1, 3)], "!2nd pix arg must be an integer")

# pix around the table's block boundaries: 1024 below 2^18, 2^18 above, and the
# half-block bits that choose the direction of the walk
pixes = set([0, 1, 2, 3, 1023, 1024, 1025, 65520, 65521, 65535, 65536, 2 ** 18 - 1, 2 ** 18, 2 ** 18 + 1,
              4294705151, 4294705152, 4294967291, 4294967294, 4294967295])
for k in (1, 2, 5, 63, 64, 100, 255):
    for d in (-1, 0, 1, 511, 512, 513):
        pixes.add(1024 * k + d)
for k in (1, 2, 7, 100, 4000, 16383):
    for d in (-1, 0, 1, 2 ** 17 - 1, 2 ** 17):
        pixes.add(2 ** 18 * k + d)
pixes.update(rng.randrange(0, 2 ** 20) for _ in range(20))
pixes.update(rng.randrange(0, 2 ** 32) for _ in range(3))
for n in sorted(pixes):
    add_gp("pix", [n], "primepi(%d)" % n)
add("pix", [-5], "0")

# factor: the smallest prime factor of the magnitude up to the limit and below it
SPF = "spf(n,lim)=my(f);n=abs(n);if(lim<2||n<2,return(1));f=factor(n,min(lim,2^20)+1);" \
      "for(i=1,#f~,if(f[i,1]<=lim&&f[i,1]<n&&isprime(f[i,1]),return(f[i,1])));" \
      "forprime(p=2^20,min(lim,sqrtint(n)),if(n%p==0,return(p)));1"
for _ in range(60):
    p = rng.choice([2, 3, 7, 101, 65521, 65537, 1048583, integer(rng.choice([8, 16, 20]), False) | 1])
    n = p * integer(rng.choice(BITS[:12]), True) if rng.random() < 0.7 else integer(rng.choice(BITS[:14]))
    lim = rng.choice([None, 1, 2, 3, 5, 100, 65536, 2 ** 20, 2 ** 21])
    if lim is None:
        # The default limit runs to 2^32 - 1: keep the rows whose answer GP finds
        # below 2^21 (the others would cost the library seconds of trial division).
        add_gp("factor", [n], 'my(f=spf(%d,2^21));if(f>1||abs(%d)<2^42,f,"skip")' % (n, n))
    else:
        add_gp("factor", [n, lim], "spf(%d,%d)" % (n, lim))
for n, lim, want in ((91, None, "7"), (13, None, "1"), (91, 5, "1"), (1, None, "1"), (0, None, "2"),
                     (2, None, "1"), (4, None, "2"), (49, 7, "7"), (49, 6, "1"), (10, -3, "1"),
                     (1048583 * 4294967291, None, "1048583"), (16777259 * 4294967291, None, "16777259"),
                     (16777259 * 16777259 * 3 ** 40, 16777258, "3"), (16777259 * 4294967291, 16777258, "1")):
    add("factor", [n] + ([] if lim is None else [lim]), want)
add("factor", [10, 2 ** 32], "!limit >= 2^32 for builtin factor")
add("factor", [10, 2 ** 32, -1], "-1")
add("factor", [Fraction(1, 2), 10, -1], "-1")
add("factor", [Fraction(1, 2)], "!non-integral arg 1 for builtin pfactor")
add("factor", [10, Fraction(1, 2)], "!non-integral arg 2 for builtin factor")
add("factor", [10, Fraction(1, 2), 5], "5")
add("factor", [10, 5, Fraction(1, 2)], "!3rd factor arg must be an integer")

# residue-class searches: the integer layer's order written out with GP's isprime
CAND = (
    "pt(x)=isprime(abs(x))\n"
    "nc(z,r,m)=my(c,t,s);m=abs(m);if(m==0,return(if(r>z&&pt(r),r,0)));if(z==0&&m==1,return(2));"
    "t=(r-z)%m;c=z+if(t,t,m);if(pt(c),return(c));if(gcd(c,m)!=1,return(0));"
    "if(c%2==0,c+=m;if(pt(c),return(c)));s=if(m%2,2*m,m);while(!pt(c),c+=s);c\n"
    "pc(z,r,m)=my(c,t,s,r0);m=abs(m);if(m==0,return(if(r>0&&r<z&&pt(r),r,0)));"
    "t=(z-r)%m;c=z-if(t,t,m);if(c<0,return(0));if(pt(c),return(c));"
    "if(gcd(c,m)!=1,r0=c%m;if(pt(r0),return(r0));if(r0!=0,return(0));return(if(pt(m),m,0)));"
    "if(c%2==0,c-=m;if(c<0,return(0));if(pt(c),return(c)));s=if(m%2,2*m,m);"
    "while(c>=0&&!pt(c),c-=s);if(c>=0,return(c));if(c+m==2,2,0)"
)
for _ in range(50):
    z = integer(rng.choice([4, 8, 16, 32, 64, 100, 200, 300]), rng.random() < 0.1)
    form = rng.choice([1, 2, 4, 5, 5, 5])
    m = rng.choice([1, 2, 3, 4, 6, 10, 30, 210, 0, 2 ** 32, integer(rng.choice([8, 20, 40]), False) or 1])
    r = rng.randrange(-3 * max(m, 1), 3 * max(m, 1)) if form == 5 else 0
    if form < 5:
        m, r = 1, 0
    args = [z, 20, 1, r, m][:form]
    add_gp("nextcand", args, "nc(%d,%d,%d)" % (z, r, m))
    add_gp("prevcand", args, "pc(%d,%d,%d)" % (z, r, m))
add("nextcand", [100], "101")
add("nextcand", [100, 1, 1, 3, 4], "103")
add("nextcand", [0], "2")
add("prevcand", [3], "2")
add("prevcand", [2], "0")
for name in ("nextcand", "prevcand"):
    add(name, [10, 2 ** 24], "!prevcand count arg (2nd) must be < 2^24")
    add(name, [10, -(2 ** 24)], "!prevcand count arg (2nd) must be < 2^24")
    add(name, [10, 2 ** 64], "!prevcand count arg (2nd) must be < 2^24")
    add(name, [Fraction(1, 2)], "!%s search arg (1st) must be an integer" % name)
    add(name, [10, Fraction(1, 2)], "!%s count arg (2nd) must be an integer or omitted" % name)
    add(name, [Fraction(1, 2), Fraction(1, 2)], "!%s count arg (2nd) must be an integer or omitted" % name)
    add(name, [10, 1, Fraction(1, 2)], "!%s skip arg (3rd) must be an integer or omitted" % name)
add("nextcand", [10, 1, 1, Fraction(1, 2)], "!nextcand 5th args must be integer")
add("nextcand", [10, 1, 1, 1, Fraction(1, 2)], "!nextcand 5th args must be integer")
add("prevcand", [10, 1, 1, Fraction(1, 2)], "!prevcand 4th arg must both be integer")
add("prevcand", [10, 1, 1, Fraction(1, 2), 4], "!prevcand 4th arg must both be integer")
add("prevcand", [10, 1, 1, Fraction(1, 2), Fraction(1, 2)], "!prevcand 5th arg must both be integer")

for _ in range(30):
    n = integer(rng.choice([8, 16, 32, 64, 100, 200]), False)
    add_gp("ptest", [n, 20], "isprime(%d)" % n)
add("ptest", [Fraction(1, 2)], "!Bad arguments for ptest")
add("ptest", [7, 2 ** 24], "!ptest count >= 2^24")

# ---- misuse of the other numeric rows
add("fcnt", [Fraction(1, 2), 3], "!Non-integral argument for fcnt")
add("fcnt", [4, Fraction(1, 2)], "!Non-integral argument for fcnt")
add("isrel", [Fraction(1, 2), 3], "!Non-integer for isrel")
add("isrel", [3, Fraction(1, 2)], "!Non-integer for isrel")
HNR = ["!1st arg of hnrmod (v) must be an integer", "!2nd arg of hnrmod (h) must be an integer > 0",
       "!3rd arg of hnrmod (n) must be an integer > 0", "!4th arg of hnrmod (r) must be -1, 0 or 1"]
for args, want in (([Fraction(1, 2), 1, 1, 1], 0), ([10, 0, 1, 1], 1), ([10, -3, 1, 1], 1), ([10, Fraction(3, 2), 1, 1], 1),
                   ([10, 1, 0, 1], 2), ([10, 1, -1, 1], 2), ([10, 1, Fraction(1, 2), 1], 2), ([10, 1, 1, 2], 3),
                   ([10, 1, 1, -2], 3), ([10, 1, 1, Fraction(1, 2)], 3), ([10, 1, 1, 2 ** 32 + 1], 3)):
    add("hnrmod", args, HNR[want])

# ---- rows wired to the rational layer, through the table
for n in list(range(-40, 41)) + [rng.randrange(100, 20000) for _ in range(12)] + [-97, -1000]:
    add_gp("fib", [n], "fibonacci(%d)" % n)
# jacobi answers 0 for a negative a, and for b = 1 unless a is 1
for _ in range(60):
    b = integer(rng.choice(BITS[:14]), False) | 1
    a = integer(sign=False)
    if b == 1:
        add("jacobi", [a, b], "1" if a == 1 else "0")
    else:
        add_gp("jacobi", [a, b], "kronecker(%d,%d)" % (a, b))
for a, b, want in ((-1, 29, "0"), (-2, 7, "0"), (0, 7, "0"), (2, 7, "1"), (3, 7, "-1"), (3, 9, "0"),
                   (4, 1, "0"), (1, 1, "1"), (5, 8, "0"), (5, -7, "0")):
    add("jacobi", [a, b], want)
for _ in range(40):
    n = rng.randrange(0, 300)
    k = rng.randrange(0, n + 3)
    add("perm", [n, k], q(math.perm(n, k)))

# ---- combinatorial value rows
for n in range(0, 201):
    add_gp("bernoulli", [n], "bernfrac(%d)" % n)
    add_gp("euler", [n], "eulerfrac(%d)" % n)
for n in (-1, -2, -200):     # negative indices: 0
    add("bernoulli", [n], "0")
    add("euler", [n], "0")
for n in (2 ** 31, 2 ** 64):
    add("bernoulli", [n], "#10358")
    add("euler", [n], "#10359")
add("bernoulli", [Fraction(1, 2)], "#10358")
add("euler", [Fraction(1, 2)], "#10359")
for n in list(range(-3, 40)) + [100, 257, 1000, 5000]:
    add("catalan", [n], q(math.comb(2 * n, n) // (n + 1) if n >= 0 else 0))
for n in (Fraction(1, 2), 2 ** 31, -(2 ** 31), 2 ** 64):
    add("catalan", [n], "#10357")
for _ in range(60):
    n = integer(rng.choice([2, 5, 8, 10, 12, 16, 20]), rng.random() < 0.3)
    k = rng.randrange(-2, 400) if rng.random() < 0.5 else rng.randrange(-2, 40)
    add_gp("comb", [n, k], "if(%d<0,0,binomial(%d,%d))" % (k, n, k))
for _ in range(20):
    n = rng.randrange(0, 3000)
    k = rng.randrange(0, n + 2)
    add("comb", [n, k], q(math.comb(n, k)))
for _ in range(12):
    a = fraction()
    k = rng.randrange(2, 12)
    p = Fraction(1)
    for i in range(k):
        p = p * (a - i) / (i + 1)
    add("comb", [a, k], q(p))
add("comb", [5, 2], "10")
add("comb", [5, -1], "0")
add("comb", [5, 0], "1")
add("comb", [Fraction(7, 3), 1], "7/3")
add("comb", [5, Fraction(1, 2)], "#10355")
add("comb", [Fraction(1, 2), 2 ** 31], "#10356")
add("comb", [2 ** 40, 2 ** 33], "#10356")
for n in list(range(0, 30)) + [100, 1000, 3000]:
    add("fact", [n], q(math.factorial(n)))
add("fact", [-1], "!Negative argument for factorial")
add("fact", [Fraction(1, 2)], "!Non-integral factorial")
add("fact", [2 ** 32], "!Very large factorial")


def run_gp():
    prog = [SPF, CAND]
    for i, expr in gp_jobs:
        prog.append('print("@%d ", %s)' % (i, expr))
    out = subprocess.run(["gp", "-q", "-f", "--default", "parisizemax=1000000000"], input="\n".join(prog) + "\n",
                         capture_output=True, text=True, check=True).stdout
    answers = {}
    for line in out.splitlines():
        if line.startswith("@"):
            k, v = line[1:].split(" ", 1)
            answers[int(k)] = v.strip()
    for i, _ in gp_jobs:
        name, args, _ = rows[i]
        rows[i] = (name, args, answers[i])


def main():
    run_gp()
    reftable.write(sys.argv[1] if len(sys.argv) > 1 else
                   os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "ntheory_refs.txt"),
                   ["Generated by tests/builtins/gen_ntheory_refs.py; do not edit.",
                    "builtin, the oracles' answer, then the arguments"],
                   [[name, want] + args for name, args, want in rows if want != "skip"])


main()
