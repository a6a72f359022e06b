#!/usr/bin/env python3
"""Writes data/string_refs.txt: calls of the string builtins on random byte strings
(NULs and bytes 128-255 included) with the answers Python's bytes operations give on
the same bytes, for test_bistring.cpp.

Each row is builtin, expected, then the arguments; bytes outside 32-126 are written
as escapes, so NULs inside are kept. An argument is "s:" and a string's bytes, "n:"
and a rational, "o:" and an octet's value (0 to 255). The expected text is "s:" and
a string's bytes, a rational, "#" and an error number, or "!" and a fatal message.

The Python operations:
  strlen, strcat, strpos  the bytes before the first NUL: len, b"".join, find + 1
  substr(s, b, c)         s[max(b, 1) - 1:][:c]
  strcmp, strcasecmp      order of the whole bytes (of bytes.lower() for the case
                          independent ones), as -1, 0, 1
  strncmp, strncasecmp    the same of s[:n]
  strtoupper/strtolower   bytes.upper(), bytes.lower() (ASCII letters only)
  strcpy, strncpy         the copy written over the first string's bytes
  char, ord               bytes([abs(n) % 256]); the first byte (0 for b"")
  the class tests         bytes.isupper() ... on the first byte, string.punctuation
                          for ispunct, 0-31 and 127 for iscntrl, 33-126 for
                          isgraph, 32-126 for isprint

Run: python3 gen_string_refs.py
"""
import os
import random
import string
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import reftable  # noqa: E402

rng = random.Random(105)
rows = []


