#!/usr/bin/env python3
"""Random script cases that go after the places where script code runs inside an
operation: object routines, print hooks, accept and precedes, eval strings and
scan fields that release or replace the aggregate an operation holds, compound
assignments through elements, octets and pointers, builtins whose text argument
is also one of their destinations, and builtins called with extreme arguments.
Each script is a case in standard-input mode (it reads on after a fatal error)
with no permissions and an alarm that bounds its time. Where a fault would show
only as a wrong value (pointers stored into operands, octet pointers written
through), the script checks itself and prints a line that starts with SELFCHECK.

Some scripts end in a memory section: an operation whose C code runs routines
that make pointers, strings and lists, in a loop, or that end in a fatal error,
on a line repeated, or that remove what they were handed and store into it, in a
loop. memscript() turns that section into a script that measures its own size
after each of some counts; it must not grow with the count.

    gen_scripts.py SEED COUNT DIR [AVOID,...]
        writes DIR/gen-SEED-N.vlk for N < COUNT, without the shapes named
        (see Gen.avoid)
    gen_scripts.py --memory SCRIPT [COUNT...]
        writes the memory check of a generated script to standard output

The same seed gives the same scripts.
"""
import os
import random
import re
import sys

HEADER = "## mode: stdin\n## perm: 0\n## alarm: 4\n"

# Values of every kind, the extremes first.
NUMBERS = ["0", "1", "-1", "2", "1/3", "-7/2", "2^31", "-2^31", "2^63", "2^64 + 1",
           "-2^63", "10^40", "1e-30", "1e-7", "3i", "1 + 2i", "2^100", "-(2^64)",
           "0.5", "1/0", "2^-64", "7", "255", "1e10"]
STRINGS = ['""', '"abc"', '"a\\tb"', '"hello world"', '"x"', '"%d %s"', '"1 2 3"',
           '"L = 0"', '"\\0"', '"%x %d\\n"']
OTHERS = ["null()", "error(10001)", "error(20000)", "list()", "list(1, 2, 3)",
          "assoc()", "blk(4)", "newerror(\"e\")", "&x", "list(list(1, 2), 3)",
          "1/0", "error()", "L", "M", "A", "O", "s", "b", "P"]

# Who holds aggregates, and the expressions that release or replace them.
RELEASERS = ["(L = 0)", "pop(L)", "remove(L)", "(M = 0)", "(A = 0)", "(O = 0)",
             "(s = 0)", "(b = 0)", "(P = 0)", "(Q = 0)", "blkfree(\"nb\")",
             "eval(\"L = 0\")", "eval(\"M = 0; A = 0\")", "kill()", "L++",
             "(L = list(9, 8, 7))", "delete(L, 0)", "insert(L, 0, 5)",
             "append(L, 1, 2, 3)", "(A = assoc())", "(s = \"zz\")",
             "(L[0] = list(1))", "(x = 0)", "(b = blk(1))", "blk(\"nb\", 1)",
             "strscan(\"L=0 7\", x, y)", "(G = 0)", "(M = list(1))", "rsearch(L, 1)",
             "sort(L)", "prune()", "(O = list())", "kill() + kill()"]
TARGETS = ["L[0]", "L[1]", "L[[0]]", "M[0]", "M[1]", "A[1]", "A[\"k\"]", "O.x", "O.y",
           "s[0]", "s[1]", "b[0]", "B[0]", "*P", "*Q", "x", "L[0][0]", "G[0]",
           "M[0][0]", "A[1][0]"]
OPASSIGN = ["+=", "-=", "*=", "/=", "%=", "//=", "^=", "<<=", ">>=", "&=", "|=", "#=",
            "~=", "\\=", "**="]
BINOPS = ["+", "-", "*", "/", "%", "//", "^", "<<", ">>", "&", "|", "#", "~", "\\",
          "==", "!=", "<", "<=", "&&", "||"]
ROUTINES = ["add", "sub", "mul", "div", "print", "cmp", "rel", "neg", "inv", "abs",
            "pow", "inc", "dec", "square", "shift", "scale", "test", "one", "or",
            "and", "not", "xor", "comp", "content", "hashop", "backslash",
            "setminus", "assign", "quo", "mod", "int", "frac", "round", "sqrt",
            "min", "max", "sum", "norm", "conj", "sgn", "fact"]
HOOKS = ["error_print", "list_print", "mat_print", "blk_print", "octet_print",
         "nblk_print", "file_print"]
AGGBUILTINS = ["sort(L)", "search(L, 1)", "rsearch(L, 2)", "count(L, \"g\")",
               "select(L, \"g\")", "modify(L, \"g\")", "forall(L, \"g\")",
               "sum(L)", "max(L)", "min(L)", "avg(L)", "reverse(L)", "join(L, L)",
               "copy(L, L)", "copy(M, L)", "size(L)", "list(L, L)", "head(L, 2)",
               "tail(L, 2)", "segment(L, 0, 1)", "indices(A, 1)", "sort(M)",
               "search(M, 2)", "search(A, 5)", "matsum(M)", "mattrans(M)",
               "det(M)", "inverse(M)", "hash(L)", "str(L)", "printf(\"%d %s\\n\", L, O)",
               "strprintf(\"%x %d\", O, O)", "printf(\"%.2e %r\\n\", O, L)",
               "forall(M, \"g\")", "modify(M, \"g\")", "count(M, \"g\")",
               "search(s, \"b\")", "copy(s, b)", "copy(b, L)", "copy(\"abc\", b, 0, 3)",
               "blkcpy(b, \"xyz\")", "blkcpy(B, b)", "poly(L, 2)", "hmean(L)",
               "ssq(L)", "strcat(s, s)", "substr(s, 1, 2)", "cmp(L, L)", "L == M",
               "strscan(\"1 2 3\", L[0], A[1], O.x)", "strscanf(\"4 5\", \"%i %i\", L[0], L[1])",
               "scan(x)", "fscan(files(0), x)", "xor(L, 1)", "fcnt(L, 2)",
               "ptest(L, 1)", "eval(\"L\")", "eval(s)", "sizeof(L)", "memsize(A)",
               "quomod(L[0], 3, L[1], L[2])", "quomod(7, 3, x, *P)", "swap(L[0], L[1])",
               "swap(*P, x)", "swap(A[1], O.x)", "errcount()", "errmax(3)", "errno(x)",
               "strerror(x)", "iserror(x)", "error(x)", "isnull(L)", "pop(L)",
               "push(L, L)", "append(L, L)", "insert(L, 1, L)", "rm()", "makelist(3)",
               "randperm(L)", "prevcand(L)", "bernoulli(L)", "config(\"mode\", \"hex\")",
               "config(\"display\", 3)", "base(16)", "assoc()[1]",
               "printf(\"%d %d %s\\n\", L[0], L[1], O)", "strprintf(\"%d %c\", M[0], B[1])",
               "max(L[0], L[1], O)", "sum(M[0], M[1])", "avg(A[1], O)"]
