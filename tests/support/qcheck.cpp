// The shared helpers of the rational tests.
#include "support/qcheck.h"

#include "support/catch.h"
#include "support/qgmp.h"

namespace velktest {

// Folds the result of run_catching into one string, so a test compares a single value;
// "<returned>" marks a call that did not fail.
std::string fatal(void (*fn)(void *), void *arg) {
    std::string msg;
    return run_catching(fn, arg, &msg) ? std::string("<returned>") : msg;
}

void oracle_quo(mpz_ptr q, mpq_srcptr a, mpq_srcptr b, long rnd) {
    MQ x;
    mpq_div(x, a, b);
    int s = mpq_sgn(x) < 0;
    M q0, r0num;
    mpz_tdiv_qr(q0, r0num, mpq_numref(x), mpq_denref(x));
    mpz_abs(q0, q0);
    mpz_abs(r0num, r0num);
    // An exact quotient needs no rounding, so every rounding bit is ignored here.
    if (mpz_sgn(r0num.v) == 0) {
        mpz_set(q, q0);
        if (s)
            mpz_neg(q, q);
        return;
    }
    // o is 1 when the truncated magnitude q0 is bumped up by one; bit 8 decides by the parity of
    // q0, otherwise by the sign. With rnd 0, -7/2 gives s=1, o=1 and -4, while 7/2 gives o=0 and
    // 3, so rnd 0 is floor.
    int base = (rnd & 8) ? (int)(mpz_odd_p(q0.v) != 0) ^ (int)(rnd & 1) : s ^ (int)(rnd & 1);
    int o = base;
    if (rnd & 2)
        o ^= s;
    if (rnd & 4)
        o ^= mpq_sgn(b) < 0;
    // Bit 16 rounds to the nearest, leaving only exact halves to the bits above: for 7/2, twice
    // the remainder is 2, equal to the denominator 2, so o is kept.
    if (rnd & 16) {
        M twice;
        mpz_mul_2exp(twice, r0num, 1);
        int c = mpz_cmp(twice, mpq_denref(x));
        if (c > 0)
            o = 1;
        else if (c < 0)
            o = 0;
    }
    mpz_add_ui(q, q0, (unsigned long)o);
    if (s)
        mpz_neg(q, q);
}

} // namespace velktest
