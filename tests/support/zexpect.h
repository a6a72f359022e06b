// Assertions and small conversions shared by the integer tests that check results
// against GMP.
#pragma once

#include <gmp.h>
#include <string>

#include "integer/zmath.h"

namespace velktest {

using velk::ZVALUE;

// got is a valid integer equal to want; the message names what and shows got.
void expect_eq(ZVALUE got, mpz_srcptr want, const std::string &what);
// A fresh ZVALUE of v.
ZVALUE zl(long v);
// Text of m in the given base, decimal by default.
std::string mstr(mpz_srcptr m, int base = 10);

} // namespace velktest
