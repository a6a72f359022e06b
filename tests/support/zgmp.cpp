// ZVALUE <-> GMP conversions and edge-biased operand generators.
#include "support/zgmp.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace velktest {

// n counts 32-bit words of the magnitude, at least 1: 2^32 has 33 bits and gives n=2. calloc
// zeroes the buffer, so zero exports no words yet keeps one zero digit.
ZVALUE toz(mpz_srcptr m) {
    size_t count = 0;
    size_t n = (mpz_sizeinbase(m, 2) + 31) / 32;
    if (n == 0)
        n = 1;
    velk::HALF *d = (velk::HALF *)calloc(n + 1, sizeof(velk::HALF));
    mpz_export(d, &count, -1, sizeof(velk::HALF), 0, 0, m);
    // Zero comes out as length 1, digit 0, sign 0; a negative value gets sign 1.
    return ZVALUE{d, (velk::LEN)(count ? count : 1), mpz_sgn(m) < 0 ? 1 : 0};
}

// Least significant word first (order -1), native byte order, magnitude only; the sign is applied
// afterwards.
void tompz(mpz_ptr m, ZVALUE z) {
    mpz_import(m, (size_t)z.len, -1, sizeof(velk::HALF), 0, 0, z.digits);
    if (z.sign)
        mpz_neg(m, m);
}

M tompz(ZVALUE z) {
    M m;
    tompz(m, z);
    return m;
}

std::string zstr(ZVALUE z) {
    M m = tompz(z);
    char *s = mpz_get_str(nullptr, 10, m);
    std::string r(s);
    free(s);
    return r;
}

// Rejects empty or missing digits, a zero top digit above the first, a negative zero and any sign
// other than 0 or 1.
bool zvalid(ZVALUE z) {
    if (z.len < 1 || z.digits == nullptr)
        return false;
    if (z.len > 1 && z.digits[z.len - 1] == 0)
        return false;
    if (z.len == 1 && z.digits[0] == 0 && z.sign)
        return false;
    return z.sign == 0 || z.sign == 1;
}

void Operands::magnitude(mpz_ptr m, long digits) {
    if (digits < 1)
        digits = 1;
    std::vector<uint32_t> d((size_t)digits);
    // Shapes 3 to 5 all fall to default, so half the magnitudes are plain random words.
    int shape = (int)(rng() % 6);
    for (long i = 0; i < digits; i++) {
        switch (shape) {
        case 0: d[i] = 0xffffffffU; break;                          // all ones
        case 1: d[i] = (rng() % 4 == 0) ? 0 : 0xffffffffU; break;   // runs of ones and zeros
        case 2: d[i] = (i == 0 || i == digits - 1) ? 1 : 0; break;  // sparse: 2^k + 1
        default: d[i] = (uint32_t)rng(); break;
        }
    }
    // A zero top digit, possible in shape 1, becomes 1 so the result has exactly digits words;
    // shape 2 with one digit yields 1.
    if (d[digits - 1] == 0)
        d[digits - 1] = 1;
    mpz_import(m, d.size(), -1, sizeof(uint32_t), 0, 0, d.data());
}

void Operands::operand(mpz_ptr m, long digits) {
    magnitude(m, digits);
    if (rng() & 1)
        mpz_neg(m, m);
}

void Operands::edge(mpz_ptr m) {
    static const char *const edges[] = {
        "0", "1", "2", "0xffffffff", "0x100000000", "0x100000001", "0xfffffffe",
        "0x7fffffffffffffff", "0x8000000000000000", "0xffffffffffffffff",
        "0x10000000000000000", "0x10000000000000001", "0xffffffffffffffffffffffff",
        "0x1000000000000000000000000",
    };
    // Picks uniformly among the fourteen texts, read with base prefix; negating "0" still gives
    // zero.
    mpz_set_str(m, edges[rng() % (sizeof edges / sizeof edges[0])], 0);
    if (rng() & 1)
        mpz_neg(m, m);
}

} // namespace velktest
