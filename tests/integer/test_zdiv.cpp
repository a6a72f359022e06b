// Division against GMP: every rounding mode of zdiv, zquo and zmod, exact division,
// division by machine words, and the division-by-zero reports.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zexpect.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// These shorthands return GMP's sign (-1, 0 or 1) and parity as an int.
int sgn(mpz_srcptr m) { return mpz_sgn(m); }
int odd(mpz_srcptr m) { return mpz_odd_p(m) ? 1 : 0; }

// The quotient and remainder rounding bits rnd ask for, chosen between GMP's floor
// pair and the ceiling pair by what each mode promises (not by the bit formula).
void expected(mpz_ptr q, mpz_ptr r, mpz_srcptr a, mpz_srcptr b, long rnd) {
    // Starts from GMP's floor pair. An exact division has one answer in every mode, so it returns
    // at once.
    mpz_fdiv_qr(q, r, a, b);
    if (sgn(r) == 0)
        return;
    M qc, rc;  // the ceiling pair
    // The ceiling pair raises the quotient by one and takes one b off the remainder: 7/2 has the
    // floor pair 3, 1 and the ceiling pair 4, -1.
    mpz_add_ui(qc, q, 1);
    mpz_sub(rc, r, b);
    const bool negq = (sgn(a) < 0) != (sgn(b) < 0);
    const bool negb = sgn(b) < 0;
    // The floor pair has the larger magnitude exactly when the quotient is negative.
    auto pick = [&](int mode, auto &self) -> bool {  // true: ceiling pair
        // Bit 16 picks the pair whose remainder is smaller in magnitude, and on a tie it recurses
        // with the low four bits only. So 9/4 gives 2, 1 and 11/4 gives 3, -1, while 7/2 falls
        // back to mode 0.
        if (mode & 16) {
            int c = mpz_cmpabs(r, rc);
            if (c)
                return c > 0;
            return self(mode & 15, self);
        }
        bool big;  // the pair with the larger |q|
        // Bit 8 chooses by the parity of the quotient. The wanted parity is bit 1, flipped by bit
        // 2 when the quotient is negative and by bit 4 when b is. For 7/2 in mode 8 the wanted
        // parity is even, qc = 4 is even, so the pair 4, -1 is chosen.
        if (mode & 8) {
            int parity = (int)(mode & 1) ^ ((mode & 2) ? negq : 0) ^ ((mode & 4) ? negb : 0);
            return (int)odd(qc) == parity ? true : false;
        }
        // Modes 0 and 1 are floor and ceiling, 2 and 3 the smaller and larger |q|, 4 and 5 a
        // positive and a negative remainder, and 6 and 7 tie the larger |q| to b's sign.
        switch (mode) {
        case 0: return false;
        case 1: return true;
        case 2: big = false; break;
        case 3: big = true; break;
        case 4: return sgn(rc) > 0;
        case 5: return sgn(rc) < 0;
        case 6: big = negb; break;
        default: big = !negb; break;
        }
        // For -7/2 in mode 2, negq is true and big is false, so the ceiling pair -3, -1 is chosen.
        return big != negq;
    };
    // Only the low five bits select a mode, so any higher bits of rnd have no effect.
    if (pick((int)(rnd & 31), pick)) {
        mpz_set(q, qc);
        mpz_set(r, rc);
    }
}

struct Pair {
    M a, b;
};

