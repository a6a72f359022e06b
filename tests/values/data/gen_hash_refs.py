#!/usr/bin/env python3
# Reference tables for value hashing and SHA-1 states, from a Python model of the
# folding rules of hashvalue and of the byte and word modes, markers and type mixes
# of the SHA-1 feeders, written as C++ tables for test_hashvalue and test_sha1.
#
#   python3 tests/values/data/gen_hash_refs.py tests/values/data
#
# writes hashvalue_refs.inc and sha1_refs.inc there.
#
# Each value is described once here: the model hashes and feeds it, and its cpp()
# is the test helper call that builds the same value in C++. The octet stream
# digests come from hashlib.
import hashlib
import random
import struct
import sys
from fractions import Fraction as F

M = 0xffffffff
P = 16777619
BASIS = 0x811c9dc5
BASE = 0x23cafe00


def u32(x):
    return x & M


def fold(h, x):
    return u32(h * P) ^ u32(x)


def kind(h, t, x):
    return fold(u32(h + t), x)


def digits(n):
    n = abs(n)
    d = []
    while True:
        d.append(n & M)
        n >>= 32
        if n == 0:
            return d


def zhash(n, h):
    h = kind(h, 2, 1 if n < 0 else 0)
    for d in digits(n):
        h = fold(h, d)
    return h


def qhash(q, h):
    if q.denominator != 1:
        h = zhash(q.denominator, h)
    return zhash(q.numerator, h)


def cstr(b):
    # octal escapes: never taken for a longer escape by a following digit
    return '"' + ''.join('\\%03o' % c for c in b) + '"'


def qtext(q):
    return str(q.numerator) if q.denominator == 1 else '%d/%d' % (q.numerator, q.denominator)


# ---- the SHA-1 state model

def rol(x, n):
    return u32((x << n) | (x >> (32 - n)))


def compress(d, w):
    w = list(w)
    for i in range(16, 80):
        w.append(rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1))
    a, b, c, dd, e = d
    for i in range(80):
        if i < 20:
            f, k = (b & c) | (~b & dd), 0x5a827999
        elif i < 40:
            f, k = b ^ c ^ dd, 0x6ed9eba1
        elif i < 60:
            f, k = (b & c) | (b & dd) | (c & dd), 0x8f1bbcdc
        else:
            f, k = b ^ c ^ dd, 0xca62c1d6
        t = u32(rol(a, 5) + (f & M) + e + k + w[i])
        e, dd, c, b, a = dd, c, rol(b, 30), a, t
    return [u32(x + y) for x, y in zip(d, [a, b, c, dd, e])]


