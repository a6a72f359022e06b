#!/usr/bin/env python3
# Times searching a 64 MiB file of "a" for a 1 KiB text "a...ab" forward and
# backward, and reading it whole, in Python (bytes.find, bytes.rfind, read())
# and in velk_bench (searchid, rsearchid, readid), and prints the ratios
# velk/Python (below 1: velk is faster).
#
#   cmake --build build --target bench
#   python3 bench/files_compare.py build/bench/velk_bench
#
# velk searches the file itself, block by block; Python's find works on bytes
# already in memory, so its search is given both ways: on the bytes alone, and
# with the read() that brings them in.
import os
import sys
import tempfile

from benchtimes import best, velk_times

SIZE = 64 << 20
NEEDLE = b'a' * 1023 + b'b'


def python_times():
    fd, path = tempfile.mkstemp(prefix='velkbench.')
    try:
        with os.fdopen(fd, 'wb') as f:
            f.write(b'a' * SIZE)

        def read():
            with open(path, 'rb') as f:
                return f.read()
        data = read()
        assert data.find(NEEDLE) == -1 and data.rfind(NEEDLE) == -1
        return {
            'search': best(lambda: data.find(NEEDLE)),
            'rsearch': best(lambda: data.rfind(NEEDLE)),
            'read': best(read),
            'read+search': best(lambda: read().find(NEEDLE)),
            'read+rsearch': best(lambda: read().rfind(NEEDLE)),
        }
    finally:
        os.unlink(path)


def main():
    velk = velk_times(sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_bench', 'BM_File', 5,
                      key='label', check=False)
    py = python_times()
    print('%-8s %10s %12s %10s %14s %10s' % ('case', 'velk ms', 'Python ms', 'velk/Py',
                                             'Py+read ms', 'velk/Py+read'))
    for case in ['search', 'rsearch', 'read']:
        v, p = velk[case], py[case]
        pr = py.get('read+' + case)
        print('%-8s %10.1f %12.1f %10.2f %14s %10s' % (
            case, v * 1e3, p * 1e3, v / p, '%.1f' % (pr * 1e3) if pr else '-',
            '%.2f' % (v / pr) if pr else '-'))


main()