// Dividend and divisor pairs: edge values, short and long operands, divisors with
// zero low digits, with one nonzero digit, and dividends shorter than divisors.
std::vector<Pair> division_pairs(uint64_t seed, int count, long maxdigits) {
    // Edge values come from their own generator, so drawing them does not shift the sequence that
    // picks cases and sizes.
    Operands edges(seed);
    Operands gen(seed + 1);
    std::vector<Pair> v;
    static const long sizes[] = {1, 2, 3, 4, 5, 9, 17, 40, 100, 333, 1000, 3000};
    // Sizes above maxdigits are clamped to it.
    auto size = [&] {
        long s = sizes[gen.below(12)];
        return s > maxdigits ? maxdigits : s;
    };
    for (int i = 0; i < count; i++) {
        Pair p;
        switch (gen.below(7)) {
        case 0:
            edges.edge(p.a);
            edges.edge(p.b);
            break;
        case 1: {
            long nb = size();
            gen.operand(p.b, nb);
            gen.operand(p.a, nb + size());
            break;
        }
        case 2: {  // divisor with zero low digits
            long nb = size();
            gen.operand(p.b, nb);
            // The shift adds 0 to 3 whole 32-bit digits of zeros plus 0 to 2 extra bits.
            mpz_mul_2exp(p.b, p.b, (mp_bitcnt_t)(32 * gen.below(4) + gen.below(3)));
            gen.operand(p.a, nb + size());
            break;
        }
        case 3:  // one nonzero digit
            // The top 32 bits of a raw draw, forced odd, make one nonzero digit, which is then
            // moved up by 0 to 2 digits.
            mpz_set_ui(p.b, (unsigned long)(edges.next() >> 32) | 1);
            mpz_mul_2exp(p.b, p.b, (mp_bitcnt_t)(32 * gen.below(3)));
            gen.operand(p.a, size());
            break;
        case 4: {  // near-multiples: a = q*b + small, the correction steps of the estimate
            M q, e;
            gen.operand(p.b, size());
            gen.operand(q, size());
            edges.edge(e);
            mpz_mul(p.a, q, p.b);
            mpz_add(p.a, p.a, e);
            break;
        }
        case 5: {  // (b - 1)*B^k + low: the top of every partial remainder matches b's
            long nb = size(), k = size();
            M low;
            gen.magnitude(p.b, nb);
            gen.magnitude(low, k);
            mpz_sub_ui(p.a, p.b, 1);
            // This builds a = (b - 1)·2^s + low with s = 64·⌈k/2⌉ bits.
            mpz_mul_2exp(p.a, p.a, (mp_bitcnt_t)(64 * ((k + 1) / 2)));
            mpz_add(p.a, p.a, low);
            break;
        }
        default:
            gen.operand(p.a, size());
            gen.operand(p.b, size());
            break;
        }
        // A zero divisor is replaced by -3, so every pair can be divided in every mode.
        if (sgn(p.b) == 0)
            mpz_set_si(p.b, -3);
        v.push_back(std::move(p));
    }
    return v;
}

void check_zdiv(mpz_srcptr a, mpz_srcptr b, long rnd, const std::string &what) {
    M wq, wr;
    expected(wq, wr, a, b, rnd);
    Z za(toz(a)), zb(toz(b)), q, r;
    // zdiv returns the sign of the remainder it produced.
    int res = zdiv(za, zb, q.out(), r.out(), rnd);
    expect_eq(q, wq, what + " quotient");
    expect_eq(r, wr, what + " remainder");
    ASSERT_EQ(res, sgn(wr)) << what;
}

std::string msg_of(void (*fn)()) {
    std::string msg;
    // A function that returns normally gives "(returned)", so a missing error fails the comparison
    // instead of matching an empty message.
    bool ok = run_catching([](void *f) { ((void (*)())f)(); }, (void *)fn, &msg);
    return ok ? "(returned)" : msg;
}

} // namespace

