#!/usr/bin/env python3
"""Writes reader_names.vlk: file names one octet longer than the reader's
16384-character buffer, as a word, a literal and a global's string, and one that
just fits. Run from this folder."""

LIMIT = 16384

lines = [
    "## perm: 6",
    "## keepgoing: 1",
    "## A file name longer than 16384 characters is refused whole, as a word, a",
    "## literal or a global's string; one of 16384 is tried as it is.",
    "read " + "w" * (LIMIT + 1),
    'write "' + "l" * (LIMIT + 1) + '"',
    'cd "' + "d" * (LIMIT + 1) + '"',
    's = "gggggggggggggggg"',
    "s = s + s; s = s + s; s = s + s; s = s + s; s = s + s",
    "s = s + s; s = s + s; s = s + s; s = s + s; s = s + s",
    "t = s + \"g\"",
    "read $t",
    "read $s",
    'print "done"',
]
with open("reader_names.vlk", "w") as f:
    f.write("\n".join(lines) + "\n")
