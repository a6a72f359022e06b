// Integer core against GMP: add, subtract, word products, shifts, bitwise
// operations, comparisons, bit queries, conversions and divisibility; and results
// written over an operand.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zexpect.h"
#include "support/zgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Operand pairs: random sizes from 1 to a few thousand digits plus edge values.
std::vector<std::pair<M, M>> operand_pairs(uint64_t seed, int count) {
    // Kind 0 pairs two edge values, kind 1 an edge value with a random operand, kind 2 two random
    // sizes, and kind 3 gives b twice a's GMP limb count for a length imbalance; the random swap
    // then puts each shape on either side.
    Operands gen(seed);
    std::vector<std::pair<M, M>> pairs;
    static const long sizes[] = {1, 2, 3, 5, 8, 17, 64, 300, 1000, 3000};
    for (int i = 0; i < count; i++) {
        M a, b;
        int kind = (int)gen.below(4);
        if (kind == 0) {
            gen.edge(a);
            gen.edge(b);
        } else if (kind == 1) {
            gen.edge(a);
            gen.operand(b, sizes[gen.below(10)]);
        } else {
            gen.operand(a, sizes[gen.below(10)]);
            gen.operand(b, kind == 2 ? sizes[gen.below(10)] : (long)mpz_size(a.v) * 2);
        }
        if (gen.below(2))
            std::swap(a, b);
        pairs.emplace_back(a, b);
    }
    return pairs;
}

// Bitwise operations act on magnitudes and yield non-negative results.
void magnitude_op(mpz_ptr r, mpz_srcptr a, mpz_srcptr b,
                  void (*op)(mpz_ptr, mpz_srcptr, mpz_srcptr)) {
    // GMP's bitwise operations act on two's complement values, so both operands are made
    // non-negative first to match operations on magnitudes.
    M aa, bb;
    mpz_abs(aa, a);
    mpz_abs(bb, b);
    op(r, aa, bb);
}

// Computes a & ~b; for non-negative b, ~b has infinitely many high one bits, so every bit of a
// above b's length is kept.
void gmp_andnot(mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
    M nb;
    mpz_com(nb, b);
    mpz_and(r, a, nb);
}

} // namespace

// Sums and differences must match GMP in value and sign across all the pair shapes, including the
// edge values.
TEST(ZCore, AddSubtractAgainstGmp) {
    for (auto &[a, b] : operand_pairs(1, 600)) {
        Z za(toz(a)), zb(toz(b)), r;
        M want;
        zadd(za, zb, r.out());
        mpz_add(want, a, b);
        expect_eq(r, want, "zadd");
        zsub(za, zb, r.out());
        mpz_sub(want, a, b);
        expect_eq(r, want, "zsub");
    }
}

// Each of the four operations runs on every pair, and its result sign must be 0 whatever the
// operand signs.
TEST(ZCore, BitwiseOnMagnitudes) {
    struct Op {
        const char *name;
        void (*ours)(ZVALUE, ZVALUE, ZVALUE *);
        void (*gmp)(mpz_ptr, mpz_srcptr, mpz_srcptr);
    } ops[] = {{"zor", zor, mpz_ior}, {"zand", zand, mpz_and},
               {"zxor", zxor, mpz_xor}, {"zandnot", zandnot, gmp_andnot}};
    for (auto &[a, b] : operand_pairs(2, 400)) {
        Z za(toz(a)), zb(toz(b));
        for (auto &op : ops) {
            Z r;
            M want;
            op.ours(za, zb, r.out());
            magnitude_op(want, a, b, op.gmp);
            expect_eq(r, want, op.name);
            EXPECT_EQ(r.z.sign, 0) << op.name;
        }
    }
}

// Shift amounts straddle the 32-bit digit boundaries (31 to 33, 63 to 65) and reach far past an
// operand's length. A negative amount shifts right and truncates toward zero like mpz_tdiv_q_2exp,
// so -5 shifted by -1 gives -2.
TEST(ZCore, ShiftsTruncateTowardZero) {
    Operands gen(3);
    static const long shifts[] = {0, 1, 31, 32, 33, 63, 64, 65, 100, 1000, 4097};
    for (int i = 0; i < 300; i++) {
        M a;
        if (i % 5 == 0)
            gen.edge(a);
        else
            gen.operand(a, 1 + gen.below(200));
        Z za(toz(a));
        for (long s : shifts) {
            Z r;
            M want;
            zshift(za, s, r.out());
            mpz_mul_2exp(want, a, (mp_bitcnt_t)s);
            expect_eq(r, want, "left shift");
            zshift(za, -s, r.out());
            mpz_tdiv_q_2exp(want, a, (mp_bitcnt_t)s);
            expect_eq(r, want, "right shift");
        }
    }
}

