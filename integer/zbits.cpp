// Bitwise operations on magnitudes, shifts, bit queries and bit counts.
#include "integer/zmath.h"
#include "integer/zkernel.h"

#include <cstring>

namespace velk {

// Magnitudes only, so the result sign is 0. After the swap a is the longer operand: its digits are
// copied whole and b's are ORed into the low end. a's top digit survives the OR, so no trimming is
// done.
void zor(ZVALUE a, ZVALUE b, ZVALUE *res) {
    if (a.len < b.len)
        std::swap(a, b);
    HALF *d = alloc(a.len);
    memcpy(d, a.digits, (size_t)a.len * sizeof(HALF));
    for (LEN i = 0; i < b.len; i++)
        d[i] |= b.digits[i];
    *res = ZVALUE{d, a.len, 0};
}

void zand(ZVALUE a, ZVALUE b, ZVALUE *res) {
    // The result is no longer than the shorter operand. Top digits whose AND is zero are dropped,
    // but one digit is always kept, so a zero result is a single zero digit.
    LEN n = std::min(a.len, b.len);
    while (n > 1 && (a.digits[n - 1] & b.digits[n - 1]) == 0)
        n--;
    HALF *d = alloc(n);
    for (LEN i = 0; i < n; i++)
        d[i] = a.digits[i] & b.digits[i];
    *res = ZVALUE{d, n, 0};
}

void zxor(ZVALUE a, ZVALUE b, ZVALUE *res) {
    if (a.len < b.len)
        std::swap(a, b);
    LEN n = a.len;
    // Only equal lengths can cancel: top digits that are equal XOR to zero and are trimmed,
    // keeping at least one. With unequal lengths a's top digit has no partner and survives.
    if (a.len == b.len)
        while (n > 1 && a.digits[n - 1] == b.digits[n - 1])
            n--;
    HALF *d = alloc(n);
    LEN i = 0;
    for (; i < std::min(n, b.len); i++)
        d[i] = a.digits[i] ^ b.digits[i];
    for (; i < n; i++)
        d[i] = a.digits[i];
    *res = ZVALUE{d, n, 0};
}

void zandnot(ZVALUE a, ZVALUE b, ZVALUE *res) {
    LEN n = a.len;
    // This computes a & ~b. When b is shorter, a's top digit meets no bits of b and stays, so
    // trimming is needed only when b reaches a's length.
    if (b.len >= a.len)
        while (n > 1 && (a.digits[n - 1] & ~b.digits[n - 1]) == 0)
            n--;
    HALF *d = alloc(n);
    LEN i = 0;
    for (; i < std::min(n, b.len); i++)
        d[i] = a.digits[i] & ~b.digits[i];
    for (; i < n; i++)
        d[i] = a.digits[i];
    *res = ZVALUE{d, n, 0};
}

// A positive n shifts left and a negative n shifts right; the sign is kept. Zero stays _zero_, and
// n of 0 gives a copy.
void zshift(ZVALUE z, long n, ZVALUE *res) {
    if (ziszero(z)) {
        *res = _zero_;
        return;
    }
    if (n == 0) {
        zcopy(z, res);
        return;
    }
    if (n > 0) {
        long words = n / 32;
        int bits = (int)(n % 32);
        // A unit becomes exactly 2^n. For n = 40: words is 1, bits is 8, and d = {0, 256}.
        if (zisunit(z)) {
            LEN len = zchecklen((int64_t)words + 1);
            HALF *d = alloc(len);
            memset(d, 0, (size_t)words * sizeof(HALF));
            d[words] = HALF(1) << bits;
            *res = ZVALUE{d, len, z.sign};
            return;
        }
        LEN len = zchecklen((int64_t)z.len + words + 1);
        HALF *d = alloc(len);
        memset(d, 0, (size_t)words * sizeof(HALF));
        HALF *t = d + words;
        // A whole-word shift only copies digits. The loop handles bits 1..31 only, because
        // shifting a HALF by 32 - 0 would be undefined.
        if (bits == 0) {
            memcpy(t, z.digits, (size_t)z.len * sizeof(HALF));
            t[z.len] = 0;
        } else {
            HALF carry = 0;
            for (LEN i = 0; i < z.len; i++) {
                t[i] = (z.digits[i] << bits) | carry;
                carry = z.digits[i] >> (32 - bits);
            }
            t[z.len] = carry;
        }
        *res = ZVALUE{d, zk_normlen(d, len), z.sign};
        return;
    }
    FULL k = FULL(0) - (FULL)n;  // no overflow for the most negative long
    // Every bit is shifted out, so the result is zero.
    if (k >= (FULL)32 * (FULL)z.len) {
        *res = _zero_;
        return;
    }
    LEN words = (LEN)(k / 32);
    LEN len = z.len - words;
    HALF *d = alloc(len);
    memcpy(d, z.digits + words, (size_t)len * sizeof(HALF));
    // The copy has done the word part; zshiftr shifts the remaining 0..31 bits.
    zshiftr(d, len, (long)(k % 32));
    len = zk_normlen(d, len);
    // The fresh array holding zero is freed, and the shared _zero_ is returned in its place.
    if (len == 1 && d[0] == 0) {
        zrelease(ZVALUE{d, 1, 0});
        *res = _zero_;
        return;
    }
    *res = ZVALUE{d, len, z.sign};
}

// Shifts len digits right in place by n bits, filling zeros from the top. An n of 0 or less, or an
// empty array, changes nothing.
void zshiftr(HALF *a, LEN len, long n) {
    if (n <= 0 || len <= 0)
        return;
    if (n >= 32) {
        FULL words = (FULL)n / 32;
        if (words >= (FULL)len) {
            memset(a, 0, (size_t)len * sizeof(HALF));
            return;
        }
        memmove(a, a + words, (size_t)(len - (LEN)words) * sizeof(HALF));
        memset(a + (len - (LEN)words), 0, (size_t)words * sizeof(HALF));
        n %= 32;
        if (n == 0)
            return;
    }
    // Here n is 1..31, so both shifts stay below the digit width. Each digit takes its high bits
    // from the digit above it.
    for (LEN i = 0; i < len - 1; i++)
        a[i] = (a[i] >> n) | (a[i + 1] << (32 - n));
    a[len - 1] >>= n;
}

// For n >= 32 the caller provides room beyond len for the moved digits; only the
// first len digits then take part in the bit shift (no caller needs more).
void zshiftl(HALF *a, LEN len, long n) {
    if (n <= 0 || len <= 0)
        return;
    if (n >= 32) {
        LEN words = (LEN)(n / 32);
        LEN top = zk_normlen(a, len);
        memmove(a + words, a, (size_t)top * sizeof(HALF));
        memset(a, 0, (size_t)words * sizeof(HALF));
        n %= 32;
        if (n == 0)
            return;
    }
    // Going downward reads a[i - 1] before it is overwritten; bits pushed out of a[len - 1] are
    // lost.
    for (LEN i = len - 1; i > 0; i--)
        a[i] = (a[i] << n) | (a[i - 1] >> (32 - n));
    a[0] <<= n;
}

// Builds 2^n in a fresh array; a negative n is treated as 0, giving 1. For n = 33: len is 2 and d
// = {0, 2}.
void zbitvalue(long n, ZVALUE *res) {
    if (n < 0)
        n = 0;
    LEN len = zchecklen(n / 32 + 1);
    HALF *d = alloc(len);
    memset(d, 0, (size_t)len * sizeof(HALF));
    d[len - 1] = HALF(1) << (n % 32);
    *res = ZVALUE{d, len, 0};
}

// __builtin_clz is undefined for 0, so a zero digit gives 0.
static int tophalfbit(HALF d) {
    return d ? 31 - __builtin_clz(d) : 0;
}

// For digits {5, 1} the result is 32. Both 0 and 1 give 0.
long zhighbit(ZVALUE z) {
    return 32L * (z.len - 1) + tophalfbit(z.digits[z.len - 1]);
}

// A zero value gives 0, the same as 1 does.
long zlowbit(ZVALUE z) {
    for (LEN i = 0; i < z.len; i++)
        if (z.digits[i])
            return 32L * i + __builtin_ctz(z.digits[i]);
    return 0;
}

// The sign is ignored; bit numbers outside the digits read as clear.
int zisset(ZVALUE z, long n) {
    if (n < 0 || n >= 32L * z.len)
        return FALSE;
    return (z.digits[n / 32] >> (n % 32)) & 1;
}

int zisonebit(ZVALUE z) {
    if (z.sign || ziszero(z))
        return FALSE;
    for (LEN i = 0; i < z.len - 1; i++)
        if (z.digits[i])
            return FALSE;
    HALF top = z.digits[z.len - 1];
    // top & (top - 1) clears the lowest set bit, so it leaves zero only when exactly one bit was
    // set.
    return (top & (top - 1)) == 0;
}

int zisallbits(ZVALUE z) {
    if (z.sign || ziszero(z))
        return FALSE;
    for (LEN i = 0; i < z.len - 1; i++)
        if (z.digits[i] != 0xffffffffU)
            return FALSE;
    HALF top = z.digits[z.len - 1];
    // Adding 1 to a run of low ones carries into the bit just above the run, so the AND is zero.
    // 0xffffffff wraps to 0 and also passes.
    return (top & (top + 1)) == 0;
}

// For 10 (binary 1010) with bitval 0: highbit is 3 and there are two ones, so the zero count is 3
// + 1 - 2 = 2.
long zpopcnt(ZVALUE z, int bitval) {
    long count = 0;
    for (LEN i = 0; i < z.len; i++)
        count += __builtin_popcount(z.digits[i]);
    if (bitval)
        return count;
    // Zero bits below the top set bit: every bit position up to it, less the ones.
    return ziszero(z) ? 0 : zhighbit(z) + 1 - count;
}

} // namespace velk
