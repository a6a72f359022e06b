#!/usr/bin/env python3
# Times three file builtins in velk scripts against the same loops in Python:
#   fgetfile  a 64 MiB file read whole (Python: read())
#   fgetline  a file of 10^6 lines read line by line (Python: a readline() loop)
#   fprintf   10^6 lines written, one number each (Python: a write("%d\n" % i) loop)
# Each time is the best of several runs of the whole program, less the best time
# of the same program on an empty script (its start-up). Prints the times and the
# ratios velk/Python (target: at most 3).
#
#   cmake --build build --target bench
#   python3 bench/bifile_compare.py build/bench/velk_runscript
import os
import subprocess
import sys
import tempfile

from benchtimes import best

RUNS = 5


def best_run(argv):
    return best(lambda: subprocess.run(argv, check=True, stdout=subprocess.DEVNULL), RUNS)


def main():
    runner = sys.argv[1] if len(sys.argv) > 1 else 'build/bench/velk_runscript'
    tmp = tempfile.mkdtemp(prefix='velkbench.')
    big, lines, out = (os.path.join(tmp, n) for n in ('big', 'lines', 'out'))
    with open(big, 'wb') as f:
        f.write(b'abcdefg\n' * (8 << 20))
    with open(lines, 'w') as f:
        f.write(''.join('line %d\n' % i for i in range(10 ** 6)))
    cases = {
        'fgetfile': ('f = fopen("%s", "r"); s = fgetfile(f); print isstr(s);\n' % big,
                     'f = open("%s", "rb"); s = f.read(); print(isinstance(s, bytes))\n' % big),
        'fgetline': ('f = fopen("%s", "r"); n = 0; while (isstr(fgetline(f))) n++; print n;\n'
                     % lines,
                     'f = open("%s", "r")\nn = 0\nwhile f.readline():\n    n += 1\nprint(n)\n'
                     % lines),
        'fprintf': ('f = fopen("%s", "w"); for (i = 0; i < 1000000; i++) fprintf(f, "%%d\\n", i);'
                    ' fclose(f);\n' % out,
                    'f = open("%s", "w")\nfor i in range(1000000):\n    f.write("%%d\\n" %% i)\n'
                    'f.close()\n' % out),
    }
    files = {}
    for name, (v, p) in list(cases.items()) + [('empty', ('', ''))]:
        files[name] = (os.path.join(tmp, name + '.vlk'), os.path.join(tmp, name + '.py'))
        open(files[name][0], 'w').write(v)
        open(files[name][1], 'w').write(p)
    base_v = best_run([runner, files['empty'][0]])
    base_p = best_run([sys.executable, files['empty'][1]])
    print('%-9s %10s %10s %8s' % ('case', 'velk ms', 'Python ms', 'ratio'))
    for name in cases:
        v = best_run([runner, files[name][0]]) - base_v
        p = best_run([sys.executable, files[name][1]]) - base_p
        print('%-9s %10.1f %10.1f %8.2f' % (name, v * 1e3, p * 1e3, v / p))
    for n in os.listdir(tmp):
        os.unlink(os.path.join(tmp, n))
    os.rmdir(tmp)


main()