TEST(ZCore, ComparisonsAndQueries) {
    for (auto &[a, b] : operand_pairs(4, 500)) {
        Z za(toz(a)), zb(toz(b));
        int c = mpz_cmp(a, b);
        // zrel and zabsrel return only -1, 0 or 1, so GMP's comparison is reduced to its sign.
        EXPECT_EQ(zrel(za, zb), (c > 0) - (c < 0));
        int ca = mpz_cmpabs(a, b);
        EXPECT_EQ(zabsrel(za, zb), (ca > 0) - (ca < 0));
        // zcmp answers inequality: it is TRUE when the values differ and FALSE when they are
        // equal.
        EXPECT_EQ(zcmp(za, zb), c != 0 ? TRUE : FALSE);
        EXPECT_EQ(zcmp(za, za), FALSE);
        EXPECT_EQ(ztest(za), mpz_sgn(a.v));

        M mag;
        mpz_abs(mag, a);
        // Bit queries are checked on nonzero values only. zpopcnt with 0 counts the zero bits
        // below the highest set bit, so the two counts add up to the bit length.
        if (mpz_sgn(a.v) != 0) {
            EXPECT_EQ(zhighbit(za), (long)mpz_sizeinbase(mag, 2) - 1);
            EXPECT_EQ(zlowbit(za), (long)mpz_scan1(mag, 0));
            long ones = (long)mpz_popcount(mag);
            EXPECT_EQ(zpopcnt(za, 1), ones);
            EXPECT_EQ(zpopcnt(za, 0), (long)mpz_sizeinbase(mag, 2) - ones);
        }
        for (long bit : {0L, 1L, 31L, 32L, 63L, 64L, 1000L}) {
            // zisset reads the magnitude, so a negative operand is tested against |a|.
            EXPECT_EQ(zisset(za, bit), mpz_tstbit(mag, (mp_bitcnt_t)bit)) << bit;
        }
        M p1;
        mpz_add_ui(p1, mag, 1);
        bool pos = mpz_sgn(a.v) > 0;
        // zisonebit holds only for positive powers of two, and zisallbits only for positive 2^k -
        // 1, found as |a| + 1 being a power of two; zero and negatives give false.
        EXPECT_EQ(zisonebit(za), pos && mpz_popcount(mag) == 1);
        EXPECT_EQ(zisallbits(za), pos && mpz_popcount(p1) == 1);
    }
}

TEST(ZCore, MulByWordAgainstGmp) {
    Operands gen(5);
    // Multipliers cover zero, ±1, values at and beyond one 32-bit digit, and LONG_MIN, whose
    // magnitude has no positive long.
    static const long words[] = {0, 1, -1, 2, -3, 0xffffffffL, 0x100000000L, -0x100000001L,
                                 LONG_MAX, LONG_MIN, LONG_MIN + 1};
    for (int i = 0; i < 200; i++) {
        M a;
        if (i % 4 == 0)
            gen.edge(a);
        else
            gen.operand(a, 1 + gen.below(100));
        Z za(toz(a));
        for (long n : words) {
            Z r;
            M want, mn;
            mpz_set_si(mn, n);
            zmuli(za, n, r.out());
            mpz_mul(want, a, mn);
            expect_eq(r, want, "zmuli");
        }
    }
}

TEST(ZCore, DividesAgainstGmp) {
    // The divisor made odd before any length comparison: this pair divides.
    M a("0x8000000100000000"), b("0x100000002");
    Z za(toz(a)), zb(toz(b));
    EXPECT_EQ(zdivides(za, zb), TRUE);

    // A third of the divisors get up to 69 extra factors of two. Half the dividends are multiples
    // y·q, and half of those are then moved by 1 to 5; the rest are random, so both answers come
    // up often.
    Operands gen(6);
    for (int i = 0; i < 1500; i++) {
        M x, y;
        gen.operand(y, 1 + gen.below(40));
        if (i % 3 == 0)
            mpz_mul_2exp(y, y, (mp_bitcnt_t)gen.below(70));
        if (i % 2 == 0) {
            M q;
            gen.operand(q, 1 + gen.below(40));
            mpz_mul_2exp(q, q, (mp_bitcnt_t)gen.below(70));
            mpz_mul(x, y, q);
            if (i % 4 == 0)
                mpz_add_ui(x, x, 1 + gen.below(5));
        } else {
            gen.operand(x, 1 + gen.below(80));
        }
        Z zx(toz(x)), zy(toz(y));
        EXPECT_EQ(zdivides(zx, zy), mpz_divisible_p(x, y) ? TRUE : FALSE)
            << zstr(zx) << " / " << zstr(zy);
    }
}

