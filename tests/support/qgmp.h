// Test support for rationals: NUMBER <-> mpq conversions, an owning holder and a
// generator of random rationals of many sizes with edge values mixed in.
#pragma once

#include <gmp.h>
#include <string>

#include "rational/qmath.h"
#include "support/zgmp.h"

namespace velktest {

using velk::NUMBER;

// RAII mpq_t.
struct MQ {
    mpq_t v;
    MQ() { mpq_init(v); }
    explicit MQ(const char *s) { mpq_init(v); mpq_set_str(v, s, 0); mpq_canonicalize(v); }
    MQ(const MQ &o) { mpq_init(v); mpq_set(v, o.v); }
    MQ &operator=(const MQ &o) { mpq_set(v, o.v); return *this; }
    ~MQ() { mpq_clear(v); }
    operator mpq_ptr() { return v; }
    operator mpq_srcptr() const { return v; }
    __mpq_struct *operator->() { return v; }
    const __mpq_struct *operator->() const { return v; }
};

// Owns one reference to a NUMBER.
struct Q {
    NUMBER *q = nullptr;
    Q() = default;
    explicit Q(NUMBER *v) : q(v) {}
    Q(const Q &) = delete;
    Q &operator=(const Q &) = delete;
    Q(Q &&o) noexcept : q(o.q) { o.q = nullptr; }
    ~Q() { if (q) velk::qrelease(q); }
    Q &operator=(NUMBER *v) { if (q) velk::qrelease(q); q = v; return *this; }
    operator NUMBER *() const { return q; }
    NUMBER *operator->() const { return q; }
};

// A fresh NUMBER equal to m (lowest terms, as mpq keeps it).
NUMBER *toq(mpq_srcptr m);
// From text such as "-3/4" or "12".
NUMBER *toq(const char *s);
void tompq(mpq_ptr m, const NUMBER *q);
MQ tompq(const NUMBER *q);
std::string qstr(const NUMBER *q);
// Lowest terms, positive denominator, valid digit arrays, positive links.
bool qvalid(const NUMBER *q);
// Equal in value to m and valid.
bool qeq(const NUMBER *q, mpq_srcptr m);
bool qeq(const NUMBER *q, const char *s);

// Random rationals: numerator and denominator of independent sizes, with integers,
// zero, units and word-boundary edges mixed in.
class QOperands {
  public:
    explicit QOperands(uint64_t seed) : gen(seed) {}
    void rational(mpq_ptr m, long maxdigits);
    void integer(mpq_ptr m, long maxdigits);
    Operands gen;
};

} // namespace velktest
