// Long operands in one pass over their digits.
#include "support/zlong.h"

#include <vector>

namespace velktest {

// Same shape draw and digit rules as Operands::magnitude, on this class's own generator.
void LongOperands::magnitude(mpz_ptr m, long digits) {
    if (digits < 1)
        digits = 1;
    std::vector<uint32_t> d((size_t)digits);
    int shape = (int)(rng() % 6);
    for (long i = 0; i < digits; i++) {
        switch (shape) {
        case 0: d[(size_t)i] = 0xffffffffU; break;
        case 1: d[(size_t)i] = (rng() % 4 == 0) ? 0 : 0xffffffffU; break;
        case 2: d[(size_t)i] = (i == 0 || i == digits - 1) ? 1 : 0; break;
        default: d[(size_t)i] = (uint32_t)rng(); break;
        }
    }
    // A zero top digit, possible in shape 1, becomes 1, so the result has exactly digits words;
    // shape 2 with one digit yields 1.
    if (d.back() == 0)
        d.back() = 1;
    mpz_import(m, d.size(), -1, sizeof(uint32_t), 0, 0, d.data());
}

// The sign costs one more draw after the magnitude's, so operands from one seed follow a fixed
// sequence.
void LongOperands::operand(mpz_ptr m, long digits) {
    magnitude(m, digits);
    if (rng() & 1)
        mpz_neg(m, m);
}

} // namespace velktest