// These vectors are worked by hand for each mode. 7/2 gives 3, 1 in mode 0 and 4, -1 in mode 1. In
// mode 1, 1 over the two-digit 2^40 gives 1 and 1 - 2^40, and 0/-5 gives 0, 0.
TEST(ZDiv, RoundingVectors) {
    struct Case {
        const char *a, *b;
        long rnd;
        const char *q, *r;
    } cases[] = {
        {"7", "2", 0, "3", "1"},       {"7", "2", 1, "4", "-1"},     {"7", "2", 2, "3", "1"},
        {"7", "2", 3, "4", "-1"},      {"-7", "2", 0, "-4", "1"},    {"-7", "2", 1, "-3", "-1"},
        {"-7", "2", 2, "-3", "-1"},    {"-7", "2", 3, "-4", "1"},    {"-7", "2", 4, "-4", "1"},
        {"-7", "2", 5, "-3", "-1"},    {"7", "-2", 0, "-4", "-1"},   {"7", "-2", 4, "-3", "1"},
        {"7", "-2", 6, "-4", "-1"},    {"5", "2", 24, "2", "1"},     {"7", "2", 24, "4", "-1"},
        {"5", "2", 16, "2", "1"},      {"7", "2", 16, "3", "1"},     {"-5", "2", 16, "-3", "1"},
        {"9", "4", 16, "2", "1"},      {"11", "4", 16, "3", "-1"},   {"6", "3", 0, "2", "0"},
        {"6", "3", 31, "2", "0"},      {"1", "0x10000000000", 0, "0", "1"},
        {"1", "0x10000000000", 1, "1", "-0xffffffffff"},
        {"7", "2", 8, "4", "-1"},      {"7", "2", 9, "3", "1"},      {"-5", "2", 18, "-2", "-1"},
        {"0", "-5", 1, "0", "0"},
    };
    for (auto &c : cases) {
        M a(c.a), b(c.b), wq(c.q), wr(c.r);
        Z za(toz(a)), zb(toz(b)), q, r;
        std::string what = std::string(c.a) + " / " + c.b + " rnd " + std::to_string(c.rnd);
        int res = zdiv(za, zb, q.out(), r.out(), c.rnd);
        expect_eq(q, wq, what);
        expect_eq(r, wr, what);
        EXPECT_EQ(res, sgn(wr)) << what;
    }
}

// Every rounding mode, plus bits above 16 that must be ignored, on mixed operands.
TEST(ZDiv, EveryRoundingModeAgainstGmp) {
    int i = 0;
    for (auto &p : division_pairs(21, 400, 1000)) {
        for (long rnd = 0; rnd < 32; rnd++)
            check_zdiv(p.a, p.b, rnd, "pair " + std::to_string(i) + " rnd " + std::to_string(rnd));
        // One extra bit, from 32 up to 4096, is set on top of mode i%32. For pair 9 this gives 64
        // | 9 = 73, which must act as mode 9.
        long high = (32L << (i % 8)) | (i % 32);
        check_zdiv(p.a, p.b, high, "pair " + std::to_string(i) + " rnd " + std::to_string(high));
        i++;
    }
}

// Long operands, including the 2n by n shape, in a few modes.
TEST(ZDiv, LongOperandsAgainstGmp) {
    Operands gen(22);
    struct Shape {
        long na, nb;
    } shapes[] = {{20000, 10000}, {20000, 2}, {20000, 19999}, {12000, 3001}, {8193, 4096}};
    for (auto s : shapes) {
        M a, b, low;
        gen.operand(a, s.na);
        gen.operand(b, s.nb);
        if (s.nb == 4096) {  // a just below b*B^k, so every quotient limb is all ones
            gen.magnitude(low, s.na - s.nb);
            // b is made positive first, so a = (b - 1)·2^(32·(na-nb)) + low is positive as well.
            mpz_abs(b, b);
            mpz_sub_ui(a, b, 1);
            mpz_mul_2exp(a, a, (mp_bitcnt_t)(32 * (s.na - s.nb)));
            mpz_add(a, a, low);
        }
        // Each shape is run in modes 0, 3 and 24; mode 24 rounds to nearest and breaks ties by
        // parity.
        for (long rnd : {0L, 3L, 24L})
            check_zdiv(a, b, rnd, std::to_string(s.na) + "/" + std::to_string(s.nb) + " rnd " +
                                      std::to_string(rnd));
    }
}

