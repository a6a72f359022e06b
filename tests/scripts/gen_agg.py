#!/usr/bin/env python3
"""Writes the aggregate builtins' script cases agg_*.vlk with their expected
output agg_*.out, each computed by a Python model of the builtin: lists and
strings as Python sequences, matrices as flat lists, blocks as bytearrays,
determinants and products with fractions (checked against PARI/GP's matdet when
gp is installed). Also writes agg_listing, the builtin listing from the table's fixture in
tests/builtins. Run from this folder: python3 gen_agg.py"""
import os
import random
import sys
from fractions import Fraction as F

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../builtins/data"))
from matmodel import det, gpcheck, qs  # noqa: E402

rng = random.Random(2626)


def lit(v):
    """The value as a script literal."""
    if isinstance(v, str):
        return '"%s"' % v
    return qs(v)


def shown(v):
    """The value as print shows it in fraction mode; null as the word null."""
    if v is None:
        return "null"
    if isinstance(v, str):
        return v
    return qs(v)


def listlit(xs):
    return "list(%s)" % ", ".join(lit(x) for x in xs)


def matlit(name, xs):
    return "mat %s[%d] = {%s}" % (name, len(xs), ", ".join(lit(x) for x in xs))


PRINTR = 'print isnull(r) ? "null" : r'
PRINTL = 'for (i = 0; i < size(%s); i++) print %s[i],; print'


def seqline(xs):
    return "".join("%s " % shown(x) for x in xs)


class Case:
    def __init__(self, name, comment):
        self.name = name
        # N: the null value, taken from an empty list
        self.lines = ["## " + comment, 'x = config("mode", "frac"); x = errmax(-1); E = list(); N = pop(E)']
        self.out = []

    def cmd(self, line, *out):
        self.lines.append(line)
        self.out.extend(out)

    def write(self):
        with open(self.name + ".vlk", "w") as f:
            f.write("\n".join(self.lines) + "\n")
        with open(self.name + ".out", "w") as f:
            f.write("".join(o + "\n" for o in self.out))


# ---- the list mutators, in random sequences
def mutators():
    c = Case("agg_mutators", "Random sequences of the list mutators against a Python list.")
    for seq in range(4):
        model = []
        c.cmd("L = list()")
        for step in range(60):
            v = rng.randint(-50, 50)
            op = rng.randrange(6)
            n = len(model)
            if op == 0:
                line, res = "r = append(L, %d, %d)" % (v, v + 1), None
                model += [v, v + 1]
            elif op == 1:
                line, res = "r = push(L, %d, %d)" % (v, v + 1), None
                model[:0] = [v + 1, v]
            elif op == 2:
                i = rng.randint(0, n)
                line, res = "r = insert(L, %d, %d, %d)" % (i, v, v + 2), None
                model[i:i] = [v, v + 2]
            elif op == 3 and n:
                i = rng.randrange(n)
                line, res = "r = delete(L, %d)" % i, model.pop(i)
            elif op == 4:
                line, res = "r = pop(L)", model.pop(0) if model else None
            else:
                line, res = "r = remove(L)", model.pop() if model else None
            c.cmd("%s; %s; %s" % (line, PRINTR, PRINTL % ("L", "L")), shown(res), seqline(model))
    # refusals leave the list as it was
    c.cmd("L = list(1, 2); x = protect(L, 0x20); print append(L, 3), push(L, 3), pop(L), remove(L)",
          "Error 10402 Error 10401 Error 10403 Error 10404")
    c.cmd("print insert(L, 0, 3), delete(L, 0), size(L)", "Error 10399 Error 10400 2")
    c.cmd("M = 5; print append(M, 1), insert(M, 0, 1), delete(M, 0), push(M, 1)",
          "Error 10178 Error 10175 Error 10179 Error 10177")
    c.cmd("K = list(1); print insert(K, 1/2, 1), delete(K, \"0\")", "Error 10176 Error 10180")
    c.write()


# ---- head, tail and segment of lists and strings
def segment(s, i, j, string):
    n = len(s)
    if n == 0:
        return s[:0]
    if string and (i < 0 or i >= n) and (j < 0 or j >= n):
        return s[:0]
    if not string and ((i < 0 and j < 0) or (i >= n and j >= n)):
        return s[:0]
    i, j = min(max(i, 0), n - 1), min(max(j, 0), n - 1)
    return s[i:j + 1] if i <= j else s[j:i + 1][::-1]


