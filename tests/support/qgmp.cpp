// NUMBER <-> mpq conversions and the random rational generator.
#include "support/qgmp.h"

#include <cstdlib>

namespace velktest {

// qalloc's numerator is released and replaced; the denominator is set only when it is not 1, so an
// integer keeps the one qalloc gave.
NUMBER *toq(mpq_srcptr m) {
    NUMBER *q = velk::qalloc();
    velk::zrelease(q->num);
    q->num = toz(mpq_numref(m));
    if (mpz_cmp_ui(mpq_denref(m), 1) != 0)
        q->den = toz(mpq_denref(m));
    return q;
}

NUMBER *toq(const char *s) {
    MQ m(s);
    return toq(m);
}

void tompq(mpq_ptr m, const NUMBER *q) {
    tompz(mpq_numref(m), q->num);
    tompz(mpq_denref(m), q->den);
}

MQ tompq(const NUMBER *q) {
    MQ m;
    tompq(m, q);
    return m;
}

std::string qstr(const NUMBER *q) {
    MQ m = tompq(q);
    char *s = mpq_get_str(nullptr, 10, m);
    std::string r(s);
    free(s);
    return r;
}

// The gcd of the magnitudes is never negative, so 1 means lowest terms; a zero numerator passes
// only over denominator 1, since gcd(0, d) is d.
bool qvalid(const NUMBER *q) {
    if (q == nullptr || q->links <= 0 || !zvalid(q->num) || !zvalid(q->den))
        return false;
    // The denominator must be positive and nonzero.
    if (q->den.sign || velk::ziszero(q->den))
        return false;
    M g, n = tompz(q->num), d = tompz(q->den);
    mpz_gcd(g.v, n.v, d.v);
    return mpz_cmp_ui(g.v, 1) == 0;
}

bool qeq(const NUMBER *q, mpq_srcptr m) {
    if (!qvalid(q))
        return false;
    MQ g = tompq(q);
    return mpq_equal(g, m) != 0;
}

bool qeq(const NUMBER *q, const char *s) {
    MQ m(s);
    return qeq(q, m);
}

// One integer in five is an edge value; the rest have 1 to maxdigits digits, so maxdigits must be
// at least 1 for below().
void QOperands::integer(mpq_ptr m, long maxdigits) {
    M n;
    if (gen.below(5) == 0)
        gen.edge(n);
    else
        gen.operand(n, 1 + gen.below(maxdigits));
    mpq_set_z(m, n);
}

// kind 0 (one in eight) is an integer, kind 1 takes an edge numerator, kind 2 an edge denominator,
// the rest random parts.
void QOperands::rational(mpq_ptr m, long maxdigits) {
    int kind = (int)gen.below(8);
    if (kind == 0) {
        integer(m, maxdigits);
        return;
    }
    M n, d;
    if (kind == 1)
        gen.edge(n);
    else
        gen.operand(n, 1 + gen.below(maxdigits));
    if (kind == 2)
        gen.edge(d);
    else
        gen.magnitude(d, 1 + gen.below(maxdigits));
    // Edge denominators may be negative or zero: the sign is dropped, zero becomes 3, and
    // mpq_canonicalize reduces to lowest terms.
    mpz_abs(d, d);
    if (mpz_sgn(d.v) == 0)
        mpz_set_ui(d, 3);
    mpz_set(mpq_numref(m), n);
    mpz_set(mpq_denref(m), d);
    mpq_canonicalize(m);
}

} // namespace velktest