# Builtins with numeric arguments, for extreme values.
NUMBUILTINS = {
    1: ["abs", "sqrt", "exp", "ln", "log", "sin", "cos", "tan", "cot", "csc", "sec",
        "sinh", "cosh", "tanh", "coth", "csch", "sech", "asin", "acos", "atan",
        "acot", "asec", "acsc", "asinh", "acosh", "atanh", "acoth", "asech",
        "acsch", "gd", "agd", "fact", "isqrt", "iroot", "bernoulli", "euler",
        "catalan", "fib", "factor", "lcmfact", "pfact", "nextprime", "prevprime",
        "isprime", "ptest", "frem", "gcd", "lcm", "floor", "ceil", "int", "frac",
        "num", "den", "highbit", "lowbit", "popcnt", "digits", "places", "sgn",
        "round", "bround", "trunc", "btrunc", "char", "ord", "str", "istype",
        "pix", "jacobi", "cfappr", "cfsim", "hnrmod", "ilog2", "ilog10", "isrel",
        "iseven", "issq", "hypot", "polar", "conj", "arg", "lfactor", "ismult",
        "gcdrem", "atan2", "re", "randbit", "random", "rand", "srand",
        "srandom", "bit", "comb", "perm", "root", "power", "scale", "norm",
        "im", "ltol", "randombit", "pi", "mmin", "appr", "near", "ceil", "size",
        "blk", "makelist", "strlen", "estr", "sum", "mattrace",
        "rcout", "ssq", "cmp", "rcin", "ilog", "iroot", "digit", "nextcand",
        "prevcand", "isqrt", "sqrt", "quo", "mod", "rcsq", "pmod", "minv",
        "cos", "tan", "cot", "csc", "sec"],
}
NUMBUILTINS[2] = NUMBUILTINS[1]


SCANS = ("strscan", "strscanf", "scan(", "fscan")
SLOW = ("2^31", "-2^31", "1e10")
# A list inserted into itself doubles it; from a routine that a sort or a walk
# calls at every step the data grows past any memory long before the walk ends.
SELFINSERT = ("push(L, L)", "append(L, L)", "insert(L, 1, L)")
# Any growth of L from a routine that a walk over L calls per element or per
# comparison keeps the walk going for ever (as in any language that walks the live
# list).
GROWERS = SELFINSERT + ("insert(L, 0, 5)", "append(L, 1, 2, 3)")
# A power whose exponent is computed (csch(1e-7) is 10^7) has millions of digits,
# computed to the bound in one operation.
POWERS = ("^", "^=", "**=")
SMALLEXPONENTS = ["0", "1", "-1", "2", "3", "1/2", "-2", "0.5", "2i", "1/0"]
# Builtins whose work grows with an argument's value: fed a computed value (a hash,
# a count) they ask for billions of elements or digits.
SIZED = {"makelist", "blk", "strrep", "fact", "fib", "pix", "bernoulli", "euler",
         "catalan", "lcmfact", "pfact", "comb", "perm", "stirling", "nextprime",
         "prevprime", "nextcand", "prevcand", "power", "root", "scale"}

# ---- builtins whose text argument is also a destination (the scans), and the
# address rows given elements of the list they change.
CONVERSIONS = ["%s", "%c", "%3c", "%[a-z]", "%[^ ]", "%*s", "%n", "%i", "%e", "%r",
               "%2s", "%%"]
SCANTEXTS = ['"abcdefgh ijklmnop"', '"12 34 56 78"', '"a b c d e f"', '"x\\ty  z"',
             '"%s %d"', '""', '"1/3 2e5 -7"']
# strscan evaluates its fields: a first field and the rest, as text.
FIELDS = [("7", " 8 9"), ("x", " y 1/3"), ("1/3", " 2 3"), ("7", "")]
# What scanf and fscanf on standard input read: the line after the call.
DATALINES = ["abcdefgh ijklmnop qrst", "12 34 56 78", "a b c d"]
ADDRESSROWS = [
    'T = list(strcat("a", "b"), 1, list(2)); y = 0; n = insert(T, 0, T[0], T[2])',
    'T = list(strcat("a", "b"), 1); y = 0; n = push(T, T[1], T[0], T)',
    'T = list(strcat("a", "b"), 1); y = 0; n = append(T, T[0], T, T[1])',
    'T = list(list(strcat("a", "b")), 2); y = 0; n = append(T[0], T, T[0][0])',
    'T = list(1, 2); R = &T; y = 0; n = insert(*R, 1, T, *R)',
    'T = assoc(); T[1] = list(1); y = 0; n = push(T[1], T, T[1])',
    'T = list(17, 5); y = 0; n = quomod(T[0], T[1], T[1], T[0])',
    'T = list(17, 5); y = 0; n = quomod(T[0], T[1], T, x)',
    'T = list(17, 5); y = 0; n = quomod(T[0], T[1], x, T)',
    'mat T[3] = {strcat("a", "b"), 2, 3}; y = 0; n = matfill(T, T[0], T[1])',
    'T = list(3, 0, 1); y = 0; n = delete(T, T[2])',
    'T = list(strcat("", "g"), 5, 6); y = 0; n = modify(T, T[0])',
]

# ---- the memory section: an operation whose C code runs script code, the
# statement that runs it and the routines it calls. K is an object of type mk,
# KL a list of them, KM and KM3 matrices of them.
DRIVERS = [
    ("add", "kz = K + K", "add"),
    ("mul", "kz = K * 2", "mul"),
    ("neg", "kz = -KM", "neg"),
    ("power", "kz = K^5", "mul square"),   # no pow routine: the default power
    ("comb", "kz = comb(K, 3)", "sub mul div test dec"),
    ("sum", "kz = sum(K, K, K)", "add"),
    ("max", "kz = max(K, K, K)", "rel"),
    ("min", "kz = min(KL)", "rel"),
    ("ssq", "kz = ssq(K, K, K)", "square add"),
    ("avg", "kz = avg(K, K, K)", "add div"),
    ("hmean", "kz = hmean(K, K)", "inv add test div"),
    ("poly", "kz = poly(K, K, 2)", "mul add"),
    ("matmul", "kz = KM * KM", "mul add"),
    ("mattrace", "kz = mattrace(KM)", "add"),
    ("det", "kz = det(KM3)", "test mul sub div"),
    ("inverse", "kz = inverse(KM)", "test inv mul sub"),
    ("sort", "kz = sort(KL)", "rel"),
    ("cmp", "kz = KL == KL", "cmp"),
    ("print", "print K,", "print"),
    ("printf", "kz = strprintf(\"%d %s\", K, KL)", "print"),
    ("eval", "kz = eval(\"K + K\")", "add"),
    ("precedes", "kz = sort(list(3, 1, 2, 5))", "precedes"),
    ("accept", "kz = search(list(3, 1, 2), 2)", "accept"),
    ("rsearch", "kz = rsearch(list(3, 1, 2), 2)", "accept"),
    ("mat_print", "print KN,", "mat_print"),
    ("list_print", "print kl,", "list_print"),
    ("blk_print", "print kb,", "blk_print"),
    ("octet_print", "print kb[1],", "octet_print"),
    ("nblk_print", "print KB,", "nblk_print"),
    ("error_print", "print ke,", "error_print"),
    ("file_print", "print files(1),", "file_print"),
    ("select", "kz = select(kl, \"kg\")", "kg"),
    ("forall", "kz = forall(kl, \"kg\")", "kg"),
    ("modify", "kz = modify(kl, \"kg\")", "kg"),
    ("strscan", "kz = strscan(\"kg(1) kg(2)\", ku, kv)", "kg"),
]
# What the routines return (by the name after "mk_"): the comparisons and the
# print routines a number, the others their operand.
RETURNS = {"rel": ["0", "1", "-1"], "cmp": ["0", "1"], "test": ["1"], "print": ["0"],
           "precedes": ["a < b", "a > b"], "accept": ["a == b", "0"]}
