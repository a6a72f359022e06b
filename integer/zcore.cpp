// Integer core: shared constants, the digit allocator, word conversions, copying,
// addition and subtraction, multiplication by a word, comparisons and word gcds.
#include "integer/zmath.h"
#include "integer/zkernel.h"

#include <cstdlib>
#include <cstring>

namespace velk {

// _oneval_[i] holds i + 1, so each small constant points into it; _tenval_ at index 9 holds 10.
HALF _zeroval_[1] = {0};
HALF _oneval_[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
HALF *const _tenval_ = &_oneval_[9];

// These constants share static digits and must never reach free. zrelease frees only arrays that
// zisshared reports as not shared.
const ZVALUE _zero_ = {_zeroval_, 1, 0};
const ZVALUE _one_ = {_oneval_, 1, 0};
const ZVALUE _two_ = {&_oneval_[1], 1, 0};
const ZVALUE _ten_ = {_tenval_, 1, 0};

// zconst[K] has the value K. K = 0 uses _zeroval_; any other K points at _oneval_[K - 1], so K = 7
// points at the digit 7.
template <size_t... K>
static constexpr std::array<ZVALUE, sizeof...(K)> makezconst(std::index_sequence<K...>) {
    return {ZVALUE{K == 0 ? _zeroval_ : &_oneval_[K == 0 ? 0 : K - 1], 1, 0}...};
}
static constexpr auto zconst_t = makezconst(std::make_index_sequence<21>{});
const ZVALUE zconst[21] = {
    zconst_t[0],  zconst_t[1],  zconst_t[2],  zconst_t[3],  zconst_t[4],  zconst_t[5],
    zconst_t[6],  zconst_t[7],  zconst_t[8],  zconst_t[9],  zconst_t[10], zconst_t[11],
    zconst_t[12], zconst_t[13], zconst_t[14], zconst_t[15], zconst_t[16], zconst_t[17],
    zconst_t[18], zconst_t[19], zconst_t[20],
};

template <typename T, size_t N, typename F>
static constexpr std::array<T, N> maketable(F f) {
    std::array<T, N> t{};
    for (size_t i = 0; i < N; i++)
        t[i] = f(i);
    return t;
}

const std::array<HALF, 32> bitvalues = maketable<HALF, 32>([](size_t i) { return HALF(1) << i; });
// Shifting a FULL lets lowhalf[32] come out as 0xffffffff. topbitsmask[0] is handled apart because
// a 32-bit shift of a HALF would be undefined.
const std::array<HALF, 33> lowhalf =
    maketable<HALF, 33>([](size_t i) { return HALF((FULL(1) << i) - 1); });
const std::array<HALF, 33> topbitsmask =
    maketable<HALF, 33>([](size_t i) { return i == 0 ? HALF(0) : HALF(~HALF(0) << (32 - i)); });
const std::array<unsigned char, 256> popcnt_table = maketable<unsigned char, 256>([](size_t i) {
    unsigned char n = 0;
    for (size_t b = i; b; b >>= 1)
        n = (unsigned char)(n + (b & 1));
    return n;
});

// alloc polls this flag; any nonzero value makes the next allocation raise an error.
volatile int math_abort_request = 0;

LEN zchecklen(int64_t n) {
    if (n < 0 || n > MAXLEN)
        math_error("Not enough memory");
    return (LEN)n;
}

// Each call first honours an abort request, then checks the length, and reserves one HALF beyond
// n.
HALF *alloc(LEN n) {
    if (math_abort_request)
        math_error("Calculation aborted");
    zchecklen(n);
    HALF *p = (HALF *)malloc(((size_t)n + 1) * sizeof(HALF));
    if (p == nullptr)
        math_error("Not enough memory");
    return p;
}

void zrelease(ZVALUE z) {
    if (!zisshared(z.digits))
        free(z.digits);
}

// Magnitude u (nonzero) into res, sharing _oneval_ for 1; res->sign is left alone.
static void setmagnitude(FULL u, ZVALUE *res) {
    // Zero shares _zeroval_ and one shares _oneval_. Values of 32 bits or more take two digits, so
    // 2^32 becomes {0, 1}.
    res->len = 1;
    if (u == 0) {
        res->digits = _zeroval_;
        return;
    }
    if (u == 1) {
        res->digits = _oneval_;
        return;
    }
    res->len = (u >> 32) ? 2 : 1;
    res->digits = alloc(res->len);
    res->digits[0] = (HALF)u;
    if (res->len == 2)
        res->digits[1] = (HALF)(u >> 32);
}

void itoz(long i, ZVALUE *res) {
    stoz((SFULL)i, res);
}

void stoz(SFULL s, ZVALUE *res) {
    FULL mag = s < 0 ? FULL(0) - (FULL)s : (FULL)s;  // the most negative value becomes 2^63
    setmagnitude(mag, res);
    res->sign = s < 0;
}

void utoz(FULL u, ZVALUE *res) {
    setmagnitude(u, res);
    res->sign = 0;
}

static FULL zlow64(ZVALUE z) {
    return z.len == 1 ? z.digits[0] : ((FULL)z.digits[1] << 32) | z.digits[0];
}

// Saturates to plus or minus MAXLONG when the magnitude needs more than 63 bits: more than two
// digits, or the TOPHALF bit of the second digit set.
long ztoi(ZVALUE z) {
    if (z.len > 2 || (z.len == 2 && (z.digits[1] & TOPHALF)))
        return z.sign ? -MAXLONG : MAXLONG;
    long v = (long)zlow64(z);
    return z.sign ? -v : v;
}

// The sign is ignored; more than two digits saturate to MAXUFULL.
FULL ztou(ZVALUE z) {
    return z.len > 2 ? MAXUFULL : zlow64(z);
}

// Positive values clamp to MAXFULL. Negative magnitudes of TOPFULL or more give INT64_MIN, which
// is exact for -2^63.
SFULL ztos(ZVALUE z) {
    if (!z.sign)
        return z.len > 2 ? (SFULL)MAXFULL : (SFULL)std::min<FULL>(zlow64(z), MAXFULL);
    if (z.len > 2 || zlow64(z) >= TOPFULL)
        return INT64_MIN;
    return -(SFULL)zlow64(z);
}

void zcopy(ZVALUE z, ZVALUE *res) {
    res->len = z.len;
    res->sign = z.sign;
    // Copies of 0 and 1 share the static digits and need no allocation; the sign is still copied.
    if (z.len == 1 && z.digits[0] <= 1) {
        res->digits = z.digits[0] ? _oneval_ : _zeroval_;
        return;
    }
    res->digits = alloc(z.len);
    memcpy(res->digits, z.digits, (size_t)z.len * sizeof(HALF));
}

void ztrim(ZVALUE *z) {
    z->len = zk_normlen(z->digits, z->len);
}

// |a| + |b| with the given sign; always a fresh array.
static void addmag(ZVALUE a, ZVALUE b, int sign, ZVALUE *res) {
    if (a.len < b.len)
        std::swap(a, b);
    // The extra digit holds the final carry and is counted in len only when the carry is nonzero.
    HALF *d = alloc(zchecklen((int64_t)a.len + 1));
    HALF carry = zk_add(d, a.digits, a.len, b.digits, b.len);
    d[a.len] = carry;
    res->digits = d;
    res->len = a.len + (carry != 0);
    res->sign = sign;
}

// |a| - |b| with sign chosen by which magnitude is larger; 0 is _zero_.
static void submag(ZVALUE a, ZVALUE b, int sign, ZVALUE *res) {
    int rel = zk_cmp(a.digits, a.len, b.digits, b.len);
    if (rel == 0) {
        *res = _zero_;
        return;
    }
    // When |a| < |b| the subtraction runs the other way and the sign flips.
    if (rel < 0) {
        std::swap(a, b);
        sign = !sign;
    }
    HALF *d = alloc(a.len);
    zk_sub(d, a.digits, a.len, b.digits, b.len);
    res->digits = d;
    res->len = zk_normlen(d, a.len);
    res->sign = sign;
}

// Unlike signs become a magnitude difference. For a = -5 and b = 3, submag(3, 5, 0) swaps the
// operands and gives -2.
void zadd(ZVALUE a, ZVALUE b, ZVALUE *res) {
    if (a.sign == b.sign)
        addmag(a, b, a.sign, res);
    else if (a.sign)
        submag(b, a, 0, res);
    else
        submag(a, b, 0, res);
}

// Like signs subtract with a's sign, so 3 - 5 becomes submag(3, 5, 0) = -2. Unlike signs add the
// magnitudes with a's sign.
void zsub(ZVALUE a, ZVALUE b, ZVALUE *res) {
    if (a.sign != b.sign)
        addmag(a, b, a.sign, res);
    else
        submag(a, b, a.sign, res);
}

void zmuli(ZVALUE z, long n, ZVALUE *res) {
    if (ziszero(z) || n == 0) {
        *res = _zero_;
        return;
    }
    int sign = z.sign ^ (n < 0);
    // Negating as unsigned makes the most negative long give 2^63 without overflow.
    FULL u = n < 0 ? FULL(0) - (FULL)n : (FULL)n;
    if (u == 1) {
        zcopy(z, res);
        res->sign = sign;
        return;
    }
    // A 64-bit multiplier can add two digits; they take the low and high halves of the carry.
    HALF *d = alloc(zchecklen((int64_t)z.len + 2));
    FULL carry = zk_mul64(d, z.digits, z.len, u);
    d[z.len] = (HALF)carry;
    d[z.len + 1] = (HALF)(carry >> 32);
    res->digits = d;
    res->len = zk_normlen(d, z.len + 2);
    res->sign = sign;
}

// The length is trimmed before testing, so a zero with leftover zero digits on top still reads as
// 0.
int ztest(ZVALUE z) {
    if (zk_normlen(z.digits, z.len) == 1 && z.digits[0] == 0)
        return 0;
    return z.sign ? -1 : 1;
}

int zabsrel(ZVALUE a, ZVALUE b) {
    return zk_cmp(a.digits, a.len, b.digits, b.len);
}

int zrel(ZVALUE a, ZVALUE b) {
    // Different signs decide at once. Among negatives, the larger magnitude is the smaller value.
    if (a.sign != b.sign)
        return a.sign ? -1 : 1;
    int r = zabsrel(a, b);
    return a.sign ? -r : r;
}

int zcmp(ZVALUE a, ZVALUE b) {
    // Tests equality only: the result is nonzero when the sign, the length or any digit differs.
    // It is not an ordering.
    if (a.sign != b.sign || a.len != b.len)
        return TRUE;
    return memcmp(a.digits, b.digits, (size_t)a.len * sizeof(HALF)) != 0;
}

FULL fullgcd(FULL a, FULL b) {
    // Euclid's algorithm. When a is 0 it returns b, so gcd(0, 0) is 0. For 4 and 6: 6 % 4 = 2,
    // then 4 % 2 = 0, giving 2.
    while (a) {
        FULL t = b % a;
        b = a;
        a = t;
    }
    return b;
}

long longgcd(long a, long b) {
    FULL ua = a < 0 ? FULL(0) - (FULL)a : (FULL)a;
    FULL ub = b < 0 ? FULL(0) - (FULL)b : (FULL)b;
    return (long)fullgcd(ua, ub);
}

// b divides a (signs ignored). The powers of two are matched first; the odd part
// of b is then checked by exact division from the low end.
int zdivides(ZVALUE a, ZVALUE b) {
    // A unit divides anything, and anything divides zero. This check runs first, so a zero a with
    // a zero b gives TRUE.
    if (zisunit(b) || ziszero(a))
        return TRUE;
    // From here on a is nonzero, so a shorter a or a zero b fails.
    if (a.len < b.len || ziszero(b))
        return FALSE;
    long tb = zlowbit(b);
    // A b with more factors of two than a cannot divide it; a = 12 and b = 8 fail here.
    if (zlowbit(a) < tb)
        return FALSE;
    // A power of two that passed the twos test divides a.
    if (zisonebit(ZVALUE{b.digits, b.len, 0}))
        return TRUE;
    // Odd parts: a loses all its twos (b's odd part is prime to 2), b loses tb of them.
    ZVALUE ao, bo;
    zshift(ZVALUE{a.digits, a.len, 0}, -zlowbit(a), &ao);
    zshift(ZVALUE{b.digits, b.len, 0}, -tb, &bo);
    int result = FALSE;
    // An odd part of a that is shorter than b's odd part cannot be a multiple of it.
    if (ao.len >= bo.len)
        result = zk_divisible_odd(ao.digits, ao.len, bo.digits, bo.len);
    zrelease(ao);
    zrelease(bo);
    return result;
}

} // namespace velk
