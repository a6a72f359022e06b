// Test and benchmark support: ZVALUE <-> GMP conversions and operand generators
// that favour the edges (0, ±1, 2^32±1, runs of all-ones digits).
#pragma once

#include <gmp.h>
#include <cstdint>
#include <random>
#include <string>

#include "integer/zmath.h"

namespace velktest {

using velk::ZVALUE;

// RAII holder for a ZVALUE result.
struct Z {
    ZVALUE z = velk::_zero_;
    Z() = default;
    explicit Z(ZVALUE v) : z(v) {}
    Z(const Z &) = delete;
    Z &operator=(const Z &) = delete;
    ~Z() { velk::zrelease(z); }
    ZVALUE *out() { velk::zrelease(z); z = velk::_zero_; return &z; }
    operator ZVALUE() const { return z; }
};

// RAII mpz_t.
struct M {
    mpz_t v;
    M() { mpz_init(v); }
    explicit M(const char *dec) { mpz_init_set_str(v, dec, 0); }
    M(const M &o) { mpz_init_set(v, o.v); }
    M &operator=(const M &o) { mpz_set(v, o.v); return *this; }
    ~M() { mpz_clear(v); }
    operator mpz_ptr() { return v; }
    operator mpz_srcptr() const { return v; }
};

// A fresh ZVALUE equal to m (shares no storage with GMP).
ZVALUE toz(mpz_srcptr m);
// m = z
void tompz(mpz_ptr m, ZVALUE z);
M tompz(ZVALUE z);
// Decimal text of z, through GMP.
std::string zstr(ZVALUE z);
// z is a valid, normalised integer (len >= 1, top digit nonzero, no negative zero).
bool zvalid(ZVALUE z);

// Random operands of about `digits` 32-bit digits, with edge patterns mixed in.
class Operands {
  public:
    explicit Operands(uint64_t seed) : rng(seed) {}
    // A magnitude of exactly `digits` digits (top digit nonzero), in one of several shapes.
    void magnitude(mpz_ptr m, long digits);
    // A signed operand: magnitude() with a random sign.
    void operand(mpz_ptr m, long digits);
    // One of the small edge values: 0, ±1, ±2^32±1, ±2^63, ±2^64...
    void edge(mpz_ptr m);
    uint64_t next() { return rng(); }
    long below(long n) { return (long)(rng() % (uint64_t)n); }
  private:
    std::mt19937_64 rng;
};

} // namespace velktest