UNARY = {"neg", "inv", "square", "test", "dec", "print", "kg"}
OBJROUTINES = {"add", "sub", "mul", "div", "neg", "inv", "square", "test", "dec", "rel",
               "cmp", "print"}
# Values a routine makes: pointers of every kind (to a number, a string, a
# variable, an element, an octet of a block and of a string), strings, lists,
# and the same through eval.
MAKERS = ["q = &(ki + 1/3)", "q = &(str(ki) + \"s\")", "w = ki + 1; q = &w",
          "w = list(ki, str(ki)); q = &w[1]", "w = blk(4); q = &w[1]",
          "w = str(ki) + \"ab\"; q = &w[1]", "q = str(ki) + \"s\"",
          "q = list(ki, str(ki), list(ki))", "q = assoc(); q[ki] = list(ki)",
          "q = eval(\"&(ki + 1/7)\")", "q = eval(\"list(ki, str(ki))\")",
          "q = list(&(ki + 1/5), &(str(ki) + \"p\"))", "w = &(ki + 1/3); q = &w",
          "q = &a"]
# Fatal errors, the last through eval.
FATALS = ["nosuch(a)", "w = ln(0)", "w = fact(-1)", "w = list(a); w[5] = 1",
          "w = eval(\"nosuch(1)\")"]
MEMMARK = "## memory: "
# The kinds of memory section, and those that are a loop rather than a repeated
# line.
MEMKINDS = ("churn", "unwind", "removed")
LOOPKINDS = ("churn", "removed")
# Runs of the section in the sanitizer's script: a few, so that its faults show
# there too.
MEMRUNS = 3
# Runs before each of the memory check's measures.
MEMCOUNTS = (10000, 20000, 30000, 40000, 50000)
STATUS = 'print fgetfile(fopen("/proc/self/status", "r"))'


# ---- routines that store into the operands C code hands them. The values stored
# are pointers to records that lists the script never changes hold (ZV's numbers,
# ZW's strings), to a global and to ZV's elements, and lists of them; a routine
# called later in the same operation makes pointers in a loop (zchurn), enough for
# the pointer registries to sweep while C code holds the operands. Afterwards every
# pointer the script can reach must read a record of ZV or ZW, or zg: a pointer
# whose record something else still holds never reads null. A read that ends in a
# fatal error or reads anything else is reported by the script itself (SELFCHECK).
# (name, statement, routines): object routines of type zo, and precedes, accept,
# list_print and mat_print, defined for the operation and undefined after it.
STOREOPS = [
    ("min-list", "zm = min(zL)", "min rel"),
    ("min-args", "zm = min(z0, z1, z2)", "min rel"),
    ("max-list", "zm = max(zL)", "max rel"),
    ("max-args", "zm = max(z2, zL, z1)", "max rel"),
    ("min-nested", "zm = min(list(zL, list(z3)), z1)", "min rel"),
    ("min-eval", "zm = eval(\"min(zL)\")", "min rel"),
    ("sum-list", "zm = sum(zL)", "sum add"),
    ("sum-args", "zm = sum(z0, z1, zL)", "sum add"),
    ("comb", "zm = comb(z2, 3)", "sub mul div test dec"),
    ("power", "zm = z1 ^ 5", "mul square"),
    ("det", "zm = det(zM)", "test mul sub div"),
    ("inverse", "zm = inverse(zM)", "test inv mul sub"),
    ("matmul", "zm = zM * zM", "mul add"),
    ("mattrace", "zm = mattrace(zM)", "add"),
    ("matsum", "zm = matsum(zM)", "add"),
    ("cp", "zm = cp(zA, zB)", "mul sub"),
    ("dp", "zm = dp(zA, zB)", "mul add"),
    ("sort", "zm = sort(zL)", "rel"),
    ("sort-precedes", "zm = sort(zL)", "precedes"),
    ("search", "zm = search(zL, z1)", "accept"),
    ("cmp", "zm = zL == list(z0, z1, z2)", "cmp"),
    ("test", "if (z1) zm = zL", "test"),
    ("print", "print z1, zL", "print"),
    ("printf", "zm = strprintf(\"%d %d\", z0, zL)", "print"),
    ("list_print", "print zL", "list_print print"),
    ("mat_print", "print zM", "mat_print"),
]
STOREFOLDS = ("min-", "max-", "sum-")
# Hooks an operation runs besides its routines: a shape whose lines would run
# one the script's own lines defined is not drawn (that hook may read standard
# input, which is the script).
HOOKSRUN = {"print": ("list_print",), "printf": ("list_print",),
            "mat-print": ("mat_print",)}
# Calls that read standard input: each reads on in the script itself.
STDIN = re.compile(r"(?<![a-z])f?scanf?\(")
# Where a routine stores: its parameters, the first element of a hook's aggregate.
STORETARGETS = {"list_print": ["a[[0]]"], "mat_print": ["a[[0]]", "a[[3]]"]}
# What it stores into a target's y (T is the target; its x indexes ZV and ZW).
STOREVALUES = ["&znm(T.x)", "&znm(T.x)", "&ztx(T.x)", "&ztx(T.x)", "&ZV[T.x]", "&zg",
               "list(&znm(T.x), ztx(T.x))", "list(znm(T.x), &ztx(T.x), list(&zg, &ZV[T.x]))"]
STORERETURNS = {"rel": "a.x - b.x", "cmp": "a.x != b.x", "test": "1", "print": "0",
                "precedes": "a.x < b.x", "accept": "a.x == b.x", "list_print": "0",
                "mat_print": "0"}
GLOBALROUTINES = ("precedes", "accept", "list_print", "mat_print")
STOREUNARY = {"min", "max", "sum", "test", "square", "inv", "dec", "print", "list_print",
              "mat_print"}
STORESETUP = [
    "global ZV, ZW, zg, zn, zm, zc, zok, zL, zM, zA, zB, z0, z1, z2, z3",
    "obj zo {x, y}",
    "ZV = list(1/3, 4/3, 7/3, 10/3); ZW = list(\"p\" + \"q\", \"r\" + \"s\", \"tu\", \"v\" + \"w\"); zg = 5",
    "define znm(i) { return ZV[i]; }",
    "define ztx(i) { return ZW[i]; }",
    "define zchurn(n) { local i, p; for (i = 0; i < n; i++) p = &(i + 1/2); }",
    # What a stored value reads: 0 when it is one of the records made to, else 1.
    "define zin(v) { local i; if (v == zg) return 0; for (i = 0; i < size(ZV); i++) "
    "if (v == ZV[i] || v == ZW[i]) return 0; return 1; }",
    "define zck(v, d) { local i, r; if (isptr(v) >= 2) return zin(*v); if (d > 4) return 0; "
    "r = 0; if (isobj(v)) return zck(v.x, d + 1) + zck(v.y, d + 1); "
    "if (islist(v) || ismat(v)) for (i = 0; i < size(v); i++) r += zck(v[[i]], d + 1); "
    "return r; }",
    "obj zo z0 = {0, 0}; obj zo z1 = {1, 0}; obj zo z2 = {2, 0}; obj zo z3 = {3, 0}",
]
# What the script prints when its own check fails: run_gen.py keeps such scripts.
SELFCHECK = "selfcheck failed: "

