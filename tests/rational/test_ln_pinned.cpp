// The natural logarithm takes extra guard bits only past the precision where its
// fixed 18 bits stop proving the bound. Below that precision every result of it and
// of the functions built on it must stay exactly what it was: a hash of a few
// thousand results, pinned from the code before the guard bits were added.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "rational/cmath.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ULL;
    void add(const std::string &s) {
        for (unsigned char ch : s) {
            h ^= ch;
            h *= 1099511628211ULL;
        }
        h ^= ';';
        h *= 1099511628211ULL;
    }
    // The results are taken over and released.
    void add(NUMBER *q) {
        add(q ? qstr(q) : std::string("none"));
        if (q)
            qrelease(q);
    }
    void add(COMPLEX *c) {
        if (c == nullptr) {
            add(std::string("none"));
            return;
        }
        add(qstr(c->real));
        add(qstr(c->imag));
        comfree(c);
    }
};

// Arguments of every kind the logarithm treats apart: small and large integers,
// fractions on both sides of 1, values next to 1, and huge and tiny magnitudes.
// Only the raw output of the generator is used, so the cases are the same everywhere.
struct Args {
    std::mt19937_64 rng{20250112};
    uint64_t below(uint64_t n) { return rng() % n; }
    NUMBER *pow10(long d) { return qtenpow(d); }
    NUMBER *arg() {
        NUMBER *a = itoq((long)(1 + below(1000000000000ULL)));
        NUMBER *b = itoq((long)(1 + below(1000000000000ULL)));
        NUMBER *x;
        switch (below(5)) {
        case 0:
            x = itoq((long)(2 + below(1000000)));
            break;
        case 1:
            x = qqdiv(a, b);
            break;
        case 2: {  // 1 +- a / 10^d
            NUMBER *s = pow10(-(long)(3 + below(30)));
            NUMBER *t = qmul(a, s);
            x = below(2) ? qinc(t) : qsub(&_qone_, t);
            if (qisneg(x) || qiszero(x)) {
                qrelease(x);
                x = qinc(t);
            }
            qrelease(s);
            qrelease(t);
            break;
        }
        default: {  // a * 10^+-d
            NUMBER *s = pow10(below(2) ? (long)below(40) : -(long)below(40));
            x = qmul(a, s);
            qrelease(s);
            break;
        }
        }
        qrelease(a);
        qrelease(b);
        if (below(4) == 0) {
            NUMBER *n = qneg(x);
            qrelease(x);
            x = n;
        }
        return x;
    }
    // 2^-n, 10^-d, or an odd multiple of a power of two, coarse to fine up to maxbits
    NUMBER *bound(long maxbits) {
        switch (below(3)) {
        case 0:
            return qbitvalue(-(long)(1 + below((uint64_t)maxbits)));
        case 1:
            return pow10(-(long)(1 + below((uint64_t)(maxbits * 3 / 10))));
        default: {
            NUMBER *m = iitoq((long)(1 + 2 * below(500)), 7);
            NUMBER *e = qscale(m, -(long)below((uint64_t)maxbits - 10));
            qrelease(m);
            return e;
        }
        }
    }
};

TEST(LnPinned, ResultsBelowTheGuardThresholdUnchanged) {
    Args g;
    Fnv h;
    for (int i = 0; i < 2400; i++) {
        NUMBER *x = g.arg(), *e = g.bound(3290);
        h.add(qln(x, e));
        qrelease(x);
        qrelease(e);
    }
    for (int i = 0; i < 100; i++) {
        NUMBER *x = g.arg(), *e = g.bound(2000);
        NUMBER *y = iitoq((long)g.below(400) - 200, (long)(1 + g.below(30)));
        NUMBER *n = itoq((long)(3 + g.below(9)));
        NUMBER *ax = qqabs(x);
        h.add(qpower(ax, y, e));
        h.add(qroot(qiseven(n) ? ax : x, n, e));
        h.add(qlog(x, e));
        h.add(qasinh(x, e));
        h.add(qacosh(ax, e));
        NUMBER *t = qinv(ax);  // atanh needs |t| < 1
        h.add(qatanh(zabsrel(t->num, t->den) < 0 ? t : x, e));
        COMPLEX *z = qqtoc(x, y);
        h.add(c_ln(z, e));
        h.add(c_log(z, e));
        NUMBER *ys = qscale(y, -4);
        COMPLEX *ws = qqtoc(ys, &_qone_);
        h.add(c_power(z, ws, e));
        comfree(ws);
        qrelease(ys);
        comfree(z);
        qrelease(t);
        qrelease(ax);
        qrelease(n);
        qrelease(y);
        qrelease(x);
        qrelease(e);
    }
    EXPECT_EQ(h.h, 5225934051696857760ULL) << h.h;
}

} // namespace
