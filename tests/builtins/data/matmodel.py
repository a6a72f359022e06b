"""Rational matrix models shared by the generators of the matrix builtins' tables
and script cases: the determinant by fraction-exact elimination, and its check
against PARI/GP's matdet when gp is installed."""
import shutil
import subprocess
from fractions import Fraction as F


def qs(q):
    """A rational as the library prints it: an integer, or numerator/denominator."""
    q = F(q)
    return str(q.numerator) if q.denominator == 1 else "%d/%d" % (q.numerator, q.denominator)


def det(m):
    n = len(m)
    a = [row[:] for row in m]
    d = F(1)
    for k in range(n):
        p = next((r for r in range(k, n) if a[r][k] != 0), None)
        if p is None:
            return F(0)
        if p != k:
            a[k], a[p] = a[p], a[k]
            d = -d
        d *= a[k][k]
        for r in range(k + 1, n):
            f = a[r][k] / a[k][k]
            for c in range(k, n):
                a[r][c] -= f * a[k][c]
    return d


def gpcheck(mats):
    """Asserts that gp's matdet agrees with det on every matrix; false when gp is
    not installed."""
    if not shutil.which("gp"):
        return False
    script = "".join("print(matdet(Mat([%s])))\n" % ";".join(",".join(qs(x) for x in r) for r in m)
                     for m in mats)
    out = subprocess.run(["gp", "-q", "-f"], input=script, capture_output=True, text=True).stdout
    assert out.split() == [qs(det(m)) for m in mats], "gp's matdet disagrees"
    return True