TEST(ZDiv, QuoAndModKeepOneResult) {
    int i = 0;
    for (auto &p : division_pairs(23, 60, 300)) {
        long rnd = i++ % 32;
        M wq, wr;
        expected(wq, wr, p.a, p.b, rnd);
        Z za(toz(p.a)), zb(toz(p.b)), q, r;
        int rq = zquo(za, zb, q.out(), rnd);
        int rm = zmod(za, zb, r.out(), rnd);
        expect_eq(q, wq, "zquo");
        expect_eq(r, wr, "zmod");
        EXPECT_EQ(rm, sgn(wr));
        // zmod returns the remainder's sign, and zquo returns it negated when b is negative.
        EXPECT_EQ(rq, sgn(p.b) < 0 ? -sgn(wr) : sgn(wr));
    }
    M a("7"), b("-2");
    Z za(toz(a)), zb(toz(b)), q;
    EXPECT_EQ(zquo(za, zb, q.out(), 0), 1);  // remainder -1, negated for b < 0
}

// zequo needs an exact quotient; 0 over 0 gives 0 rather than an error.
TEST(ZDiv, ExactQuotients) {
    struct Case {
        const char *a, *b, *q;
    } cases[] = {
        {"0", "0", "0"},
        {"0x10000000000000000", "0x100000000", "0x100000000"},
        {"-12", "4", "-3"},
        {"12", "-1", "-12"},
        {"-12", "-12", "1"},
        {"0x30000000000000000000", "0x600000000", "0x80000000000"},
    };
    for (auto &c : cases) {
        M a(c.a), b(c.b), want(c.q);
        Z za(toz(a)), zb(toz(b)), q;
        zequo(za, zb, q.out());
        expect_eq(q, want, std::string(c.a) + " / " + c.b);
    }
    Operands gen(24);
    static const long sizes[] = {1, 2, 3, 5, 30, 200, 1500, 8000};
    for (int i = 0; i < 120; i++) {
        M q, b, a;
        // Only the last ten rounds can draw the 8000-size operands.
        gen.operand(q, sizes[gen.below(i < 110 ? 7 : 8)]);
        gen.operand(b, sizes[gen.below(i < 110 ? 7 : 8)]);
        mpz_mul_2exp(b, b, (mp_bitcnt_t)gen.below(80));
        // Zero factors are skipped, since zequo raises an error on a zero divisor.
        if (sgn(q) == 0 || sgn(b) == 0)
            continue;
        mpz_mul(a, q, b);
        Z za(toz(a)), zb(toz(b)), r;
        zequo(za, zb, r.out());
        expect_eq(r, q, "zequo " + std::to_string(i));
    }
}

