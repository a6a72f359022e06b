#!/usr/bin/env python3
"""Writes tests/fuzz/run.dict, the dictionary of fuzz_run: the scanner's keywords,
the builtin names, object routine and hook names, configuration names, and the
operators and punctuation of the language.

    python3 tests/fuzz/gen_dict.py        # rewrites run.dict beside this script
"""
import os
import re

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))


def source(path):
    with open(os.path.join(root, path)) as f:
        return f.read()


def table(text, start, pattern):
    """The quoted names of the table that begins at start, up to its '};'."""
    i = text.index(start)
    j = text.index("};", i)
    return re.findall(pattern, text[i:j])


words = []
words += table(source("engine/scanner.cpp"), "keywordtable[", r'\{"([^"]+)", TOK_')
words += table(source("builtins/bitable.cpp"), "builtintable[] =", r'\{"([^"]+)", \d')
routines = table(source("values/objcall.cpp"), "objfuncs[", r'\{"([a-z]+)", \d')
words += ["obj_" + r for r in routines] + ["_" + r for r in routines]
words += table(source("values/configparam.cpp"), "{\"all\"", r'\{"([^"]+)", CONFIG_')
# Names the library calls when a script defines them.
words += ["accept", "precedes", "error_print", "mat_print", "list_print", "file_print",
          "blk_print", "octet_print", "nblk_print"]
operators = """
= += -= *= /= %= //= ^= **= <<= >>= &= |= #= ~= \\= ++ -- + - * / // % ^ ** << >>
& | ~ # \\ ! && || == != < <= > >= ? : :: , ; . ' " ` { } ( ) [ ] [[ ]] -> => @ $
&* *& 0x 0b 1e 1i 1/0 2^64 -1 10^1000 "" " " \\n
""".split()

lines = ["# Keywords, builtin, routine, hook and configuration names, and operators of",
         "# the language; made by gen_dict.py."]
seen = set()
for w in words + operators:
    if w in seen:
        continue
    seen.add(w)
    lines.append('"%s"' % w.replace("\\", "\\\\").replace('"', '\\"'))
lines += ['"\\x0a"', '"\\x0a}\\x0a"']   # newlines end commands
with open(os.path.join(here, "run.dict"), "w") as f:
    f.write("\n".join(lines) + "\n")
