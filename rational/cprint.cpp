// Printing complex numbers through the output channel, in the configured output
// mode or as fractions.
#include "rational/cmath.h"
#include "values/config.h"

namespace velk {

void cprintfr(COMPLEX *z) {
    // Zero prints as its real part alone, so the imaginary zero never shows.
    if (ciszero(z)) {
        qprintfr(z->real, 0, FALSE);
        return;
    }
    bool printed = !qiszero(z->real);
    if (printed)
        qprintfr(z->real, 0, FALSE);
    if (qiszero(z->imag))
        return;
    // A '+' is written only between a printed real part and a non-negative imaginary part; the
    // denominator follows the i, as in 1+3i/4.
    if (printed && !qisneg(z->imag))
        math_chr('+');
    zprintval(z->imag->num, 0L, 0L);
    math_chr('i');
    if (qisfrac(z->imag)) {
        math_chr('/');
        zprintval(z->imag->den, 0L, 0L);
    }
}

void comprint(COMPLEX *z) {
    const CONFIG *c = curconf();
    if (c->mode == MODE_FRAC) {
        cprintfr(z);
        return;
    }
    // The real part is printed when nonzero or when the value is real, so zero still prints its
    // real part while 2i prints without one.
    bool printed = !qiszero(z->real) || qiszero(z->imag);
    if (printed)
        qprintnum(z->real, 0, c->display);
    if (qiszero(z->imag))
        return;
    bool neg = qisneg(z->imag);
    if (!qiszero(z->real))
        math_chr(neg ? '-' : '+');
    else if (neg)
        math_chr('-');
    NUMBER *a = qqabs(z->imag);
    qprintnum(a, 0, c->display);
    qrelease(a);
    math_chr('i');
}

} // namespace velk