def sublists():
    c = Case("agg_sublists", "head, tail and segment of lists and strings against Python slices.")
    for s in ["", "q", "abcdefg"]:
        for string in (True, False):
            x = lit(s) if string else listlit(list(s))
            c.cmd("X = %s" % x)
            n = len(s)
            for k in range(-9, 10, 2):
                h = (segment(s, 0, k - 1, string) if k > 0 else
                     segment(s, -k - 1, 0, string) if k < 0 else "")
                t = (segment(s, n - k, n - 1, string) if k > 0 else
                     segment(s, n - 1, n + k, string) if k < 0 else "")
                for name, want in (("head", h), ("tail", t)):
                    if string:
                        c.cmd('r = %s(X, %d); print "[" + r + "]"' % (name, k), "[%s]" % want)
                    else:
                        c.cmd("r = %s(X, %d); %s" % (name, k, PRINTL % ("r", "r")), seqline(want))
                for j in (None, -8, -1, 0, 3, 9):
                    args = "%d" % k if j is None else "%d, %d" % (k, j)
                    want = segment(s, k, k if j is None else j, string)
                    if string:
                        c.cmd('r = segment(X, %s); print "[" + r + "]"' % args, "[%s]" % want)
                    else:
                        c.cmd("r = segment(X, %s); %s" % (args, PRINTL % ("r", "r")), seqline(want))
    c.cmd("print head(list(1), 2^31), tail(list(1), 1/2), segment(5, 0), segment(\"ab\", 0, 2^32)",
          "Error 10319 Error 10322 Error 10308 Error 10310")
    c.write()


# ---- search and rsearch with every kind of start and end
def window(n, s, e, back, argc):
    """start and end after the rules, or None for a null result; "err" for a
    refused end."""
    if back and e == "null":
        return "err"
    start, end = 0, n
    if isinstance(s, int):
        start = max(0, n + s) if s < 0 else s
    if isinstance(e, int):
        end = n if e > n else n + e if e <= 0 else e
    if back and argc < 4:
        end = min(start + 1, n) if isinstance(s, int) else n
        start = 0
    return (start, end)


def find(hay, needle, string, back, start, end):
    if start >= end:
        return None
    if string and needle == "":
        return start
    width = len(needle) if string else 1
    hits = [p for p in range(start, end - width + 1)
            if (hay[p:p + width] == needle if string else hay[p] == needle)]
    if not hits:
        return None
    return hits[-1] if back else hits[0]


def searches():
    c = Case("agg_search", "search and rsearch of strings, lists and matrices against a Python model.")
    positions = [None, "null"] + list(range(-8, 9, 3)) + [2**40, -2**40]
    for hay in ["", "abcab", "aaaba"]:
        c.cmd("S = %s; L = %s" % (lit(hay), listlit(list(hay))))
        if hay:
            c.cmd(matlit("M", list(hay)))
        for back in (False, True):
            name = "rsearch" if back else "search"
            for s in positions:
                for e in positions:
                    if s is None and e is not None:
                        continue
                    if rng.random() < 0.6:
                        continue
                    argc = 2 if s is None else 3 if e is None else 4
                    extra = "".join(", %s" % ("N" if x == "null" else str(x))
                                    for x in (s, e) if x is not None)
                    w = window(len(hay), s, e, back, argc)
                    targets = [("S", "ab", True), ("L", "a", False)] + ([("M", "b", False)] if hay else [])
                    for var, needle, string in targets:
                        if w == "err":
                            want = "Error 10130"
                        else:
                            r = find(hay, needle, string, back, *w)
                            want = "null" if r is None else str(r)
                        c.cmd('r = %s(%s, "%s"%s); %s' % (name, var, needle, extra, PRINTR), want)
    c.cmd('print search(list(5, 6, 5), 5, 1), rsearch(list(5, 6, 5), 5), search(list(5), 7, 0, 1/2)',
          "2 2 Error 10124")
    c.cmd('print rsearch(list(5), 5, 0, 1/2), search(1, 1), rsearch("ab", 1), search(L, 1, "x")',
          "Error 10130 Error 10121 Error 10128 Error 10123")
    c.write()


# ---- sorted, reversed and joined copies
def sortkey(v):
    return (1, v) if isinstance(v, str) else (0, F(v))