def text(n=None):
    n = rng.choice([0, 1, 1, 2, 3, 5, 8, 13, 40]) if n is None else n
    pool = rng.choice(["letters", "bytes", "mixed", "nul"])
    out = bytearray()
    for _ in range(n):
        if pool == "letters":
            out.append(rng.choice(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        elif pool == "bytes":
            out.append(rng.randrange(256))
        elif pool == "nul":
            out.append(rng.choice(b"aA\0\0\xff"))
        else:
            out.append(rng.choice(b"abcABC019 _-\x80\xe9\xff\x7f\n\t\0"))
    return bytes(out)


def cut(b):
    return b.split(b"\0", 1)[0]


def rel(a, b):
    return (a > b) - (a < b)


def S(b):
    return ("s", b)


def N(x):
    return ("n", str(x))


def O(x):
    return ("o", str(x))


def add(name, args, expected):
    rows.append((name, args, expected))


def sres(b):
    return "s:" + b.decode("latin-1")


# ---- whole strings
for _ in range(60):
    s = text()
    add("strlen", [S(s)], str(len(cut(s))))
for n in (0, 1, 2, 5):
    parts = [text() for _ in range(n + 1)]
    add("strcat", [S(p) for p in parts], sres(b"".join(cut(p) for p in parts)))
for _ in range(60):
    parts = [text() for _ in range(rng.choice([1, 2, 2, 3, 7]))]
    add("strcat", [S(p) for p in parts], sres(b"".join(cut(p) for p in parts)))
add("strcat", [S(b""), S(b"")], "s:")
add("strcat", [S(b"\0ab"), S(b"")], "s:")
add("strcat", [S(b"ab"), N(1)], "#10170")
add("strcat", [N(1), S(b"ab")], "#10170")

BIG = [2 ** 31 - 1, 2 ** 31, 2 ** 32, 2 ** 63 - 1, 2 ** 63, 2 ** 64, 2 ** 64 + 1, 2 ** 70]
for _ in range(80):
    s = text(rng.choice([0, 1, 3, 8, 20]))
    b = rng.choice([0, 1, 1, 2, 3, len(s), len(s) + 1, len(s) + 2] + BIG[:2])
    c = rng.choice([0, 1, 2, 3, len(s), 100] + BIG)
    add("substr", [S(s), N(b), N(c)], sres(s[max(b, 1) - 1:][:c]))
for b in BIG:
    add("substr", [S(b"abcdef"), N(2), N(b)], "s:bcdef")
    add("substr", [S(b"abcdef"), N(b), N(1)], "s:")
add("substr", [S(b"abc"), N(-1), N(1)], "#10172")
add("substr", [S(b"abc"), N(1), N(-1)], "#10172")
add("substr", [S(b"abc"), N("1/2"), N(1)], "#10172")
add("substr", [S(b"abc"), N(1), N("3/2")], "#10172")
add("substr", [N(1), N(1), N(1)], "#10171")
add("substr", [S(b"abc"), S(b"1"), N(1)], "#10172")

for _ in range(80):
    a = text(rng.choice([0, 1, 5, 20, 40]))
    if rng.random() < 0.5 and a:
        i = rng.randrange(len(a))
        b = a[i:i + rng.choice([0, 1, 2, 4])]
    else:
        b = text(rng.choice([0, 1, 2]))
    add("strpos", [S(a), S(b)], str(cut(a).find(cut(b)) + 1))
add("strpos", [S(b"abcabc"), S(b"ca")], "3")
add("strpos", [S(b"abc"), S(b"x")], "0")
add("strpos", [S(b"ab\0cd"), S(b"cd")], "0")
add("strpos", [S(b"abc"), N(1)], "!Non-string argument for index")
add("strpos", [N(1), S(b"abc")], "!Non-string argument for index")

# ---- comparisons
for _ in range(100):
    a = text()
    b = a if rng.random() < 0.2 else (a[:rng.randrange(len(a) + 1)] + text(rng.choice([0, 1, 2]))
                                      if rng.random() < 0.5 else text())
    if rng.random() < 0.3:
        b = bytes(c ^ 0x20 if 65 <= (c & ~0x20) <= 90 else c for c in b)
    n = rng.choice([0, 1, 2, 3, 5, 40, 2 ** 31 - 1])
    add("strcmp", [S(a), S(b)], str(rel(a, b)))
    add("strcasecmp", [S(a), S(b)], str(rel(a.lower(), b.lower())))
    add("strncmp", [S(a), S(b), N(n)], str(rel(a[:n], b[:n])))
    add("strncasecmp", [S(a), S(b), N(n)], str(rel(a[:n].lower(), b[:n].lower())))
add("strncmp", [S(b"abcd"), S(b"abce"), N(3)], "0")
add("strncmp", [S(b"ab"), S(b"abc"), N(5)], "-1")
add("strcmp", [S(b"\xff"), S(b"a")], "1")
for name, err in (("strcmp", 10325), ("strcasecmp", 10419)):
    add(name, [S(b"a"), N(1)], "#%d" % err)
    add(name, [N(1), S(b"a")], "#%d" % err)
for name, err in (("strncmp", 10326), ("strncasecmp", 10420)):
    for n in (-1, 2 ** 31, "1/2"):
        add(name, [S(b"a"), S(b"b"), N(n)], "#%d" % err)
    add(name, [S(b"a"), N(1), N(1)], "#%d" % err)
    add(name, [S(b"a"), S(b"a"), S(b"1")], "#%d" % err)

# ---- characters
for _ in range(40):
    n = rng.choice([rng.randrange(-1000, 1000), rng.getrandbits(rng.choice([8, 32, 64, 65, 100]))])
    add("char", [N(n)], sres(bytes([abs(n) % 256])))
for n in (65, 321, -65, 2 ** 64 + 65, 0, 255, 256):
    add("char", [N(n)], sres(bytes([abs(n) % 256])))
add("char", [N("1/2")], "#10173")
add("char", [S(b"")], sres(b"\0"))
add("char", [S(b"xyz")], "s:x")
add("char", [O(200)], sres(b"\xc8"))
for _ in range(30):
    s = text()
    add("ord", [S(s)], str(s[0] if s else 0))
add("ord", [O(255)], "255")
add("ord", [N(97)], "#10174")

CLASSES = {
    "isupper": (lambda c: bytes([c]).isupper(), 10421),
    "islower": (lambda c: bytes([c]).islower(), 10422),
    "isalnum": (lambda c: bytes([c]).isalnum(), 10423),
    "isalpha": (lambda c: bytes([c]).isalpha(), 10424),
    "iscntrl": (lambda c: c < 32 or c == 127, 10426),
    "isdigit": (lambda c: bytes([c]).isdigit(), 10427),
    "isgraph": (lambda c: 33 <= c <= 126, 10428),
    "isprint": (lambda c: 32 <= c <= 126, 10429),
    "ispunct": (lambda c: chr(c) in string.punctuation, 10430),
    "isspace": (lambda c: bytes([c]).isspace(), 10431),
    "isxdigit": (lambda c: c < 128 and chr(c) in string.hexdigits, 10432),
}
for name, (test, err) in CLASSES.items():
    for c in range(256):
        add(name, [S(bytes([c]) + text(rng.choice([0, 0, 2])))], str(int(test(c))))
        if c % 17 == 0:
            add(name, [O(c)], str(int(test(c))))
    add(name, [S(b"")], str(int(test(0))))   # the empty string stands for the byte 0
    add(name, [N(65)], "#%d" % err)

# ---- changes (the result is the changed string)
for _ in range(40):
    s = text()
    add("strtoupper", [S(s)], sres(s.upper()))
    add("strtolower", [S(s)], sres(s.lower()))
add("strtoupper", [N(1)], "#10433")
add("strtolower", [N(1)], "#10434")


def strcpy(s1, s2):
    if not s1:
        return s1
    m = min(len(s1), len(s2))
    out = bytearray(s2[:m] + s1[m:])
    if m < len(s1):
        out[m] = 0
    return bytes(out)


def strncpy(s1, s2, n):
    count = n if n < 2 ** 31 else len(s2)
    m = min(len(s1), count)
    c = min(len(s2), m)
    return s2[:c] + b"\0" * (m - c) + s1[m:]


for _ in range(50):
    s1, s2 = text(), text()
    add("strcpy", [S(s1), S(s2)], sres(strcpy(s1, s2)))
    n = rng.choice([0, 1, 2, 3, 10, 100, 2 ** 31, 2 ** 64])
    add("strncpy", [S(s1), S(s2), N(n)], sres(strncpy(s1, s2, n)))
add("strcpy", [S(b"abcdef"), S(b"xy")], sres(b"xy\0def"))
add("strcpy", [S(b""), S(b"abc")], "s:")
add("strcpy", [S(b"a"), N(1)], "#10329")
add("strncpy", [S(b"abcdef"), S(b"xy"), N(4)], sres(b"xy\0\0ef"))
add("strncpy", [S(b"a"), S(b"b"), N(-1)], "#10330")
add("strncpy", [S(b"a"), S(b"b"), N("1/2")], "#10330")
add("strncpy", [N(1), S(b"b"), N(1)], "#10330")


def main():
    reftable.write(sys.argv[1] if len(sys.argv) > 1 else
                   os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "string_refs.txt"),
                   ["Generated by tests/builtins/gen_string_refs.py; do not edit.",
                    "builtin, Python's answer on the same bytes, then the arguments"],
                   [[name, want] + [k + ":" + (v.decode("latin-1") if isinstance(v, bytes) else v) for k, v in args]
                    for name, args, want in rows])


main()