TEST(ZCore, EdgeVectors) {
    Z r;
    // LONG_MIN is stored as the magnitude 2^63 in two 32-bit digits, with the sign kept in its own
    // flag.
    itoz(LONG_MIN, r.out());
    ASSERT_EQ(r.z.len, 2);
    EXPECT_EQ(r.z.digits[0], 0u);
    EXPECT_EQ(r.z.digits[1], 0x80000000u);
    EXPECT_EQ(r.z.sign, 1);
    // ztoi clamps to ±MAXLONG, so it does not hand back LONG_MIN, while ztos returns it exactly.
    EXPECT_EQ(ztoi(r), -MAXLONG);
    EXPECT_EQ(ztos(r), INT64_MIN);

    M two63("0x8000000000000000"), negtwo64("-0x10000000000000000"), three("0x1000000000000000000000000");
    Z z63(toz(two63)), zn64(toz(negtwo64)), z3(toz(three));
    // Larger values clamp the same way: 2^63 gives MAXLONG and -2^64 gives -MAXLONG. ztou
    // saturates at MAXUFULL for a three-digit operand, whatever its sign.
    EXPECT_EQ(ztoi(z63), MAXLONG);
    EXPECT_EQ(ztoi(zn64), -MAXLONG);
    EXPECT_EQ(ztou(z3), MAXUFULL);
    EXPECT_EQ(ztou(zn64), MAXUFULL);  // three digits
    EXPECT_EQ(ztos(z63), (SFULL)MAXFULL);
    EXPECT_EQ(ztos(zn64), INT64_MIN);

    // -1 borrows the shared one digits and only sets the sign.
    itoz(-1, r.out());
    EXPECT_EQ(r.z.digits, _oneval_);
    EXPECT_EQ(r.z.sign, 1);

    Z x(toz(M("123456789012345678901234567890"))), nx(toz(M("-98765432109876543210")));
    // x - x returns the shared zero digits, while zadd of two zeros allocates a fresh one-digit
    // zero.
    zsub(x, x, r.out());
    EXPECT_EQ(r.z.digits, _zeroval_);
    zadd(_zero_, _zero_, r.out());
    EXPECT_NE(r.z.digits, _zeroval_);
    EXPECT_EQ(r.z.len, 1);
    EXPECT_EQ(r.z.digits[0], 0u);

    Z m5;
    itoz(-5, m5.out());
    zshift(m5, -1, r.out());
    EXPECT_EQ(ztoi(r), -2);
    // Shifting right by all of nx's bits gives zero with the sign cleared, not a negative zero.
    zshift(nx, -32L * nx.z.len, r.out());
    EXPECT_TRUE(ziszero(r));
    EXPECT_EQ(r.z.sign, 0);
    Z m1;
    itoz(-1, m1.out());
    // Left shifts keep the sign: -1 shifted by 40 is -2^40.
    zshift(m1, 40, r.out());
    EXPECT_EQ(zstr(r), "-1099511627776");
    // LONG_MIN as an amount is a right shift past any length, so the result is zero.
    zshift(x, LONG_MIN, r.out());
    EXPECT_TRUE(ziszero(r));

    // A negative bit index gives 1. For highbit, zero and one both report bit 0, and zero reports
    // 0 for lowbit, so these results cannot tell 0 from 1.
    zbitvalue(-3, r.out());
    EXPECT_TRUE(zisone(r));
    EXPECT_EQ(zhighbit(_zero_), 0);
    EXPECT_EQ(zhighbit(_one_), 0);
    EXPECT_EQ(zlowbit(_zero_), 0);
    zbitvalue(40, r.out());
    EXPECT_EQ(zlowbit(r), 40);
    // 2^40 has 40 zero bits below its single one bit.
    EXPECT_EQ(zpopcnt(r, 0), 40);
    Z m4;
    itoz(-4, m4.out());
    EXPECT_FALSE(zisonebit(m4));
    EXPECT_FALSE(zisallbits(_zero_));
    EXPECT_TRUE(zisallbits(_one_));
    EXPECT_EQ(zpopcnt(_zero_, 0), 0);
    Z m7;
    itoz(-7, m7.out());
    // Counting uses the magnitude: -7 is 111 in binary, which has three ones.
    EXPECT_EQ(zpopcnt(m7, 1), 3);

    Z z5, z12, zm4;
    itoz(5, z5.out());
    itoz(12, z12.out());
    itoz(-4, zm4.out());
    // Zero divides zero, 5 is not divisible by zero, and a divisor's sign does not matter: 12 is
    // divisible by -4.
    EXPECT_TRUE(zdivides(_zero_, _zero_));
    EXPECT_FALSE(zdivides(z5, _zero_));
    EXPECT_TRUE(zdivides(z12, zm4));

    // zrel orders by signed value: 0 > -1 and -2 > -3. The word gcds give 7 for (0, 7) and a
    // non-negative 6 for (-12, 18).
    EXPECT_EQ(zrel(_zero_, m1), 1);
    Z m2, m3;
    itoz(-2, m2.out());
    itoz(-3, m3.out());
    EXPECT_EQ(zrel(m2, m3), 1);
    EXPECT_EQ(fullgcd(0, 7), 7u);
    EXPECT_EQ(longgcd(-12, 18), 6);
}

