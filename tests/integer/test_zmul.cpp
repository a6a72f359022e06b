// Products and squares against GMP for several split lengths, the shortcuts for 0 and
// ±1, and the bounds of the shared scratch buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "integer/zmath.h"
#include "integer/zmulsplit.h"
#include "support/confcopy.h"
#include "support/zgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// Points conf at a copy of the default set with the given split lengths.
struct SplitConf : ConfCopy {
    SplitConf(int mul2, int sq2) {
        c.mul2 = mul2;
        c.sq2 = sq2;
    }
};

void expect_eq(ZVALUE got, mpz_srcptr want, const std::string &what) {
    ASSERT_TRUE(zvalid(got)) << what;
    M g = tompz(got);
    ASSERT_EQ(mpz_cmp(g, want), 0) << what;
}

// Operand length pairs: balanced, unbalanced, one digit against many, lengths at the
// split boundaries, and a few long ones.
std::vector<std::pair<long, long>> length_pairs() {
    std::vector<std::pair<long, long>> v;
    static const long sizes[] = {1, 2, 3, 4, 7, 8, 9, 27, 28, 29, 55, 56, 57, 100, 257, 999, 1000, 1001, 2500};
    for (long n : sizes) {
        v.push_back({n, n});
        v.push_back({n, n / 2 + 1});
        v.push_back({n, 1});
        v.push_back({n + 1, n});
        v.push_back({n, 3});
    }
    v.push_back({5000, 1000});
    v.push_back({6001, 6000});
    v.push_back({20000, 20000});
    v.push_back({20000, 7001});
    return v;
}

const int split_lengths[] = {2, 3, 8, 28, 1000};

} // namespace

TEST(ZMul, ShortcutsForZeroAndUnits) {
    struct Case {
        const char *a, *b, *want;
    } cases[] = {
        {"0", "12345678901234567890", "0"},
        {"-12345678901234567890", "0", "0"},
        {"-1", "-7", "7"},
        {"5", "-1", "-5"},
        {"-1", "-1", "1"},
        {"1", "-0x100000000000000000000", "-0x100000000000000000000"},
    };
    for (auto &c : cases) {
        M a(c.a), b(c.b), want(c.want);
        Z za(toz(a)), zb(toz(b)), r;
        zmul(za, zb, r.out());
        expect_eq(r, want, std::string(c.a) + " * " + c.b);
    }
    Z zero;
    M m0("0");
    Z z0(toz(m0));
    zmul(z0, z0, zero.out());
    EXPECT_EQ(zero.z.digits, _zeroval_);

    struct Sq {
        const char *a, *want;
    } squares[] = {{"0", "0"}, {"-1", "1"}, {"1", "1"}, {"-3", "9"}, {"-0xffffffff", "0xfffffffe00000001"}};
    for (auto &c : squares) {
        M a(c.a), want(c.want);
        Z za(toz(a)), r;
        zsquare(za, r.out());
        expect_eq(r, want, std::string("square of ") + c.a);
    }
    M m1("-1");
    Z zm1(toz(m1)), one;
    zsquare(zm1, one.out());
    EXPECT_EQ(one.z.digits, _oneval_);
    EXPECT_EQ(one.z.sign, 0);
}

// The split path against GMP for each split length, so the recursion is checked
// against the schoolbook loops at every size.
TEST(ZMul, ProductsAgainstGmpForSplitLengths) {
    Operands gen(11);
    for (int cut : split_lengths) {
        SplitConf sc(cut, 28);
        for (auto [la, lb] : length_pairs()) {
            if ((la > 3000 || lb > 3000) && gen.below(3) != 0 && cut != 2)
                continue;  // the long pairs once in a while, always for the smallest split
            M a, b, want;
            gen.operand(a, la);
            gen.operand(b, lb);
            if (gen.below(2))
                std::swap(a, b);
            Z za(toz(a)), zb(toz(b)), r;
            zmul(za, zb, r.out());
            mpz_mul(want, a, b);
            expect_eq(r, want, "mul2=" + std::to_string(cut) + " " + std::to_string(la) + "x" +
                                   std::to_string(lb));
        }
    }
}

TEST(ZMul, SquaresAgainstGmpForSplitLengths) {
    Operands gen(12);
    static const long sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 27, 28, 29, 56, 57, 100, 255, 999, 1000, 1001, 2049, 4097, 20000};
    for (int cut : split_lengths) {
        SplitConf sc(28, cut);
        for (long n : sizes) {
            M a, want;
            gen.operand(a, n);
            Z za(toz(a)), r;
            zsquare(za, r.out());
            mpz_mul(want, a, a);
            expect_eq(r, want, "sq2=" + std::to_string(cut) + " n=" + std::to_string(n));
        }
    }
}