# ---- routines that remove or replace the element or aggregate they were handed,
# then store into their parameter: lists, strings and pointers land in an element
# its aggregate no longer has. Names are filled in from REMOVEDNAMES (the memory
# section has its own). (name, statement, routines, aggregate); f is the function
# that modify, forall, select and count call.
REMOVEDOPS = [
    ("test", "if (%(R)s) %(M)s = 1", "test", "list"),
    ("print", "print %(R)s", "print", "list"),
    ("min", "%(M)s = min(%(R)s)", "min rel", "list"),
    ("max-args", "%(M)s = max(%(P)s, %(R)s)", "max rel", "list"),
    ("sum", "%(M)s = sum(%(R)s)", "sum add", "list"),
    ("sort", "%(M)s = sort(%(R)s)", "rel", "list"),
    ("precedes", "%(M)s = sort(%(R)s)", "precedes", "list"),
    ("search", "%(M)s = search(%(R)s, %(P)s)", "accept", "list"),
    ("cmp", "%(M)s = (%(R)s == list(%(P)s, %(P)s, %(P)s))", "cmp", "list"),
    ("modify", "%(M)s = modify(%(R)s, \"%(F)s\")", "f", "list"),
    ("forall", "%(M)s = forall(%(R)s, \"%(F)s\")", "f", "list"),
    ("select", "%(M)s = select(%(R)s, \"%(F)s\")", "f", "list"),
    ("count", "%(M)s = count(%(R)s, \"%(F)s\")", "f", "list"),
    ("mat-test", "if (%(N)s) %(M)s = 1", "test", "mat"),
    ("mat-print", "print %(N)s", "print", "mat"),
    ("mat-modify", "%(M)s = modify(%(N)s, \"%(F)s\")", "f", "mat"),
    ("mat-forall", "%(M)s = forall(%(N)s, \"%(F)s\")", "f", "mat"),
    ("mat-count", "%(M)s = count(%(N)s, \"%(F)s\")", "f", "mat"),
    ("mat-sort", "%(M)s = sort(%(N)s)", "rel", "mat"),
    ("det", "%(M)s = det(%(N)s)", "test mul sub div", "mat"),
    ("matmul", "%(M)s = %(N)s * %(N)s", "mul add", "mat"),
    ("mattrace", "%(M)s = mattrace(%(N)s)", "add", "mat"),
]
REMOVEDUNARY = {"test", "print", "min", "max", "sum", "f"}
# Operations whose routines print or may fail on what the others return: not
# in the memory section's loop.
REMOVEDNOLOOP = ("print", "mat-print", "det", "matmul", "mattrace", "max-args", "sum")
REMOVEDNAMES = {"T": "yq", "R": "yR", "N": "yN", "P": "yp", "G": "yh", "F": "yqf",
                "M": "yx"}
REMOVEDMEMNAMES = {"T": "kq", "R": "kR", "N": "kN", "P": "kp", "G": "kh", "F": "kqf",
                   "M": "kz"}
# Removals, each with the condition under which it cannot fail. A walk hands
# out the first element first: delete and pop remove it most often.
REMOVALS = {
    "list": [("delete(%(R)s, 0)", "islist(%(R)s) && size(%(R)s) > 0"),
             ("delete(%(R)s, 0)", "islist(%(R)s) && size(%(R)s) > 0"),
             ("pop(%(R)s)", "islist(%(R)s) && size(%(R)s) > 0"),
             ("pop(%(R)s)", "islist(%(R)s) && size(%(R)s) > 0"),
             ("remove(%(R)s)", "islist(%(R)s) && size(%(R)s) > 0"),
             ("%(R)s = list(9)", ""), ("%(R)s = 0", ""),
             ("%(R)s = list(\"r\", %(P)s)", ""),
             ("%(R)s[0] = 5", "islist(%(R)s) && size(%(R)s) > 0"),
             ("%(R)s[1] = \"s\" + \"t\"", "islist(%(R)s) && size(%(R)s) > 1")],
    "mat": [("%(N)s = 0", ""), ("%(N)s = list(7)", ""),
            ("%(N)s[0, 0] = 5", "ismat(%(N)s)"),
            ("%(N)s[[1]] = \"s\" + \"t\"", "ismat(%(N)s)"),
            ("%(N)s[1, 1] = list(1)", "ismat(%(N)s)")],
}
# Stores into the parameter X after the removal. A string or number record lost
# there is no leak to the sanitizer (its allocator's block still holds it), only
# growth to the memory check.
REMOVEDSTORES = ["X = list(\"x\")", "X = list(\"x\")", "X = \"s\" + \"u\"",
                 "X = list(%(G)s, list(1, \"y\" + \"z\"))", "X = &%(G)s",
                 "X = &(%(G)s + 1/3)", "if (isobj(X)) X.y = list(\"x\", 2)",
                 "if (isobj(X)) X.x = \"t\" + \"u\"", "X = list(&(%(G)s + 1/7), \"q\" + \"r\")",
                 "X = %(G)s / 7"]
REMOVEDRETURNS = {"test": ["0", "1"], "print": ["0"], "rel": ["0", "1", "-1"],
                  "cmp": ["0", "1"], "precedes": ["0", "1"], "accept": ["0", "1"],
                  "f": ["1", "0", "a"]}
REMOVEDFILLS = {"list": ["%(R)s = list(%(P)s, %(P)s, %(P)s)",
                         "%(R)s = list(%(P)s, %(P)s)",
                         "%(R)s = list(%(P)s, %(P)s, %(P)s, %(P)s)"],
                "mat": ["mat %(N)s[2, 2] = {%(P)s, %(P)s, %(P)s, %(P)s}",
                        "mat %(N)s[3] = {%(P)s, %(P)s, %(P)s}"]}

# ---- octet pointers into strings (literal, shared, made at run time) and blocks,
# written through, moved within their storage and read. A write through a pointer
# changes its holder only: others that shared the text, and the literal, keep
# theirs, and the pointer reads what was written. Moves stay inside the storage,
# where no fatal error is due; a line that stops anyway, a read of something else
# or a changed neighbour is reported by the script itself.
# (kind, statement that fills H, text, literals it names)
OCTETSOURCES = [
    ("literal", 'H = "abc"', "abc", ['"abc"']),
    ("literal", 'H = "hello"', "hello", ['"hello"']),
    ("runtime", 'H = "ab" + "c"', "abc", ['"ab"', '"c"']),
    ("runtime", 'H = strcat("he", "llo")', "hello", ['"he"', '"llo"']),
    # str() follows the output mode, which the script may have changed.
    ("runtime", 'wmo = config("mode", "real"); H = str(12) + "abc"; '
                'wmo = config("mode", wmo)', "12abc", ['"abc"']),
]
OCTETSETUP = [
    "global ws, wt, wp, wq, wb, wc, wB, wr, wok, wmo",
    # Whether s holds the octets of list l.
    "define weq(s, l) { local i; if (size(s) != size(l)) return 0; "
    "for (i = 0; i < size(l); i++) if (s[i] != l[i]) return 0; return 1; }",
]