TEST(ZCore, WordConversionsRoundTrip) {
    static const long longs[] = {0, 1, -1, 2, 0xffffffffL, 0x100000000L, -0x100000000L,
                                 LONG_MAX, LONG_MIN, LONG_MIN + 1};
    for (long v : longs) {
        Z r;
        itoz(v, r.out());
        ASSERT_TRUE(zvalid(r));
        // Through ztoi only LONG_MIN changes, clamped to -MAXLONG. ztos, stoz and the unsigned
        // pair utoz/ztou round-trip every listed value up to MAXUFULL.
        EXPECT_EQ(ztoi(r), v == LONG_MIN ? -MAXLONG : v);
        EXPECT_EQ(ztos(r), (SFULL)v);
        stoz((SFULL)v, r.out());
        EXPECT_EQ(ztos(r), (SFULL)v);
    }
    static const FULL fulls[] = {0, 1, 2, 0xffffffffULL, 0x100000000ULL, MAXUFULL};
    for (FULL u : fulls) {
        Z r;
        utoz(u, r.out());
        ASSERT_TRUE(zvalid(r));
        EXPECT_EQ(ztou(r), u);
    }
}

// A result written over one of its operands (zmul(a, b, &a)) has the right value,
// and the operand's old digits are the caller's to release, through a copy kept
// from before the call: an operation that released or reused them would show here
// as a double release (sanitizer build) or a wrong value.
TEST(ZCore, ResultOverAnOperand) {
    struct Op {
        const char *name;
        void (*ours)(ZVALUE, ZVALUE, ZVALUE *);
        void (*gmp)(mpz_ptr, mpz_srcptr, mpz_srcptr);
        bool divides;   // no zero b
    } ops[] = {
        {"zadd", zadd, mpz_add, false},
        {"zsub", zsub, mpz_sub, false},
        {"zmul", zmul, mpz_mul, false},
        {"zquo", [](ZVALUE a, ZVALUE b, ZVALUE *r) { zquo(a, b, r, 0); }, mpz_fdiv_q, true},
        {"zgcd", zgcd, mpz_gcd, false},
    };
    for (auto &[a, b] : operand_pairs(5, 200)) {
        for (auto &op : ops) {
            // Division is skipped for a zero b. zquo in mode 0 is compared with mpz_fdiv_q, the
            // floored quotient.
            if (op.divides && mpz_sgn(b.v) == 0)
                continue;
            M want;
            op.gmp(want, a, b);
            for (bool over_b : {false, true}) {
                // Each round makes fresh copies. old keeps the digit pointer that the overwritten
                // operand had, so the caller can release it after the call.
                ZVALUE x = toz(a), y = toz(b);
                ZVALUE old = over_b ? y : x;
                op.ours(x, y, over_b ? &y : &x);
                expect_eq(over_b ? y : x, want, std::string(op.name) + (over_b ? " over b" : " over a"));
                zrelease(old);
                zrelease(x);
                zrelease(y);
            }
        }
        if (mpz_sgn(b.v) == 0)
            continue;
        // quotient over the dividend, remainder over the divisor
        M q, r;
        mpz_fdiv_qr(q, r, a, b);
        // Both old arrays are saved first, because zdiv replaces x and y in the same call.
        ZVALUE x = toz(a), y = toz(b), oldx = x, oldy = y;
        zdiv(x, y, &x, &y, 0);
        expect_eq(x, q, "zdiv quotient over a");
        expect_eq(y, r, "zdiv remainder over b");
        zrelease(oldx);
        zrelease(oldy);
        zrelease(x);
        zrelease(y);
    }
    // A status that says no result was made leaves the operand as it was.
    ZVALUE x = zl(15), y = zl(4);
    // 15 and 4 share no factor, so zgcdrem returns count 0.
    EXPECT_EQ(zgcdrem(x, y, &x), 0);
    EXPECT_EQ(ztoi(x), 15);
    zrelease(x);
    zrelease(y);
}

