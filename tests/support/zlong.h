// Long operands built in one pass over their digits, in the edge-biased shapes of
// Operands (random, all ones, runs of ones and zeros, sparse 2^k + 1), for tests that
// need many operands of thousands of digits.
#pragma once

#include <gmp.h>
#include <cstdint>
#include <random>

namespace velktest {

class LongOperands {
  public:
    explicit LongOperands(uint64_t seed) : rng(seed) {}
    // A magnitude of exactly `digits` digits (top digit nonzero).
    void magnitude(mpz_ptr m, long digits);
    // magnitude() with a random sign.
    void operand(mpz_ptr m, long digits);
    long below(long n) { return (long)(rng() % (uint64_t)n); }
  private:
    std::mt19937_64 rng;
};

} // namespace velktest