def copies():
    c = Case("agg_sort", "sort, reverse and join against Python's stable sort, numbers before strings.")
    for trial in range(25):
        n = rng.randint(0, 12)
        xs = []
        for _ in range(n):
            if rng.random() < 0.35:
                xs.append("".join(rng.choice("abc") for _ in range(rng.randint(0, 2))))
            else:
                xs.append(F(rng.randint(-9, 9), rng.randint(1, 3)))
        c.cmd("L = %s" % listlit(xs))
        c.cmd("r = sort(L); %s" % (PRINTL % ("r", "r")), seqline(sorted(xs, key=sortkey)))
        c.cmd("r = reverse(L); %s" % (PRINTL % ("r", "r")), seqline(xs[::-1]))
        if xs:
            c.cmd(matlit("M", xs) + "; r = sort(M); %s" % (PRINTL % ("r", "r")),
                  seqline(sorted(xs, key=sortkey)))
        ys = [rng.randint(0, 9) for _ in range(rng.randint(0, 4))]
        c.cmd("r = join(L, %s, L); %s" % (listlit(ys), PRINTL % ("r", "r")), seqline(xs + ys + xs))
        c.cmd("%s; print size(L)" % (PRINTL % ("L", "L")), seqline(xs), str(len(xs)))
    c.cmd('r = reverse("abc"); print r, sort(list()), size(reverse(list()))', "cba list (0 elements, 0 nonzero) 0")
    c.write()


# ---- matrix functions against fractions
def matrices():
    c = Case("agg_matrix", "det, mattrace, mattrans, cp and dp against Python's fractions.")
    dets = []
    for trial in range(20):
        n = rng.randint(1, 5)
        m = [[F(rng.randint(-30, 30), rng.randint(1, 4)) for _ in range(n)] for _ in range(n)]
        if trial % 5 == 2 and n > 1:
            m[-1] = [3 * x for x in m[0]]
        flat = [x for r in m for x in r]
        c.cmd("mat M[%d,%d] = {%s}" % (n, n, ", ".join(qs(x) for x in flat)))
        c.cmd("print det(M), mattrace(M)", "%s %s" % (qs(det(m)), qs(sum(m[i][i] for i in range(n)))))
        dets.append((m, det(m)))
        rows, cols = rng.randint(1, 3), rng.randint(1, 3)
        t = [[F(rng.randint(-9, 9)) for _ in range(cols)] for _ in range(rows)]
        c.cmd("mat T[%d,%d] = {%s}; r = makelist(%d); x = copy(mattrans(T), r); %s" % (
            rows, cols, ", ".join(qs(x) for r in t for x in r), rows * cols, PRINTL % ("r", "r")),
            seqline([t[i][j] for j in range(cols) for i in range(rows)]))
        a = [F(rng.randint(-20, 20), rng.randint(1, 5)) for _ in range(3)]
        b = [F(rng.randint(-20, 20), rng.randint(1, 5)) for _ in range(3)]
        cross = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
        c.cmd("mat A[3] = {%s}; mat B[3] = {%s}; r = cp(A, B); %s; print dp(A, B)" % (
            ", ".join(map(qs, a)), ", ".join(map(qs, b)), PRINTL % ("r", "r")),
            seqline(cross), qs(sum(x * y for x, y in zip(a, b))))
    c.cmd("mat Z[2,3]; print det(Z), mattrace(Z), matmax(Z, 2^32 + 1), indices(Z, 2^31)",
          "Error 10156 Error 10241 Error 10162 Error 10334")
    c.cmd("mat Y[2,2,2]; print det(Y), mattrans(Y), cp(Z, Z), dp(A, Z)",
          "Error 10155 Error 10153 Error 10164 Error 10167")
    c.write()
    gpcheck([m for m, _ in dets])