class Gen:
    """avoid: shapes of fault classes already known, left out so that a run finds
    others: "opassign" (compound assignments whose right side runs script code),
    "scan" (scans into elements), "slow" (sizes that take minutes: huge numbers,
    computed exponents and sizes, routines that grow L), "alias" (a scan whose
    format or text is also a destination, address rows given elements of the
    list they change), "churn" (the memory section's loop: routines run by C
    code that make pointers, strings and lists), "unwind" (the memory section's
    repeated line: such routines ending in a fatal error), "store" (routines that
    store pointers into the operands C code hands them while others make enough
    pointers for a sweep), "removed" (routines that remove or replace the element
    or aggregate they were handed and store into it, also as a memory section),
    "octetptr" (octet pointers into shared, literal and run-time strings and
    blocks, written through, moved and read).

    The shapes of the last three draw on a random sequence of their own
    (self.n), so that leaving them out gives the scripts the same seed gave
    without them."""

    def __init__(self, rnd, avoid=(), shapes=None):
        self.r = rnd
        self.n = shapes or random.Random(rnd.random())
        self.avoid = set(avoid)
        # The hooks, accept and precedes the script's own lines define: a shape
        # undefines what it defines, and those may read standard input.
        self.defined = set()
        self.octets = 0   # octet shapes drawn, which name their named blocks
        self.slow = "slow" in self.avoid
        self.inroutine = False
        # "slow": no sizes that make one operation run for minutes (10^(2^31) for
        # round's places, x^(2^31)), which no interrupt stops.
        self.numbers = [n for n in NUMBERS if not self.slow or n not in SLOW]

    def aggbuiltin(self):
        while True:
            b = self.pick(AGGBUILTINS)
            if "scan" in self.avoid and any(k in b for k in SCANS):
                continue
            if self.growthless() and b in GROWERS:
                continue
            return b

    def opassign(self, depth=0):
        """A compound assignment to an element."""
        if "opassign" in self.avoid:
            return "%s %s %s" % (self.pick(TARGETS), self.pick(OPASSIGN),
                                 self.pick(self.numbers))
        op = self.pick(OPASSIGN)
        return "%s %s %s" % (self.pick(TARGETS), op, self.right(op, depth))

    def right(self, op, depth=0):
        """The right operand of op."""
        if op in POWERS and self.slow:
            return self.pick(SMALLEXPONENTS)
        return self.value(depth)

    def pick(self, seq):
        return self.r.choice(seq)

    def value(self, depth=0):
        k = self.r.random()
        if k < 0.35:
            return self.pick(self.numbers)
        if k < 0.5:
            return self.pick(STRINGS)
        if k < 0.65 or depth > 2:
            return self.pick(OTHERS)
        if k < 0.75:
            return self.releaser()
        if k < 0.85:
            op = self.pick(BINOPS)
            return "%s %s %s" % (self.value(depth + 1), op, self.right(op, depth + 1))
        if k < 0.92:
            return self.pick(TARGETS)
        return self.numcall(depth + 1)

    def growthless(self):
        return self.inroutine and self.slow

    def releaser(self):
        while True:
            r = self.pick(RELEASERS)
            if "scan" in self.avoid and "scan" in r:
                continue
            if self.growthless() and r in GROWERS:
                continue
            return r

    def numcall(self, depth=0):
        n = self.r.choice([1, 1, 2, 2, 3])
        f = self.pick(NUMBUILTINS[1])
        sized = f in SIZED and self.slow
        args = ", ".join(self.pick(self.numbers) if sized or self.r.random() < 0.8
                         else self.value(depth + 1) for _ in range(n))
        return "%s(%s)" % (f, args)

    def body(self):
        """What a routine, hook or helper does before it returns."""
        parts = []
        for _ in range(self.r.randint(0, 3)):
            k = self.r.random()
            if k < 0.55:
                parts.append(self.releaser() + ";")
            elif k < 0.7:
                parts.append("print %s,;" % self.value(2))
            elif k < 0.8:
                parts.append(self.opassign(2) + ";")
            elif k < 0.9:
                parts.append("x = %s;" % self.aggbuiltin())
            else:
                parts.append("if (busy++ < 2) %s;" % self.aggbuiltin())
            if "alias" not in self.avoid and self.r.random() < 0.04:
                parts.append(self.alias() + ";")
        return " ".join(parts)

    def retval(self, params):
        return self.pick(params + ["1", "0", "-1", "list(1)", "\"r\"", "1/0", "null()",
                                   params[0] + " + 1" if params else "2", "L", "O"])

    def define(self, name, params):
        self.inroutine = True
        text = "define %s(%s) { %s return %s; }" % (name, ", ".join(params), self.body(),
                                                     self.retval(list(params)))
        self.inroutine = False
        return text

    def setup(self):
        """Fresh aggregates in every holder."""
        lines = ["L = list(4, 2, list(1, 2), 3)", "mat M[3] = {1, 2, 3}",
                 "A = assoc(); A[1] = 5; A[\"k\"] = list(1, 2); A[1, 2] = 3",
                 "obj pt O = {1, 2}", "s = \"abc\" + \"def\"", "b = blk(10)",
                 "B = blk(\"nb\", 10)", "x = 7; y = 3", "P = &L[0]; Q = &s[1]",
                 "G = list(1, 2, 3)", "busy = 0"]
        # Aggregates of objects: walks over them call the routines.
        if self.r.random() < 0.5:
            lines += self.r.sample(["L = list(O, 2, O, list(O))", "mat M[3] = {O, 1, O}",
                                    "A = assoc(); A[1] = O; A[O] = 2",
                                    "G = list(O, O); G[0].x = list(O)",
                                    "mat M[2, 2] = {O, O, O, 1}", "obj pt O = {O, L}"], 2)
        self.r.shuffle(lines)
        return lines[:self.r.randint(3, len(lines))]

    def statement(self):
        k = self.r.random()
        if k < 0.22:
            return self.opassign()
        if k < 0.3:
            return "%s = %s" % (self.pick(TARGETS), self.value())
        if k < 0.45:
            return "x = " + self.aggbuiltin()
        if k < 0.55:
            return "print %s, %s" % (self.value(), self.value())
        if k < 0.62:
            return "x = " + self.numcall()
        if k < 0.7:
            return "%s++; %s--" % (self.pick(TARGETS), self.pick(TARGETS))
        if k < 0.75:
            op = self.pick(BINOPS)
            return "x = %s %s %s" % (self.pick(["O", "L", "M", "A", "s", "b", "*P"]), op,
                                     self.right(op))
        if k < 0.8 and "opassign" not in self.avoid:
            return "P = &%s; Q = &%s; *P %s *Q" % (self.pick(TARGETS), self.pick(TARGETS),
                                                   self.pick(OPASSIGN))
        if k < 0.85:
            return "x = eval(\"%s\")" % self.statement().replace("\\", "\\\\").replace('"', '\\"')
        if k < 0.9:
            return "for (i = 0; i < 3; i++) { %s; }" % self.statement()
        if k < 0.94:
            op = self.pick(OPASSIGN)
            return "{ local t; t = %s; t %s %s; print t; }" % (self.value(), op,
                                                              self.right(op))
        if k < 0.97:
            return self.pick(["x = -O; x = O; x = O + O; print O", "x = M * M", "x = M + M",
                              "x = -M", "x = L == G", "x = A == A", "print L, M, A",
                              "x = M == M", "x = M^2", "x = inverse(M)", "x = det(M)",
                              "x = L + 1", "x = list(O, O) * 2", "x = O * M",
                              "x = sort(list(O, O, O))", "x = hash(O)", "x = str(O)",
                              "x = cmp(O, O)", "x = avg(L)", "x = min(L)",
                              "x = strprintf(\"%d %s %r %e\", O, L, M, A)",
                              "printf(\"%x %d\\n\", O, O)", "x = mat_print(M)"])
        return "; ".join(self.setup())

    def holder(self, first, rest):
        """Statements that leave first + rest in a string of its own, the reference
        a builtin reads it through, and destinations that replace it."""
        k = self.r.randrange(5)
        if k == 0:
            return 'F = "%s"; F = F + "%s"' % (first, rest), "F", ["F"]
        if k == 1:
            return 'F = strcat("%s", "%s")' % (first, rest), "F", ["F"]
        if k == 2:
            text = self.pick(SCANTEXTS)
            return ('T = list(%s, "%s"); T[1] = T[1] + "%s"' % (text, first, rest), "T[1]",
                    ["T[1]", "T"])
        if k == 3:
            return ('T = assoc(); T["f"] = "%s"; T["f"] = T["f"] + "%s"' % (first, rest),
                    'T["f"]', ['T["f"]', "T"])
        ref, dest = self.pick([("*R", "F"), ("F", "*R")])
        return 'F = "%s"; F = F + "%s"; R = &F' % (first, rest), ref, [dest]

    def scancall(self, fn, extra):
        """A scan that stores into the string it reads its format or text from:
        the statements that prepare it and the call."""
        if fn == "strscan":
            setup, ref, dests = self.holder(*self.pick(FIELDS))
            args = [ref]
        else:
            convs = [self.pick(CONVERSIONS) for _ in range(self.r.randint(2, 4))]
            rest = self.pick(["", " "]) + " ".join(convs[1:])
            setup, ref, dests = self.holder(convs[0], rest)
            text = ref if self.r.random() < 0.2 else self.pick(SCANTEXTS)
            args = {"strscanf": [text, ref], "scanf": [ref],
                    "fscanf": ["files(0)", ref]}[fn]
        dests = [self.pick(dests)] + [self.pick(extra) for _ in range(self.r.randint(0, 2))]
        self.r.shuffle(dests)
        return setup, "%s(%s)" % (fn, ", ".join(args + dests))

    def alias(self):
        """One line: a string scan whose text or format is also one of its
        destinations, or an address row given elements of the list it changes.
        A statement comes between the string's making and the call: the value
        of the last top-level statement holds what it made."""
        if self.r.random() < 0.3:
            return self.pick(ADDRESSROWS)
        setup, call = self.scancall(self.pick(["strscanf", "strscanf", "strscan"]),
                                    ["x", "y", "L[0]", "A[1]"])
        return "%s; y = 0; n = %s" % (setup, call)

    def aliaslines(self):
        """Top-level lines of an alias shape: the one-line form, the same on
        locals inside a function, or scanf and fscanf on the line that follows."""
        k = self.r.random()
        if k < 0.5:
            return [self.alias()]
        if k < 0.75:
            setup, call = self.scancall(self.pick(["strscanf", "strscan"]), ["u", "u"])
            return ["define ka() { local F, T, R, u; %s; return %s; }" % (setup, call),
                    "x = ka()"]
        setup, call = self.scancall(self.pick(["scanf", "fscanf"]), ["x", "y"])
        return ["%s; y = 0; n = %s" % (setup, call), self.pick(DATALINES)]

    def routine(self, name, makers, fatal):
        """A routine of the memory section: it makes values, and in an unwind
        shape may end in a fatal error."""
        role = name[3:] if name.startswith("mk_") else name
        params = ["a"] if role in UNARY or name.endswith("_print") else ["a", "b"]
        parts = ["local q, w;"] + [self.pick(MAKERS) + ";" for _ in range(makers)]
        if fatal:
            parts.append("%s%s;" % (self.pick(["", "if (kc++ % 2) ", "if (kc++ % 3 == 2) "]),
                                    self.pick(FATALS)))
        ret = self.pick(RETURNS.get(role, ["0"] if name.endswith("_print") else ["a"]))
        return "define %s(%s) { %s return %s; }" % (name, ", ".join(params), " ".join(parts),
                                                     ret)

    def memory(self, kind):
        """The memory section: a loop (churn) or a repeated line (unwind) over an
        operation whose C code runs routines that make values; in an unwind
        shape one of them ends in a fatal error, on some calls or on all."""
        driver, stmt, routines = self.pick(DRIVERS)
        names = ["mk_" + r if r in OBJROUTINES else r for r in routines.split()]
        failing = self.pick(names) if kind == "unwind" else None
        out = [MEMMARK + kind + " " + driver,
               "global K, KL, KM, KM3, KN, kl, kb, KB, ke, ku, kv, kz, ki, kc",
               "obj mk {x, y}"]
        # The first routine makes something in a loop; a routine that fails
        # need not.
        for n, name in enumerate(names):
            low = 1 if n == 0 and kind == "churn" else 0
            out.append(self.routine(name, self.r.randint(low, 2), name == failing))
        out += ["obj mk K = {1, 2}; KL = list(K, K, K); mat KM[2, 2] = {K, K, K, K}",
                "mat KM3[3, 3] = {K, K, K, K, K, K, K, K, K}; mat KN[2] = {1, 2}",
                'kl = list(1, 2, 3); kb = blk(4); KB = blk("kblk", 4); ke = error(7)',
                "ki = 0; kc = 0; ku = 0; kv = 0"]
        if kind == "churn":
            out.append("for (ki = 0; ki < %d; ki++) { %s; }" % (MEMRUNS, stmt))
        else:
            out += [stmt] * MEMRUNS
        return out

    # ---- the shapes drawn from self.n

    @staticmethod
    def runs(name, routines):
        """The global routines and hooks an operation of a shape runs."""
        return set(routines.split()) | set(HOOKSRUN.get(name, ()))

    def storeroutine(self, role, stores, churns):
        """A routine of a store shape: it stores into its targets' y, and from
        some call of the operation on makes pointers in a loop."""
        params = ["a"] if role in STOREUNARY else ["a", "b"]
        # What a routine returns its caller keeps: stores go mostly elsewhere.
        targets = STORETARGETS.get(role, params)
        if role not in STORERETURNS and len(params) > 1 and self.n.random() < 0.8:
            targets = params[1:]
        parts = []
        if stores:
            for _ in range(self.n.randint(1, 2)):
                t = self.n.choice(targets)
                guard = "isobj(%s)" % t
                # Stored once, a pointer has to last until the operation ends.
                if self.n.random() < 0.8:
                    guard += " && !isptr(%s.y)" % t
                value = self.n.choice(STOREVALUES).replace("T.", t + ".")
                parts.append("if (%s) %s.y = %s;" % (guard, t, value))
        if churns:
            k = self.n.randint(1, 4)
            parts.insert(self.n.randint(0, len(parts)),
                         "if (++zn >= %d && zn < %d) zchurn(%d);" % (
                             k, k + 3, self.n.choice([1200, 2000, 3000])))
        if role == "print":
            parts.append('print "zo",;')
        name = role if role in GLOBALROUTINES else "zo_" + role
        return "define %s(%s) { %s return %s; }" % (name, ", ".join(params), " ".join(parts),
                                                     STORERETURNS.get(role, "a"))

    def storelines(self, first):
        """Routines that store into the operands an operation's C code hands them,
        the operation, and the script's check of what they stored."""
        ops = [o for o in STOREOPS if not self.runs(o[0], o[2]) & self.defined]
        # The folds hold their operands longest, in the most places: half the draws.
        folds = [o for o in ops if o[0].startswith(STOREFOLDS)]
        name, stmt, routines = self.n.choice(folds if self.n.random() < 0.5 else ops)
        roles = routines.split()
        out = list(STORESETUP) if first else []
        # Routines that hand back what they were given store into what their
        # caller keeps anyway; the others, and second operands, into what only C
        # code holds.
        keep = [r for r in roles if r in STORERETURNS or r not in STOREUNARY]
        if not keep or self.n.random() < 0.25:
            keep = roles
        storers = self.n.sample(keep, self.n.randint(1, len(keep)))
        # The pointers are made best in a routine other than the one that stores.
        churner = self.n.choice([r for r in roles if r not in storers] or roles)
        for role in roles:
            out.append(self.storeroutine(role, role in storers,
                                         role == churner or self.n.random() < 0.3))
        # The order decides which operand a fold keeps longest.
        listed = self.n.sample(["z0", "z1", "z2"], 3)
        out += ["zL = list(%s); mat zM[2, 2] = {z0, z1, z2, z3}; "
                "mat zA[3] = {z0, z1, z2}; mat zB[3] = {z3, z2, z1}" % ", ".join(listed),
                "zok = 0; zm = 0",
                "zn = 0; " + stmt,
                "zc = zck(zm, 0) + zck(zL, 0) + zck(zM, 0) + zck(zA, 0) + zck(zB, 0) + "
                "zck(list(z0, z1, z2, z3), 0); zok = 1",
                'if (zok != 1) print "%sstore %s: reading what the routines stored stopped"; '
                'else if (zc) print "%sstore %s: a stored pointer no longer reads its record"'
                % (SELFCHECK, name, SELFCHECK, name),
                "print zc, links(ZV[0]), links(ZW[0])"]
        out += ["undefine " + r for r in roles if r in GLOBALROUTINES]
        return out

    def removedroutine(self, role, agg, names, guarded):
        """A routine that removes or replaces the element or aggregate it was
        handed, then stores into its parameter. Guarded, neither step fails."""
        params = ["a"] if role in REMOVEDUNARY else ["a", "b"]
        parts = []
        for _ in range(self.n.randint(1, 2)):
            text, cond = self.n.choice(REMOVALS[agg])
            if guarded and cond:
                text = "if (%s) %s" % (cond, text)
            parts.append(text % names + ";")
        for _ in range(self.n.randint(1, 2)):
            store = self.n.choice(REMOVEDSTORES).replace("X", self.n.choice(params))
            parts.insert(self.n.randint(1, len(parts)), store % names + ";")
        if role == "print":
            parts.append('print "%s",;' % names["T"])
        if role in GLOBALROUTINES:
            name = role
        elif role == "f":
            name = names["F"]
        else:
            name = names["T"] + "_" + role
        ret = self.n.choice(REMOVEDRETURNS.get(role, ["1", "a"]))
        return "define %s(%s) { %s return %s; }" % (name, ", ".join(params), " ".join(parts),
                                                     ret)

    def removedop(self, loop):
        # A list can lose the element it handed out; a matrix only have it
        # replaced: lists more often.
        agg = "list" if self.n.random() < 0.7 else "mat"
        ops = [o for o in REMOVEDOPS if not self.runs(o[0], o[2]) & self.defined
               and not (loop and o[0] in REMOVEDNOLOOP) and o[3] == agg]
        return self.n.choice(ops)

    def removedlines(self, first):
        """Routines that remove what they were handed and store into it, and the
        operation that runs them on a fresh aggregate, once or twice."""
        names = REMOVEDNAMES
        _, stmt, routines, agg = self.removedop(False)
        out = []
        if first:
            out += ["global %(R)s, %(N)s, %(P)s, %(G)s, %(M)s" % names,
                    "obj %(T)s {x, y}" % names,
                    "obj %(T)s %(P)s = {1, 2}; %(G)s = 5" % names]
        guarded = self.n.random() < 0.5
        roles = routines.split()
        out += [self.removedroutine(r, agg, names, guarded) for r in roles]
        for _ in range(self.n.randint(1, 2)):
            out.append("%s; %s" % (self.n.choice(REMOVEDFILLS[agg]) % names, stmt % names))
        out += ["undefine " + r for r in roles if r in GLOBALROUTINES]
        return out

    def removedmemory(self):
        """The memory section of the removed shape: its operation in a loop, on a
        fresh aggregate each time, with routines that cannot fail."""
        names = REMOVEDMEMNAMES
        name, stmt, routines, agg = self.removedop(True)
        out = [MEMMARK + "removed " + name,
               "global %(R)s, %(N)s, %(P)s, %(G)s, %(M)s, ki" % names,
               "obj %(T)s {x, y}" % names]
        out += [self.removedroutine(r, agg, names, True) for r in routines.split()]
        out += ["obj %(T)s %(P)s = {1, 2}; %(G)s = 5; %(M)s = 0" % names,
                "for (ki = 0; ki < %d; ki++) { %s; %s; }" % (
                    MEMRUNS, self.n.choice(REMOVEDFILLS[agg]) % names, stmt % names)]
        return out

    def octetlines(self, first):
        """Octet pointers into a string or a block: written through, moved within
        it and read, on one to three lines; then the script's check that each read
        gave what its holder held, that the holder shows the writes and that
        what shared its octets (a copy, the literal) does not."""
        self.octets += 1
        out = list(OCTETSETUP) if first else []
        kind = self.n.choice(["string", "string", "string", "block", "named"])
        if kind == "string":
            what, fill, init, literals = self.n.choice(OCTETSOURCES)
            holder, sharer = "ws", "wt"
            octets = [ord(c) for c in init]
            fill = fill.replace("H = ", holder + " = ")
        else:
            what = "block" if kind == "block" else "named block"
            holder, sharer = ("wb", "wc") if kind == "block" else ("wB", None)
            octets = [0] * self.n.randint(2, 6)
            literals = []
            fill = ("%s = blk(%d)" % (holder, len(octets)) if kind == "block" else
                    '%s = blk("wo%d", %d)' % (holder, self.octets, len(octets)))
        held = {holder: octets}
        at = {}                          # pointer: [its holder, its position]
        lines = [[fill, "wr = list()"]]
        reads = []
        shared = moved = False

        def share():
            lines[-1].append("%s = %s" % (sharer, holder))
            held[sharer] = list(held[holder])

        def point(ptr, h):
            i = self.n.randrange(len(held[h]))
            lines[-1].append("%s = &%s[%d]" % (ptr, h, i))
            at[ptr] = [h, i]

        def read(ptr):
            lines[-1].append("append(wr, *%s)" % ptr)
            h, i = at[ptr]
            reads.append(held[h][i])

        if sharer and self.n.random() < 0.4:
            share()
            shared = True
        point("wp", holder)
        writes = 0
        for _ in range(self.n.randint(2, 7)):
            k = self.n.random()
            ptr = self.n.choice(sorted(at))
            h, i = at[ptr]
            size = len(held[h])
            if k < 0.15 and sharer and "wq" not in at:
                share()
                shared = True
            elif k < 0.25 and sharer in held and "wq" not in at:
                point("wq", sharer)
            elif k < 0.45:
                steps = [d for d in (1, -1, 2, -2, 3) if 0 <= i + d < size]
                if not steps:
                    continue
                d = self.n.choice(steps)
                if abs(d) == 1 and self.n.random() < 0.6:
                    lines[-1].append(ptr + ("++" if d > 0 else "--"))
                else:
                    lines[-1].append("%s %s= %d" % (ptr, "+" if d > 0 else "-", abs(d)))
                at[ptr][1] += d
                moved = True
            elif k < 0.75:
                c = self.n.randint(65, 90)
                lines[-1].append("*%s = %d" % (ptr, c))
                held[h][i] = c
                writes += 1
            elif k < 0.9:
                read(ptr)
            elif lines[-1]:
                lines.append([])
        if not writes:
            h, i = at["wp"]
            c = self.n.randint(65, 90)
            lines[-1].append("*wp = %d" % c)
            held[h][i] = c
        if self.n.random() < 0.5:
            lines.append([])
        for ptr in sorted(at):
            read(ptr)
        lines = [l for l in lines if l]
        desc = "octet %s%s%s" % (what, " shared" if shared else "", " moved" if moved else "")

        def codes(octs):
            return "list(%s)" % ", ".join(map(str, octs))

        def fail(why):
            return 'print "%s%s: %s"' % (SELFCHECK, desc, why)

        out.append("wok = 0")
        out += ["; ".join(l + ["wok++"]) for l in lines]
        checks = ["if (!weq(wr, %s)) %s" % (codes(reads),
                                            fail("a pointer read other than its holder held")),
                  "if (!weq(%s, %s)) %s" % (holder, codes(held[holder]),
                                           fail("the holder does not show the writes"))]
        if sharer in held:
            checks.append("if (!weq(%s, %s)) %s" % (sharer, codes(held[sharer]),
                                                   fail("a copy changed with its original")))
        for lit in literals:
            checks.append("if (!weq(%s, %s)) %s" % (
                lit, codes(ord(c) for c in lit.strip('"')), fail("a literal changed")))
        out.append("if (wok != %d) %s; else { %s; }" % (
            len(lines), fail("a line stopped"), "; ".join(checks)))
        # Printed, blocks and octets would run the script's hooks, if it has any.
        if kind == "string":
            out.append("print %s" % ", ".join([holder] + ([sharer] if sharer in held else [])
                                              + literals))
        if "octet_print" not in self.defined:
            out.append("print *wp")
        return out

    def shapes(self):
        """The blocks of lines of the shapes drawn from self.n, each in order."""
        blocks = []
        makers = [("store", self.storelines, 0.45), ("removed", self.removedlines, 0.3),
                  ("octetptr", self.octetlines, 0.35)]
        for word, make, chance in makers:
            if word in self.avoid:
                continue
            count = 0
            while self.n.random() < chance and count < 3:
                blocks.append((word, make))
                count += 1
        self.n.shuffle(blocks)
        made = set()
        out = []
        for word, make in blocks:
            out.append(make(word not in made))
            made.add(word)
        return out

    def script(self):
        out = [HEADER]
        out.append("global L, M, A, O, s, b, B, P, Q, x, y, G, busy, i, F, T, R, n")
        out.append(self.pick(["obj pt {x, y}", "obj pt {x, y}", "obj pt {a, x, y}"]))
        out.append("obj q {v}")
        # Routines and hooks, some of them.
        for r in self.r.sample(ROUTINES, self.r.randint(2, 12)):
            n = 3 if r in ("quo", "mod", "round", "sqrt") else (
                1 if r in ("print", "neg", "inv", "test", "one", "not", "comp", "content",
                           "backslash", "int", "frac", "inc", "dec", "square", "min",
                           "max", "sum", "norm", "conj", "sgn", "fact") else 2)
            out.append(self.define("pt_" + r, ["a", "b", "c"][:n]))
        for h in self.r.sample(HOOKS, self.r.randint(0, 4)):
            out.append(self.define(h, ["a"]))
            self.defined.add(h)
        if self.r.random() < 0.5:
            out.append(self.define("accept", ["a", "b"]))
            self.defined.add("accept")
        if self.r.random() < 0.5:
            out.append(self.define("precedes", ["a", "b"]))
            self.defined.add("precedes")
        out.append(self.define("kill", []))
        out.append(self.define("g", ["a"]))
        out.append(self.define("prune", []))
        out.extend(self.setup())
        # Where a shape's lines may go: between statements (scanf's data line
        # follows its call).
        places = []
        for _ in range(self.r.randint(10, 40)):
            places.append(len(out))
            if self.r.random() < 0.25:
                out.extend(self.setup())
            if "alias" not in self.avoid and self.r.random() < 0.02:
                out.extend(self.aliaslines())
            out.append(self.statement())
        places.append(len(out))
        # A shape's lines are read by no scan: where the script reads standard
        # input, before its first statement.
        if STDIN.search("\n".join(out)):
            places = places[:1]
        blocks = self.shapes()
        at = sorted(self.n.choice(places) for _ in blocks)
        for where, block in reversed(list(zip(at, blocks))):
            out[where:where] = block
        kinds = [k for k in ("churn", "unwind") if k not in self.avoid]
        if kinds and self.r.random() < 0.25:
            out.extend(self.memory(self.pick(kinds)))
        elif "removed" not in self.avoid and self.n.random() < 0.25:
            out.extend(self.removedmemory())
        return "\n".join(out) + "\n"


