// Helpers shared by the rational tests: the message of a fatal error, a current
// configuration held for a scope, and the integer-division rounding rule on rationals.
#pragma once

#include <gmp.h>
#include <string>

#include "values/config.h"

namespace velktest {

// The message math_error stopped fn(arg) with, or "<returned>" when fn returned.
std::string fatal(void (*fn)(void *), void *arg = nullptr);

// Makes a copy of a built-in configuration current for the holder's lifetime.
struct UseConfig {
    velk::CONFIG c;
    explicit UseConfig(const velk::CONFIG &base) : c(base) { velk::conf = &c; }
    ~UseConfig() { velk::conf = nullptr; }
};

// The integer quotient of a / b (b nonzero) under the rounding bits rnd of integer
// division, derived from the exact quotient.
void oracle_quo(mpz_ptr q, mpq_srcptr a, mpq_srcptr b, long rnd);

} // namespace velktest
