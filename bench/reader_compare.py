#!/usr/bin/env python3
# Times the command reader on long scripts of short lines: x = 0, then N lines of
# x = x + 1, then print x, for N = 10^4, 10^5 and 10^6, through the script test
# host and through GNU bc on the same file. Each time is the best of several runs
# of the whole program. Prints the times and two ratios with their targets: the
# host's time at 10^5 lines over its time at 10^4 (at most 12: nothing grows with
# the script), and the host's time over bc's at 10^5 (at most 2).
#
#   cmake --build build --target scripthost
#   python3 bench/reader_compare.py build/tests/scripthost
import os
import subprocess
import sys
import tempfile

from benchtimes import best

RUNS = 15
SIZES = [10000, 100000, 1000000]


def best_run(cmd, cwd):
    def run():
        r = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if r.returncode != 0:
            sys.exit('%s failed: %s' % (cmd[0], r.stderr.decode()))
    return best(run, RUNS)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: reader_compare.py SCRIPTHOST')
    host = os.path.abspath(sys.argv[1])
    env_home = tempfile.mkdtemp()
    os.environ.update({'HOME': env_home, 'VELKRC': '', 'VELKPATH': '.'})
    times = {}
    with tempfile.TemporaryDirectory() as d:
        for n in SIZES:
            name = 'inc%d.vlk' % n
            with open(os.path.join(d, name), 'w') as f:
                f.write('x = 0\n' + 'x = x + 1\n' * n + 'print x\n')
            times['velk', n] = best_run([host, name], d)
            times['bc', n] = best_run(['bc', '-q', name], d)
            print('%8d lines: velk %.4f s  bc %.4f s  velk/bc %.2f' %
                  (n, times['velk', n], times['bc', n], times['velk', n] / times['bc', n]))
    os.rmdir(env_home)
    print('velk 10^5 / 10^4 lines: %.2f (target at most 12)' %
          (times['velk', 100000] / times['velk', 10000]))
    print('velk / bc at 10^5 lines: %.2f (target at most 2)' %
          (times['velk', 100000] / times['bc', 100000]))


if __name__ == '__main__':
    main()
