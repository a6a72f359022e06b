// Small helpers shared by the adversarial integer tests: GMP predicates that accept
// the RAII holder M (the GMP macros do not), value checks and hexadecimal text.
#pragma once

#include <gmp.h>
#include <cstdlib>
#include <string>

#include "support/zgmp.h"

namespace velktest {

inline int sgn(mpz_srcptr m) { return mpz_sgn(m); }
inline bool isodd(mpz_srcptr m) { return mpz_odd_p(m) != 0; }
inline int cmpui(mpz_srcptr m, unsigned long v) { return mpz_cmp_ui(m, v); }
inline int cmpsi(mpz_srcptr m, long v) { return mpz_cmp_si(m, v); }

inline std::string hex(mpz_srcptr m) {
    char *s = mpz_get_str(nullptr, 16, m);
    std::string r(s);
    free(s);
    return r;
}

inline std::string dec(mpz_srcptr m) {
    char *s = mpz_get_str(nullptr, 10, m);
    std::string r(s);
    free(s);
    return r;
}

// z is a valid integer equal to m.
inline bool same(velk::ZVALUE z, mpz_srcptr m) {
    M t = tompz(z);
    return zvalid(z) && mpz_cmp(t, m) == 0;
}

} // namespace velktest