class State:
    def __init__(self):
        self.d = [0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0]
        self.count = 0
        self.buf = b''
        self.bytes = 1

    def block(self, b):
        self.d = compress(self.d, struct.unpack('>16I' if self.bytes else '<16I', b))

    def update(self, data):
        self.count += len(data)
        buf = self.buf + data
        while len(buf) >= 64:
            self.block(buf[:64])
            buf = buf[64:]
        self.buf = buf

    def chkpt(self):
        if self.buf:
            n = len(self.buf)
            self.block(self.buf + bytes(64 - n))
            self.count += 64 - n
            self.buf = b''

    def note(self, s):
        d = self.d
        d[0] ^= u32(s)
        for i in range(1, 5):
            d[i] ^= u32(s + d[i - 1] + i)

    def type(self, t):
        if t in (2, 3, 5):
            return
        d = self.d
        d[0] = u32(d[0] + t)
        for i in range(1, 5):
            d[i] = u32(d[i] + (d[i - 1] ^ (t + i)))

    def raw(self):
        return (struct.pack('<5I', *self.d) + struct.pack('<III', self.count & M, self.count >> 32, len(self.buf))
                + self.buf + bytes(64 - len(self.buf)))

    def final(self):
        n = len(self.buf)
        buf = self.buf + bytes(64 - n)
        if self.bytes:
            buf = buf[:n] + b'\x80' + buf[n + 1:]
            w = list(struct.unpack('>16I', buf))
        else:
            assert n % 4 == 0
            w = list(struct.unpack('<16I', buf))
            w[n // 4] = 0x80000000
        if n > 55:
            self.d = compress(self.d, w)
            w = [0] * 16
        bits = (self.count * 8) & ((1 << 64) - 1)
        w[14], w[15] = bits >> 32, bits & M
        self.d = compress(self.d, w)
        self.buf = b''
        r = 0
        for x in self.d:
            r = (r << 32) | x
        return r

    # feeders
    def wordmode(self):
        self.chkpt()
        self.bytes = 0

    def bytemode(self):
        if not self.bytes:
            self.chkpt()
        self.bytes = 1

    def hlong(self, v):
        self.wordmode()
        if v == 0:
            self.note(BASE + 8)
        else:
            self.note(BASE)
            self.update(struct.pack('<q', v))

    def hz(self, n):
        self.wordmode()
        if n == 0:
            self.note(BASE + 8)
            return
        self.note(BASE + 16)
        if n < 0:
            self.note(BASE + 1)
        self.update(b''.join(struct.pack('<I', x) for x in digits(n)))

    def hq(self, q):
        self.wordmode()
        self.hz(q.numerator)
        if q.denominator != 1:
            self.note(BASE + 4)
            self.hz(q.denominator)

    def hc(self, re, im):
        self.wordmode()
        if re == 0 and im == 0:
            self.note(BASE + 8)
            return
        if re != 0:
            self.hq(re)
        if im != 0:
            self.note(BASE + 2)
            self.hq(im)

    def hbytes(self, b):
        self.bytemode()
        self.update(b)

    def kind(self, t):
        self.chkpt()
        self.type(t)


# ---- values: hashvalue (hv), hash_anyvalue (feed) and the C++ maker (cpp)

class Null:
    def hv(self, h):
        return h

    def feed(self, s):
        s.chkpt()
        s.bytes = 1

    def cpp(self):
        return 'vnull()'


class Int:
    def __init__(self, n):
        self.n = n

    def hv(self, h):
        return kind(h, 2, self.n)

    def feed(self, s):
        s.kind(1)
        s.hlong(self.n)

    def cpp(self):
        return 'vint(%dL)' % self.n


class Num:
    def __init__(self, q):
        self.q = F(q)

    def hv(self, h):
        return qhash(self.q, h)

    def feed(self, s):
        s.hq(self.q)

    def cpp(self):
        return 'vnum("%s")' % qtext(self.q)


class Com:
    def __init__(self, re, im):
        self.re, self.im = F(re), F(im)

    def hv(self, h):
        if self.im != 0:
            h = qhash(self.im, h)
        return qhash(self.re, h)

    def feed(self, s):
        s.kind(3)
        s.hc(self.re, self.im)

    def cpp(self):
        return 'vcom("%s", "%s")' % (qtext(self.re), qtext(self.im))


class Str:
    def __init__(self, b):
        self.b = b if isinstance(b, bytes) else b.encode()

    def hv(self, h):
        for c in self.b:
            h = fold(h, c)
        return h

    def feed(self, s):
        s.hbytes(self.b)

    def cpp(self):
        return 'vstrn(%s, %d)' % (cstr(self.b), len(self.b))


class Lst:
    def __init__(self, elems):
        self.e = elems

    def hv(self, h):
        h = u32(h + 7)
        if not self.e:
            return h
        h = self.e[-1].hv(h)
        if len(self.e) > 1:
            h = self.e[0].hv(h)
        return h

    def feed(self, s):
        s.kind(7)
        for e in self.e:
            e.feed(s)
            s.wordmode()

    def cpp(self):
        return 'vlist({%s})' % ', '.join(e.cpp() for e in self.e)


class Mat:
    def __init__(self, bounds, elems):
        self.bounds = bounds
        size = 1
        for lo, hi in bounds:
            size *= hi - lo + 1
        self.e = elems + [Null()] * (size - len(elems))

    def hv(self, h):
        size = len(self.e)
        h = kind(h, 6, len(self.bounds))
        h = fold(h, size)
        for lo, hi in reversed(self.bounds):
            h = fold(h, lo)
            h = fold(h, hi)
        for i in range(min(16, size)):
            h = self.e[i].hv(h)
        if size >= 17:
            for i in range(16, size, size // 11 + 1):
                h = self.e[i].hv(h)
        return h

    def feed(self, s):
        s.kind(6)
        for e in self.e:
            e.feed(s)
            s.wordmode()

    def cpp(self):
        return 'vmat({%s}, {%s})' % (', '.join('{%d, %d}' % b for b in self.bounds),
                                     ', '.join(e.cpp() for e in self.e))


class Assoc:
    # Elements (index values, value) added in order; no growth below 810.
    def __init__(self, pairs, size=31):
        self.size = size
        chains = [[] for _ in range(size)]
        for idx, val in pairs:
            h = BASIS
            for i in idx:
                h = i.hv(h)
            chains[h % size].insert(0, (idx, val))
        self.order = [p for c in chains for p in c]
        self.pairs = pairs

    def hv(self, h):
        return kind(h, 8, len(self.pairs))

    def feed(self, s):
        s.kind(8)
        for idx, val in self.order:
            val.feed(s)
            s.wordmode()

    def cpp(self):
        return 'vassoc({%s})' % ', '.join('{{%s}, %s}' % (', '.join(i.cpp() for i in idx), v.cpp())
                                            for idx, v in self.pairs)


class File:
    def __init__(self, id):
        self.id = id

    def hv(self, h):
        return kind(h, 10, self.id)

    def cpp(self):
        return 'vfile(%d)' % self.id


# The synthetic generator states of the tests' helpers vrand and vrandom.
def randtable(i):
    return (i * 0x9E3779B97F4A7C15 + 12345) & ((1 << 64) - 1)


def randshuffle(i):
    return (i * 0xC2B2AE3D27D4EB4F + 777) & ((1 << 64) - 1)


class Rand:
    nbits, bitbuf, j, k, skip = 37, 0xfedcba9876543210, 13, 77, 42

    def __init__(self, seeded):
        self.seeded = seeded

    def hv(self, h):
        if not self.seeded:
            return u32(h + 11)
        h = kind(h, 11, self.j)
        for x in (self.k, self.nbits, self.skip, self.bitbuf, self.j, self.skip):
            h = fold(h, x)
        for i in range(100):
            h = fold(h, randtable(i))
        for i in range(254):
            h = fold(h, randshuffle(i))
        return h

    def feed(self, s):
        s.kind(11)
        s.hlong(self.seeded)
        s.hlong(self.nbits)
        s.update(struct.pack('<Q', self.bitbuf))
        for v in (self.j, self.k, self.skip):
            s.hlong(v)
        s.update(b''.join(struct.pack('<Q', randtable(i)) for i in range(100)))
        s.update(b''.join(struct.pack('<Q', randshuffle(i)) for i in range(256)))

    def cpp(self):
        return 'vrand(%d)' % self.seeded


class Random:
    def __init__(self, seeded, nbits=5, bitbuf=0x1234, residue=0, modulus=0):
        self.seeded, self.nbits, self.bitbuf = seeded, nbits, bitbuf
        self.residue, self.modulus = residue, modulus

    def hv(self, h):
        if not self.seeded:
            return u32(h + 12)
        h = kind(h, 12, self.nbits + self.bitbuf)
        h = zhash(self.residue, h)
        return zhash(self.modulus, h)

    def feed(self, s):
        s.kind(12)
        s.hlong(self.seeded)
        s.hlong(self.nbits)
        s.update(struct.pack('<I', self.bitbuf))
        s.hz(self.residue)
        s.hz(self.modulus)

    def cpp(self):
        return 'vrandom(%d, %d, %d, "%d", "%d")' % (self.seeded, self.nbits, self.bitbuf,
                                                    self.residue, self.modulus)


# Numeric fields of CONFIG in record order, as the test helper vconfig takes them.
CONFIG_FIELDS = ['mode', 'mode2', 'display', 'epsilonprec', 'trace', 'maxprint', 'mul2', 'sq2',
                 'pow2', 'redc2', 'tilde', 'tab', 'quomod', 'quo', 'mod', 'sqrt', 'appr', 'cfappr',
                 'cfsim', 'outround', 'round', 'leadzero', 'fullzero', 'maxscan', 'blkmaxprint',
                 'blkverbose', 'blkbase', 'blkfmt', 'velk_debug', 'resource_debug', 'user_debug',
                 'verbose_quit', 'ctrl_d', 'windows', 'cygwin', 'compile_custom', 'baseb',
                 'redecl_warn', 'dupvar_warn']


class Config:
    def __init__(self, rng, allow, eps='1/100000000000000000000'):
        self.f = {}
        for name in CONFIG_FIELDS:
            self.f[name] = rng.choice([0, 1, 3, 24, rng.randrange(-2**31, 2**31)])
        self.f['velk_debug'] = rng.randrange(-2**62, 2**62)
        self.f['maxscan'] = rng.randrange(2**40)
        self.texts = {'prompt': b'; ', 'more': b';; ', 'program': b'velk',
                      'basename': b'velk\xe9', 'version': b'1.2.3.4'}
        self.allow = allow
        self.eps = F(eps)

    def hv(self, h):
        def rot(e):
            return u32((e >> 5) | (e << 27))
        names = CONFIG_FIELDS[:CONFIG_FIELDS.index('compile_custom') + 1]
        e = u32(self.f['mode'])
        for n in names:
            e = u32(self.f[n]) ^ rot(e)
        x = rot(e) ^ (1 if self.allow else 0)
        h = kind(h, 13, x)
        for t in ('prompt', 'more', 'program', 'basename', 'version'):
            for c in self.texts[t]:
                h = fold(h, c)
        return qhash(self.eps, h)

    def feed(self, s):
        s.kind(13)
        f = self.f
        for n in ('mode', 'mode2', 'display'):
            s.hlong(f[n])
        s.hq(self.eps)
        for n in CONFIG_FIELDS[CONFIG_FIELDS.index('epsilonprec'):CONFIG_FIELDS.index('maxscan') + 1]:
            s.hlong(f[n])
        s.hbytes(self.texts['prompt'])
        s.wordmode()
        s.hbytes(self.texts['more'])
        s.wordmode()
        for n in ('blkmaxprint', 'blkverbose', 'blkbase', 'blkfmt', 'resource_debug', 'velk_debug',
                  'user_debug', 'verbose_quit', 'ctrl_d'):
            s.hlong(f[n])
        s.hbytes(self.texts['program'])
        s.hbytes(self.texts['basename'])
        for n in ('windows', 'cygwin', 'compile_custom'):
            s.hlong(f[n])
        s.hlong(1 if self.allow else 0)
        s.hbytes(self.texts['version'])
        for n in ('baseb', 'redecl_warn', 'dupvar_warn'):
            s.hlong(f[n])

    def cpp(self):
        return 'vconfig({%s}, %d, "%s")' % (', '.join('%dL' % self.f[n] for n in CONFIG_FIELDS),
                                            self.allow, qtext(self.eps))


class HashState:
    def __init__(self, fed):
        self.fed = fed
        self.s = State()
        for v in fed:
            v.feed(self.s)

    def hv(self, h):
        for c in self.s.raw():
            h = fold(h, c)
        return h

    def feed(self, s):
        raw = self.s.raw()
        s.chkpt()
        s.type(14)
        for v in (2, self.s.bytes, BASE, 64, 96):
            s.hlong(v)
        s.update(raw)
        s.wordmode()

    def cpp(self):
        return 'vhash({%s})' % ', '.join(v.cpp() for v in self.fed)


class Blk:
    def __init__(self, b, named=None):
        self.b, self.named = b, named

    def hv(self, h):
        for c in self.b:
            h = fold(h, c)
        return h

    def feed(self, s):
        if self.b:
            s.hbytes(self.b)

    def cpp(self):
        if self.named:
            return 'vnblk("%s", %s, %d)' % (self.named, cstr(self.b), len(self.b))
        return 'vblk(%s, %d)' % (cstr(self.b), len(self.b))


class Oct:
    def __init__(self, n):
        self.n = n

    def hv(self, h):
        return kind(h, 16, self.n)

    def feed(self, s):
        s.hbytes(bytes([self.n]))

    def cpp(self):
        return 'voctet(%d)' % self.n


# ---- the cases

def numbers(rng):
    out = [Num(0), Num(1), Num(-1), Num(2), Num(2**32 - 1), Num(2**32), Num(-2**64),
           Num(F(1, 2)), Num(F(-7, 3)), Num(F(-(2**100 + 7), 3**41)), Num(F(2**64 + 1, 2**95 - 1))]
    for _ in range(8):
        n = rng.randrange(-2**rng.randrange(1, 300), 2**rng.randrange(1, 300))
        d = rng.randrange(1, 2**rng.randrange(1, 200))
        out.append(Num(F(n, d)))
    return out


def main():
    rng = random.Random(20261217)
    nums = numbers(rng)
    strs = [Str(b''), Str(b'abc'), Str(b'a\0b'), Str(bytes(range(256))), Str(b'\xff\x80\x7f')]
    coms = [Com(1, 0), Com(F(-5, 3), 0), Com(1, 2), Com(0, F(-1, 4)),
            Com(F(2**70 + 1, 3), F(-(2**40), 7))]
    lists = [Lst([]), Lst([Num(5)]), Lst([Str('a'), Num(F(1, 3)), Com(0, 1)]),
             Lst([Lst([Str('x')]), Null(), Lst([])])]
    mats = [Mat([(0, 2)], [Num(1), Num(2), Num(3)]),
            Mat([(1, 2), (-1, 1)], [Num(i) for i in range(6)]),
            Mat([(0, 16)], [Num(i * 7 - 50) for i in range(17)]),
            Mat([(0, 3), (2, 6)], [Str(chr(65 + i)) for i in range(20)]),
            Mat([(0, 99)], [Num(F(i, 3)) for i in range(100)]),
            Mat([(-1, 1), (0, 1), (0, 1), (5, 7)], [Num(i) for i in range(30)]),
            Mat([(0, 40)], [])]
    states = [Rand(0), Rand(1), Random(0), Random(1, 7, 0x9876, 2**100 + 3, 2**127 - 1),
              Random(1, 0, 0, 0, 77)]
    configs = [Config(rng, 1), Config(rng, 0), Config(rng, 1, '3/7')]
    blocks = [Blk(b''), Blk(b'\0\1\2abc\xff'), Blk(bytes(rng.randrange(256) for _ in range(300))),
              Blk(b'named\0', 'hashrefs')]
    octs = [Oct(0), Oct(65), Oct(255)]
    misc = [Null(), Int(0x12345678), Int(-1), File(0), File(7), File(2**40 + 5),
            Assoc([]), Assoc([([Num(1)], Num(2)), ([Str('k')], Str('v')), ([], Null())])]
    hashes = [HashState([]), HashState([Str('abc')]), HashState([Num(1), Str('xy')])]

    values = nums + strs + coms + lists + mats + states + configs + blocks + octs + misc + hashes
    outdir = sys.argv[1] if len(sys.argv) > 1 else '.'
    sys.stdout = open(outdir + '/hashvalue_refs.inc', 'w')
    print('// Generated by tests/values/data/gen_hash_refs.py; do not edit.')
    print('// hashvalue: the maker, then the hash from the FNV basis and from 0x%08x.' % 0x9e3779b9)
    print('static const HashValueCase hashvaluecases[] = {')
    for v in values:
        print('    {"%s", [] { return %s; }, 0x%08xu, 0x%08xu},'
              % (v.cpp()[:48].replace('\\', '\\\\').replace('"', '\\"'), v.cpp(),
                 v.hv(BASIS), v.hv(0x9e3779b9)))
    print('};')

    # SHA-1 states fed a sequence of values, then finished.
    seqs = [[Null()], [Num(0)], [Num(0), Null()], [Null(), Num(0)], [Num(1)], [Num(-1)],
            [Num(F(1, 2))], [Num(1), Num(2)], [Str('ab'), Str('c')], [Str('abc')],
            [Str('ab'), Num(1), Str('c')], [Lst([Str('abc')])], [Lst([Str('a'), Str('bc')])],
            [Lst([Str('a')]), Str('bc')], [Lst([])], [Lst([Lst([Num(1)]), Null(), Str('z' * 70)])],
            [Int(7)], [Int(0)], [Oct(200), Oct(1)], [Blk(b'')], [Blk(b'block\0data'), Num(3)],
            [Blk(b'nb', 'hashrefs2'), Str('x')]]
    seqs += [[v] for v in nums + coms + mats + states + configs + hashes]
    seqs += [[Str(bytes(range(n)))] + [Num(n)] for n in (55, 56, 63, 64, 65, 119, 120)]
    seqs += [[Num(2**(32 * k) - 1)] for k in (13, 14, 15, 16)]   # word mode near the block end
    seqs += [[Assoc([([Num(i)], Num(i * i)) for i in range(12)] + [([Str('s'), Num(1)], Str('t'))])],
             [HashState([Lst([Str('abc')]), Num(5)]), Str('after')],
             [Mat([(0, 1)], [Lst([Str('in'), Num(F(-1, 3))]), Com(2, -3)])]]
    sys.stdout = open(outdir + '/sha1_refs.inc', 'w')
    print('// Generated by tests/values/data/gen_hash_refs.py; do not edit.')
    print('// SHA-1: the values fed, in order, and the digest of the finished state.')
    print('static const Sha1ValueCase sha1valuecases[] = {')
    for seq in seqs:
        s = State()
        for v in seq:
            v.feed(s)
        d = s.final()
        print('    {[] { return std::vector<VALUE>{%s}; }, "%040x"},' % (', '.join(v.cpp() for v in seq), d))
    print('};')

    print()
    # the model in byte mode is FIPS 180-1
    for n in (0, 3, 55, 56, 64, 200):
        s = State()
        s.hbytes(bytes(range(n)))
        assert '%040x' % s.final() == hashlib.sha1(bytes(range(n))).hexdigest()
    print('// hashlib: the digest of octets i * 131 + 7 (mod 256), i from 0, by length.')
    print('static const char *const sha1lengths[] = {')
    for n in range(201):
        data = bytes((i * 131 + 7) & 255 for i in range(n))
        print('    "%s",' % hashlib.sha1(data).hexdigest())
    print('};')


if __name__ == '__main__':
    main()
