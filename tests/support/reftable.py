"""Writing the tests' reference tables in the text form that reftable.h reads: one
record per line, fields separated by a tab, a backslash, tab, newline, carriage
return and every byte outside 32-126 written as an escape, "#" comment lines, and
"# records: N" declaring the count.

A field is bytes, or a str whose characters stand for bytes 0-255 (latin-1); any
other value is written as str() of it. A generator imports this module with its
folder on sys.path:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
"""


def field(v):
    if isinstance(v, (bytes, bytearray)):
        b = bytes(v)
    else:
        b = str(v).encode('latin-1')
    out = []
    for c in b:
        if c == 0x5c:
            out.append('\\\\')
        elif c == 0x09:
            out.append('\\t')
        elif c == 0x0a:
            out.append('\\n')
        elif c == 0x0d:
            out.append('\\r')
        elif 32 <= c < 127:
            out.append(chr(c))
        else:
            out.append('\\x%02x' % c)
    return ''.join(out)


def line(fields):
    text = '\t'.join(field(f) for f in fields)
    # a record never reads as a comment
    return '\\x23' + text[1:] if text.startswith('#') else text


def write(path, comments, rows):
    """Writes the rows (sequences of fields) to path, after the comment lines."""
    rows = [line(r) for r in rows]
    with open(path, 'w', encoding='ascii', newline='\n') as f:
        for c in comments:
            f.write(('# ' + c).rstrip() + '\n')
        f.write('# records: %d\n' % len(rows))
        for r in rows:
            f.write(r + '\n')
