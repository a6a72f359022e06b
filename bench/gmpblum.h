// The Blum-Blum-Shub stream computed with GMP, for the benchmarks that race our
// generator on the sample programs' road: each step r = r^2 mod n (mpz_mul,
// mpz_tdiv_r) gives the low k bits of the new r, most significant first; bits a
// draw does not take wait for the next one.
#pragma once

#include <gmp.h>

#include <cstdint>

#include "integer/zmath.h"
#include "support/zgmp.h"

template <long BITS>
class GmpBlum {
    static_assert(BITS % 32 == 0, "draws are whole 32-bit words");

  public:
    explicit GmpBlum(const velk::RANDOM &set)
        : k(set.bitsperstep), mask(set.bitmask) {
        mpz_inits(n, r, r0, x, y, nullptr);
        velktest::tompz(n, set.modulus);
        velktest::tompz(r0, set.residue);
        mpz_set(r, r0);
    }
    ~GmpBlum() { mpz_clears(n, r, r0, x, y, nullptr); }
    GmpBlum(const GmpBlum &) = delete;
    GmpBlum &operator=(const GmpBlum &) = delete;

    // Seed 0 takes the set's own residue; another seed is squared until the
    // sequence stops rising. The bit buffer empties.
    void seed(mpz_srcptr s) {
        nbits = 0;
        buf = 0;
        if (mpz_sgn(s) == 0) {
            mpz_set(r, r0);
            return;
        }
        mpz_set(x, s);
        for (;;) {
            mpz_mul(y, x, x);
            mpz_tdiv_r(y, y, n);
            if (mpz_cmp(y, x) <= 0)
                break;
            mpz_swap(x, y);
        }
        mpz_set(r, y);
    }

    // The next BITS bits of the stream as a number.
    void draw(mpz_ptr out) {
        uint32_t words[BITS / 32] = {};
        long pos = BITS;
        auto put = [&](uint32_t v, int w) {
            pos -= w;
            long j = pos >> 5;
            int off = (int)(pos & 31);
            words[j] |= v << off;
            if (off + w > 32)
                words[j + 1] |= v >> (32 - off);
        };
        long need = BITS;
        if (nbits > 0) {
            put(buf, nbits);
            need -= nbits;
        }
        uint32_t v = 0;
        for (;;) {
            mpz_mul(r, r, r);
            mpz_tdiv_r(r, r, n);
            v = (uint32_t)mpz_getlimbn(r, 0) & mask;
            if (need <= k)
                break;
            put(v, k);
            need -= k;
        }
        nbits = k - (int)need;
        put(v >> nbits, (int)need);
        buf = v & ((1U << nbits) - 1);
        mpz_import(out, BITS / 32, -1, sizeof(uint32_t), 0, 0, words);
    }

  private:
    mpz_t n, r, r0, x, y;
    int k;
    uint32_t mask;
    int nbits = 0;
    uint32_t buf = 0;
};