def memscript(text, counts):
    """The memory section of a generated script as a script of its own, or None:
    the loop runs (or the fatal line repeats) up to each of counts, after which
    the script prints its status; it may read files for that. The size it reads
    there (VmRSS) is its own; a child's rusage would count the parent's size at
    the fork, which exec keeps."""
    lines = text.splitlines()
    start = next((n for n, l in enumerate(lines) if l.startswith(MEMMARK)), None)
    if start is None:
        return None
    kind = lines[start][len(MEMMARK):].split()[0]
    # The mark stays behind: first in a script it would read as a header line.
    lines = lines[start + 1:]
    stretches = list(zip((0,) + tuple(counts), counts))
    runs = []
    if kind in LOOPKINDS:
        body = re.match(r"for \(ki = 0; ki < \d+; ki\+\+\) (.*)$", lines.pop()).group(1)
        for done, upto in stretches:
            runs += ["for (ki = %d; ki < %d; ki++) %s" % (done, upto, body), STATUS]
    else:
        line = lines[-1]
        while lines[-1] == line:
            lines.pop()
        for done, upto in stretches:
            runs += [line] * (upto - done) + [STATUS]
    return "## mode: stdin\n## perm: 4\n" + "\n".join(lines + runs) + "\n"


def write(seed, count, folder, avoid=()):
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        g = Gen(random.Random("%d/%d" % (seed, n)), avoid,
                random.Random("%d/%d/shapes" % (seed, n)))
        with open(os.path.join(folder, "gen-%d-%d.vlk" % (seed, n)), "w") as f:
            f.write(g.script())


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--memory":
        with open(sys.argv[2]) as f:
            text = memscript(f.read(), [int(a) for a in sys.argv[3:]] or MEMCOUNTS)
        if text is None:
            sys.exit("%s has no memory section" % sys.argv[2])
        sys.stdout.write(text)
        return
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    avoid = sys.argv[4].split(",") if len(sys.argv) == 5 else ()
    write(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], avoid)


if __name__ == "__main__":
    main()