// Word divisors: small ones truncate the quotient and return |z| mod |n|; from 2^32
// on the quotient is floored and the remainder is the floored one.
TEST(ZDiv, WordDivisors) {
    static const long divisors[] = {1,          -1,          2,          -2,         3,
                                    7,          0x7fffffff,  0xffffffffL, -0xffffffffL, 0x100000000L,
                                    -0x100000000L, 0x100000001L, 0x200000000L, LONG_MAX, -LONG_MAX,
                                    LONG_MIN,   1000000007L, -65536};
    Operands gen(25);
    for (int i = 0; i < 200; i++) {
        M z;
        if (i % 4 == 0)
            gen.edge(z);
        else
            gen.operand(z, 1 + gen.below(i % 3 == 0 ? 300 : 4));
        for (long n : divisors) {
            M nm, wq, wr, absn;
            mpz_set_si(nm, n);
            mpz_abs(absn, nm);
            long wantrem;
            // Divisors up to 0xffffffff fit one digit and take the truncating path, where the
            // remainder is |z| mod |n|. Larger divisors floor-divide z, given the quotient's sign,
            // by |n|.
            if (mpz_cmp_ui(absn.v, 0xffffffffUL) <= 0) {
                mpz_tdiv_q(wq, z, nm);
                M az;
                mpz_abs(az, z);
                mpz_mod(wr, az, absn);
            } else {
                // Example: -7 divided by 2^33 gives zs = -7, so the quotient is -1 and the
                // remainder is 2^33 - 7.
                M zs;  // z with the quotient's sign, floored by |n|
                mpz_abs(zs, z);
                if ((sgn(z) < 0) != (n < 0))
                    mpz_neg(zs, zs);
                mpz_fdiv_qr(wq, wr, zs, absn);
            }
            // Both kinds of remainder are non-negative, so mpz_get_ui reads them whole.
            wantrem = (long)mpz_get_ui(wr);
            Z zz(toz(z)), q;
            long rem = zdivi(zz, n, q.out());
            std::string what = "zdivi(" + zstr(zz) + ", " + std::to_string(n) + ")";
            expect_eq(q, wq, what);
            EXPECT_EQ(rem, wantrem) << what;
            // zmodi is compared only for positive n, where it equals the floored remainder; the
            // error cases cover n ≤ 0.
            if (n > 0) {
                M m;
                mpz_fdiv_r(m, z, nm);
                EXPECT_EQ(zmodi(zz, n), (long)mpz_get_ui(m)) << "zmodi " << zstr(zz) << " " << n;
            }
        }
    }
    struct Vec {
        const char *z;
        long n;
        const char *q;
        long rem;
    } vecs[] = {
        {"-7", 2, "-3", 1},
        {"-7", 0x200000000L, "-1", 0x200000000L - 7},
        {"-1", 2, "0", 1},
    };
    for (auto &v : vecs) {
        M z(v.z), wq(v.q);
        Z zz(toz(z)), q;
        EXPECT_EQ(zdivi(zz, v.n, q.out()), v.rem);
        expect_eq(q, wq, std::string("zdivi ") + v.z);
        // The quotient's sign flag is set exactly when the quotient is negative, so -1/2 gives a
        // zero with no sign.
        EXPECT_EQ(q.z.sign, sgn(wq) < 0);
    }
    struct Mod {
        const char *z;
        long n, want;
    } mods[] = {{"-7", 3, 2}, {"-1", 5, 4}, {"123456789012345678901234567890", 1, 0},
                {"-7", 0x200000000L, 0x200000000L - 7}, {"1", 9, 1}, {"0", 9, 0}};
    // -7 mod 3 is 2 and -1 mod 5 is 4: the results lie in 0..n-1 whatever z's sign.
    for (auto &m : mods) {
        M z(m.z);
        Z zz(toz(z));
        EXPECT_EQ(zmodi(zz, m.n), m.want) << m.z << " mod " << m.n;
    }
}

// zdiv, zquo and zmod all report a zero divisor with the zdiv message. zequo also rejects a
// divisor that does not divide its dividend, and zmodi rejects a negative modulus.
TEST(ZDiv, ErrorsAreReported) {
    struct Case {
        void (*fn)();
        const char *msg;
    } cases[] = {
        {[] { ZVALUE q, r; zdiv(_ten_, _zero_, &q, &r, 0); }, "Division by zero in zdiv"},
        {[] { ZVALUE q; zquo(_ten_, _zero_, &q, 0); }, "Division by zero in zdiv"},
        {[] { ZVALUE r; zmod(_zero_, _zero_, &r, 24); }, "Division by zero in zdiv"},
        {[] { ZVALUE q; zequo(_ten_, _zero_, &q); }, "Division by zero"},
        {[] { ZVALUE q; zequo(zconst[3], zconst[5], &q); }, "Bad call to zequo"},
        {[] { ZVALUE q; zdivi(_ten_, 0, &q); }, "Division by zero"},
        {[] { zmodi(_ten_, 0); }, "Division by zero"},
        {[] { zmodi(_ten_, -3); }, "Non-positive modulus"},
    };
    for (auto &c : cases)
        EXPECT_EQ(msg_of(c.fn), c.msg);
}
