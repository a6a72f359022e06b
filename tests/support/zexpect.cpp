// Assertions and small conversions shared by the integer tests.
#include "support/zexpect.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/zgmp.h"

namespace velktest {

// ASSERT_ leaves only this function, so the caller runs on after a failure; validity is checked
// first so tompz never reads malformed digits.
void expect_eq(ZVALUE got, mpz_srcptr want, const std::string &what) {
    ASSERT_TRUE(zvalid(got)) << what;
    M g = tompz(got);
    ASSERT_EQ(mpz_cmp(g, want), 0) << what << ": got " << zstr(got);
}

// The caller owns the digits and must release them.
ZVALUE zl(long v) {
    ZVALUE z;
    velk::itoz(v, &z);
    return z;
}

std::string mstr(mpz_srcptr m, int base) {
    char *s = mpz_get_str(nullptr, base, m);
    std::string r(s);
    free(s);
    return r;
}

} // namespace velktest
