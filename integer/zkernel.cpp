// Kernels over digit spans: carries and borrows, single-digit products, Hensel checks.
#include "integer/zkernel.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// Adds b's bn digits to a's an digits into r (the loops assume an >= bn) and returns the carry out
// of the top, 0 or 1.
HALF zk_add(HALF *r, const HALF *a, LEN an, const HALF *b, LEN bn) {
    FULL c = 0;
    LEN i = 0;
    for (; i < bn; i++) {
        c += (FULL)a[i] + b[i];
        r[i] = (HALF)c;
        c >>= 32;
    }
    for (; i < an; i++) {
        c += a[i];
        r[i] = (HALF)c;
        c >>= 32;
    }
    return (HALF)c;
}

HALF zk_sub(HALF *r, const HALF *a, LEN an, const HALF *b, LEN bn) {
    FULL borrow = 0;
    LEN i = 0;
    for (; i < bn; i++) {
        FULL t = (FULL)a[i] - b[i] - borrow;
        r[i] = (HALF)t;
        // A negative digit difference wraps the 64-bit t, so bit 32 is the borrow: 0 - 1 gives all
        // ones, bit 32 set.
        borrow = (t >> 32) & 1;
    }
    for (; i < an; i++) {
        FULL t = (FULL)a[i] - borrow;
        r[i] = (HALF)t;
        borrow = (t >> 32) & 1;
    }
    return (HALF)borrow;
}

HALF zk_add_1(HALF *r, const HALF *a, LEN an, HALF d) {
    FULL c = d;
    for (LEN i = 0; i < an; i++) {
        // In place, once the carry is zero the remaining digits already hold the result; into a
        // different r every digit must still be copied.
        if (c == 0 && r == a)
            break;
        c += a[i];
        r[i] = (HALF)c;
        c >>= 32;
    }
    return (HALF)c;
}

HALF zk_sub_1(HALF *r, const HALF *a, LEN an, HALF d) {
    FULL borrow = d;
    for (LEN i = 0; i < an; i++) {
        if (borrow == 0 && r == a)
            break;
        FULL t = (FULL)a[i] - borrow;
        r[i] = (HALF)t;
        borrow = (t >> 32) & 1;
    }
    return (HALF)borrow;
}

FULL zk_mul64(HALF *r, const HALF *a, LEN an, FULL u) {
    unsigned __int128 c = 0;
    for (LEN i = 0; i < an; i++) {
        // A digit times u is below 2^96, so the 128-bit accumulator holds it plus the carry, and
        // the final carry fits in 64 bits.
        c += (unsigned __int128)a[i] * u;
        r[i] = (HALF)c;
        c >>= 32;
    }
    return (FULL)c;
}

HALF zk_mul_1(HALF *r, const HALF *a, LEN an, HALF d) {
    FULL c = 0;
    for (LEN i = 0; i < an; i++) {
        c += (FULL)a[i] * d;
        r[i] = (HALF)c;
        c >>= 32;
    }
    return (HALF)c;
}

HALF zk_addmul_1(HALF *r, const HALF *a, LEN an, HALF d) {
    FULL c = 0;
    for (LEN i = 0; i < an; i++) {
        // (2^32-1)^2 + 2(2^32-1) = 2^64-1, so digit times d plus r[i] plus carry never overflows.
        c += (FULL)a[i] * d + r[i];
        r[i] = (HALF)c;
        c >>= 32;
    }
    return (HALF)c;
}

HALF zk_submul_1(HALF *r, const HALF *a, LEN an, HALF d) {
    FULL c = 0;  // product carry plus borrow, at most d
    for (LEN i = 0; i < an; i++) {
        FULL p = (FULL)a[i] * d + c;
        HALF lo = (HALF)p;
        // The carry is the product's high half plus 1 when subtracting the low half borrows.
        c = (p >> 32) + (r[i] < lo);
        r[i] -= lo;
    }
    return (HALF)c;
}

HALF zk_invert_odd(HALF d) {
    // For odd d, d*d = 1 mod 8. Four steps take 3 correct bits to 6, 12, 24 and 48, enough for the
    // inverse mod 2^32.
    HALF x = d;  // correct to 3 bits for odd d; each Newton step doubles that
    for (int i = 0; i < 4; i++)
        x *= 2 - d * x;
    return x;
}

int zk_divisible_odd(const HALF *a, LEN an, const HALF *b, LEN bn) {
    HALF *w = alloc(an);
    memcpy(w, a, (size_t)an * sizeof(HALF));
    HALF inv = zk_invert_odd(b[0]);
    // Each step clears digit i; a quotient of an exact division fits an - bn + 1 digits,
    // so the rest must then be zero with nothing borrowed past the top.
    int ok = TRUE;
    for (LEN i = 0; i + bn <= an; i++) {
        // q makes w[i] - q*b[0] vanish mod 2^32, clearing digit i (Hensel division from the low
        // end); b[0] must be odd.
        HALF q = w[i] * inv;
        HALF borrow = zk_submul_1(w + i, b, bn, q);
        if (i + bn < an)
            borrow = zk_sub_1(w + i + bn, w + i + bn, an - i - bn, borrow);
        if (borrow) {
            ok = FALSE;
            break;
        }
    }
    for (LEN i = an - bn + 1; ok && i < an; i++)
        if (w[i])
            ok = FALSE;
    free(w);
    return ok;
}

} // namespace velk