TEST(ZCore, ReleaseLeavesSharedConstantsIntact) {
    // Releasing the shared constants, zconst[0..20] and a -1 built on the shared one digits must
    // leave each of them unchanged; the checks below read them back.
    ZVALUE shared[] = {_zero_, _one_, _two_, _ten_};
    for (ZVALUE z : shared)
        zrelease(z);
    for (int k = 0; k <= 20; k++)
        zrelease(zconst[k]);
    Z r;
    itoz(-1, r.out());
    zrelease(r.z);
    // r is pointed at the shared zero after the explicit release, so it no longer names the
    // released value.
    r.z = _zero_;
    EXPECT_EQ(_zeroval_[0], 0u);
    // _oneval_ holds 1 to 20 in order, so a one-digit value k can point at _oneval_[k-1].
    for (int k = 1; k <= 20; k++)
        EXPECT_EQ(_oneval_[k - 1], (HALF)k);
    for (int k = 0; k <= 20; k++) {
        EXPECT_EQ(zconst[k].len, 1);
        EXPECT_EQ(zconst[k].sign, 0);
        EXPECT_EQ(zconst[k].digits[0], (HALF)k);
    }
    EXPECT_EQ(_ten_.digits, _tenval_);
    EXPECT_EQ(_two_.digits[0], 2u);
}

// Each case asks for more than MAXLEN digits, because 2^(32·MAXLEN) needs MAXLEN + 1 digits and a
// LONG_MAX shift is far beyond that. Every case must end with the out-of-memory message instead of
// allocating.
TEST(ZCore, LengthsPastMaxlenAreRefused) {
    struct Case {
        const char *name;
        void (*run)();
    } cases[] = {
        {"zbitvalue", [] { ZVALUE r; zbitvalue(32L * MAXLEN, &r); }},
        {"zshift", [] { ZVALUE r; zshift(_two_, 32L * MAXLEN, &r); }},
        {"zshift huge", [] { ZVALUE r; zshift(_ten_, LONG_MAX, &r); }},
        {"alloc", [] { alloc(MAXLEN + 1); }},
    };
    for (auto &c : cases) {
        std::string msg;
        EXPECT_FALSE(run_catching([](void *p) { ((Case *)p)->run(); }, &c, &msg)) << c.name;
        EXPECT_EQ(msg, "Not enough memory") << c.name;
    }
}

TEST(ZCore, AbortRequestStopsAllocation) {
    std::string msg;
    // A pending abort request makes even a four-digit alloc fail. The flag is reset at once so
    // that later allocations succeed.
    math_abort_request = 1;
    bool ok = run_catching([](void *) { alloc(4); }, nullptr, &msg);
    math_abort_request = 0;
    EXPECT_FALSE(ok);
    EXPECT_EQ(msg, "Calculation aborted");
}

TEST(ZCore, BitwiseEdgeLengths) {
    // Equal operands give a fresh zero; and-not keeps a's excess digits.
    Z a(toz(M("0xffffffff00000000ffffffff"))), b(toz(M("0xffffffff"))), r;
    zxor(a, a, r.out());
    EXPECT_TRUE(ziszero(r));
    EXPECT_NE(r.z.digits, _zeroval_);
    // Clearing b's bits from a's low digit leaves 2^96 - 2^64 = 79228162495817593519834398720.
    zandnot(a, b, r.out());
    EXPECT_EQ(zstr(r), "79228162495817593519834398720");
    zand(a, b, r.out());
    // The and keeps only what the two share in the low digit, so the result is 0xffffffff.
    EXPECT_EQ(ztoi(r), 0xffffffffL);
}