# ---- copies between blocks and strings against bytearrays
class Blk:
    def __init__(self, data, chunk):
        self.chunk = chunk
        self.maxsize = chunk * ((len(data) + chunk) // chunk)
        self.store = bytearray(data) + bytearray(self.maxsize - len(data))
        self.datalen = len(data)

    def write(self, at, octets):
        end = at + len(octets)
        if end >= self.maxsize:
            size = self.chunk * (end // self.chunk + 1)
            self.store += bytearray(size - self.maxsize)
            self.maxsize = size
        self.store[at:end] = octets
        self.datalen = max(self.datalen, end)

    def shown(self):
        head = "chunksize = %d, maxsize = %d, datalen = %d" % (self.chunk, self.maxsize, self.datalen)
        body = "".join("%02x" % b for b in self.store[:min(self.datalen, 30)])
        return [head, "\t" + body + ("..." if self.datalen > 30 else "")]


def blockcopies():
    c = Case("agg_copy", "copy and blkcpy between blocks and strings against bytearrays.")
    for trial in range(30):
        chunks = [rng.choice([4, 8, 16]) for _ in range(2)]
        datas = [bytes(rng.randrange(97, 123) for _ in range(rng.randint(0, 10))) for _ in range(2)]
        blks = [Blk(d, ch) for d, ch in zip(datas, chunks)]
        text = bytearray(b"0123456789")
        c.cmd("B0 = blk(%d, %d); B1 = blk(%d, %d); T = \"0123456789\"" % (
            len(datas[0]), chunks[0], len(datas[1]), chunks[1]))
        for k, d in enumerate(datas):
            for i, o in enumerate(d):
                c.cmd("B%d[%d] = %d" % (k, i, o))
        for step in range(6):
            kinds = ["B0", "B1", "T"]
            src, dst = rng.choice(kinds), rng.choice(kinds)
            if src == dst == "T":
                continue
            srclen = len(text) if src == "T" else blks[int(src[1])].datalen
            dstlen = len(text) if dst == "T" else blks[int(dst[1])].datalen
            si = rng.choice([None, rng.randint(0, srclen + 1)])
            n = rng.choice([None, rng.randint(0, srclen + 1)])
            di = rng.choice([None, rng.randint(0, dstlen + 12)])
            srcbytes = bytes(text) if src == "T" else bytes(blks[int(src[1])].store[:srclen])
            s0 = si or 0
            want = None
            if dst == "T":
                at = di or 0
                cnt = srclen - s0 if n is None or n > srclen - s0 else n
                cnt = max(0, min(cnt, len(text) - at))
                text[at:at + cnt] = srcbytes[s0:s0 + cnt]
            elif (src == "T" and s0 >= srclen) or s0 > srclen:
                want = "Error 10214"
            else:
                cnt = srclen - s0 if n is None else n
                if cnt > srclen - s0:
                    want = "Error 10217"
                elif cnt > 0:
                    b = blks[int(dst[1])]
                    b.write(b.datalen if di is None else di,
                            srcbytes[s0:s0 + cnt] + (b"\0" if src == "T" else b""))
            args = [si, n, di]
            while args and args[-1] is None:
                args.pop()
            if rng.random() < 0.5:
                call = "copy(%s, %s%s)" % (src, dst, "".join(", " + ("N" if a is None else str(a))
                                                               for a in args))
            else:
                bargs = [n, di, si]
                while bargs and bargs[-1] is None:
                    bargs.pop()
                call = "blkcpy(%s, %s%s)" % (dst, src, "".join(", " + ("N" if a is None else str(a))
                                                              for a in bargs))
            c.cmd("r = %s; %s" % (call, PRINTR), want or "null")
            c.cmd("print B0", *blks[0].shown())
            c.cmd("print B1", *blks[1].shown())
            c.cmd("print T", text.decode())
    # A named block that may not move refuses growth and changes nothing; a copy
    # that fits still lands.
    c.cmd('NB = blk("aggcopy", 2, 4); x = protect(NB, 0x20); print copy("abcd", NB), copy("a", NB, 0, 1, 0)',
          "Error 10229 ")
    c.cmd("print NB", "block 0: aggcopy", "\tchunksize = 4, maxsize = 4, datalen = 2", "\t6100")
    c.cmd('s = "hello"; t = s; x = copy("J", s); print s, t', "Jello hello")
    c.write()


# ---- the builtin listing, from the table's hand-kept fixture
def listing():
    import ast
    import re
    rows = []
    with open("../builtins/builtin_rows.inc") as f:
        text = f.read()
    for m in re.finditer(r'\{"(\w+)", (\d+), (\d+), \d+, \d+, \'.\',\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}', text):
        name, lo, hi = m.group(1), int(m.group(2)), int(m.group(3))
        desc = "".join(ast.literal_eval(p) for p in re.findall(r'"(?:[^"\\]|\\.)*"', m.group(4)))
        counts = "%d+" % lo if hi == 1024 else "%d" % lo if lo == hi else "%d-%d" % (lo, hi)
        rows.append("%-14s %-6s%s" % (name, counts, desc))
    assert len(rows) == 304, len(rows)
    with open("agg_listing.vlk", "w") as f:
        f.write("## mode: stdin\n## The builtin listing, with the rest of the script waiting on standard input.\n"
                "show builtin\nprint \"after the listing\"\n")
    with open("agg_listing.out", "w") as f:
        f.write("\nName\tArgs\tDescription\n\n" + "".join(r + "\n" for r in rows) + "\nafter the listing\n")


mutators()
sublists()
searches()
copies()
matrices()
blockcopies()
listing()
