#!/usr/bin/env python3
"""Groups sanitizer reports by class: the kind of report and the first library
frames of the faulting stack (and of the stack that released the memory, for a
use after free); the memory check's by the section's kind and operation; a
script's own checks by the first line it printed for them (the shape and what
failed). Reads the .log files run_gen.py keeps, or libFuzzer's output.

    triage.py FILE...        one line per class: count, class, first file
"""
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_scripts import SELFCHECK  # noqa: E402

FRAME = re.compile(r"^\s+#\d+ 0x[0-9a-f]+ in (\S+?)(\(|\s|$)")


def frames(lines, start, n):
    out = []
    for line in lines[start:]:
        m = FRAME.match(line)
        if m:
            name = m.group(1)
            if name.startswith("velk::") and "execfunc" not in name:
                out.append(name[6:])
                if len(out) == n:
                    break
        elif out and not line.strip():
            break
    return out


def classify(text):
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(SELFCHECK):
            return "selfcheck " + line[len(SELFCHECK):]
        m = re.match(r"memory grows: (\w+ [\w-]+)", line)
        if m:
            return "memory grows " + m.group(1)
        m = re.search(r"ERROR: AddressSanitizer: ([\w-]+)", line)
        if m:
            key = [m.group(1)] + frames(lines, i + 1, 3)
            for j in range(i + 1, len(lines)):
                if "freed by thread" in lines[j]:
                    key += ["freed:"] + frames(lines, j + 1, 2)
                    break
            return " ".join(key)
        m = re.search(r"runtime error: (.*)", line)
        if m:
            what = re.sub(r"-?\d+", "N", m.group(1))[:60]
            where = line.split(":")[0].split("/")[-1]
            return "ubsan %s: %s" % (where, what)
        if "ERROR: LeakSanitizer" in line:
            return "leak " + " ".join(frames(lines, i + 1, 3))
        if "deadly signal" in line or "DEADLYSIGNAL" in line:
            return "signal " + " ".join(frames(lines, i + 1, 3))
        if "timeout" in line and "libFuzzer" in line:
            return "timeout"
    return "other"


def main():
    groups = collections.OrderedDict()
    for name in sys.argv[1:]:
        with open(name, encoding="latin-1") as f:
            key = classify(f.read())
        groups.setdefault(key, []).append(name)
    for key, names in sorted(groups.items(), key=lambda kv: -len(kv[1])):
        print("%4d  %s  %s" % (len(names), key, names[0]))


if __name__ == "__main__":
    main()