// Digit lengths around each length where the default cuts change the algorithm, for
// products and squares: balanced, just inside and outside the shapes each split
// takes (the shorter operand above two thirds, three quarters or five sixths of the
// longer, or at most half of it), odd digit counts whose top limb is half empty, and signs.
TEST(ZMul, ProductsAroundEveryAlgorithmChange) {
    MulCuts c = zl_mulcuts();
    Operands gen(15);
    for (long cut : {c.toom3, c.toom4, c.toom6, c.ntt, c.sqtoom3, c.sqtoom4, c.sqtoom6, c.sqntt})
        for (long la = 2 * cut - 2; la <= 2 * cut + 2; la++) {
            long limbs = (la + 1) / 2, k3 = 2 * ((limbs + 2) / 3), k4 = 3 * ((limbs + 3) / 4),
                 k6 = 5 * ((limbs + 5) / 6);
            for (long lb : {la, la - 1, 2 * k3 - 1, 2 * k3 + 2, 2 * k4 - 1, 2 * k4 + 2, 2 * k6 - 1, 2 * k6 + 2,
                            la / 2, la / 2 + 2}) {
                M a, b, want;
                gen.operand(a, la);
                gen.operand(b, lb);
                Z za(toz(a)), zb(toz(b)), r;
                zmul(za, zb, r.out());
                mpz_mul(want, a, b);
                expect_eq(r, want, std::to_string(la) + "x" + std::to_string(lb) + " digits");
            }
            M a, want;
            gen.operand(a, la);
            Z za(toz(a)), r;
            zsquare(za, r.out());
            mpz_mul(want, a, a);
            expect_eq(r, want, "square of " + std::to_string(la) + " digits");
        }
}

// Halves whose top digits are zero must be trimmed inside the recursion: numbers made
// of a few set digits far apart, and all-ones runs against sparse values.
TEST(ZMul, SparseOperandsTrimInsideRecursion) {
    SplitConf sc(2, 2);
    struct Case {
        long la, lb;
        std::vector<long> abits, bbits;  // digit positions holding 1 (others 0)
    } cases[] = {
        {64, 64, {0, 63}, {0, 63}},
        {100, 51, {0, 1, 99}, {50}},
        {129, 65, {128}, {0, 64}},
        {33, 33, {0, 16, 32}, {32}},
        {1000, 999, {0, 499, 999}, {0, 500, 998}},
    };
    for (auto &c : cases) {
        M a, b, want, sq;
        for (long p : c.abits)
            mpz_setbit(a, (mp_bitcnt_t)(32 * p));
        for (long p : c.bbits)
            mpz_setbit(b, (mp_bitcnt_t)(32 * p + 31));
        Z za(toz(a)), zb(toz(b)), r, s;
        zmul(za, zb, r.out());
        mpz_mul(want, a, b);
        expect_eq(r, want, "sparse product " + std::to_string(c.la));
        zsquare(zb, s.out());
        mpz_mul(sq, b, b);
        expect_eq(s, sq, "sparse square " + std::to_string(c.lb));
    }
}

// Small split lengths make the recursion deepest and its scratch largest; under the
// sanitizer build any write past the shared buffer shows here.
TEST(ZMul, SmallSplitsStayInsideScratchBuffer) {
    Operands gen(13);
    for (int cut : {2, 3}) {
        SplitConf sc(cut, cut);
        for (long n : {4097L, 5000L, 8193L}) {
            M a, b, want;
            gen.magnitude(a, n);
            gen.magnitude(b, n - 1);
            Z za(toz(a)), zb(toz(b)), r;
            zsquare(za, r.out());
            mpz_mul(want, a, a);
            expect_eq(r, want, "square cut=" + std::to_string(cut));
            zmul(za, zb, r.out());
            mpz_mul(want, a, b);
            expect_eq(r, want, "product cut=" + std::to_string(cut));
        }
    }
}

// The recursive cores called with little room left in the buffer fall back to
// schoolbook levels instead of writing past its end.
TEST(ZMul, RecursiveCoresRespectRemainingRoom) {
    SplitConf sc(2, 2);
    Operands gen(14);
    const long n = 3000;
    M a, b, prod, sq;
    gen.magnitude(a, n);
    gen.magnitude(b, n);
    mpz_mul(prod, a, b);
    mpz_mul(sq, a, a);
    Z za(toz(a)), zb(toz(b));
    HALF *buf = ztempbuf(4000);
    ASSERT_GE(multemplen, 4000);
    std::vector<HALF> out(2 * n + 2);
    for (long left : {0L, 1L, 7L, 100L, 2999L, 4000L}) {
        buf = ztempbuf(4000);
        HALF canary = buf[multemplen];
        buf[multemplen] = 0x5a5a5a5a;
        multempptr = buf + multemplen - left;
        LEN len = zmulrec(za.z.digits, za.z.len, zb.z.digits, zb.z.len, out.data());
        EXPECT_EQ(multempptr, buf + multemplen - left);
        expect_eq(ZVALUE{out.data(), len, 0}, prod, "zmulrec with room " + std::to_string(left));
        len = zsquarerec(za.z.digits, za.z.len, out.data());
        expect_eq(ZVALUE{out.data(), len, 0}, sq, "zsquarerec with room " + std::to_string(left));
        EXPECT_EQ(buf[multemplen], 0x5a5a5a5aU);
        buf[multemplen] = canary;
    }
}

TEST(ZMul, TempBufferOnlyGrows) {
    HALF *b1 = ztempbuf(10);
    long len1 = multemplen;
    EXPECT_GE(len1, 10);
    EXPECT_EQ(ztempbuf(5), b1);
    EXPECT_EQ(multemplen, len1);
    ztempbuf(len1 + 1000);
    EXPECT_GE(multemplen, len1 + 1000);
}
