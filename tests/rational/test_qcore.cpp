// Rational core against GMP's mpq: arithmetic, comparisons, integer and fraction
// parts, quotient and remainder in every rounding mode, bitwise operations, the
// allocator, the shared constants and the refusals.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "rational/qmath.h"
#include "support/qcheck.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Draws count rationals from a QOperands seeded with seed, so the same seed always gives the same
// list. maxdigits is passed straight to QOperands::rational.
std::vector<MQ> rationals(uint64_t seed, int count, long maxdigits) {
    QOperands gen(seed);
    std::vector<MQ> v;
    for (int i = 0; i < count; i++) {
        MQ m;
        gen.rational(m, maxdigits);
        v.push_back(m);
    }
    return v;
}

// Sizes from one digit to a few hundred, so products cross the split thresholds.
std::vector<std::pair<MQ, MQ>> rational_pairs(uint64_t seed, int count) {
    // The operand size is picked at random for each side. One pair in six has b equal to a, and a
    // further one in eight of the rest has b equal to -a. These give zero differences, quotients
    // of ±1 and equal comparisons.
    static const long sizes[] = {1, 2, 3, 6, 40, 300};
    QOperands gen(seed);
    std::vector<std::pair<MQ, MQ>> v;
    for (int i = 0; i < count; i++) {
        MQ a, b;
        gen.rational(a, sizes[gen.gen.below(6)]);
        if (gen.gen.below(6) == 0)
            b = a;
        else if (gen.gen.below(8) == 0)
            mpq_neg(b, a);
        else
            gen.rational(b, sizes[gen.gen.below(6)]);
        v.emplace_back(a, b);
    }
    return v;
}

} // namespace

TEST(QCore, ArithmeticAgainstMpq) {
    for (auto &[a, b] : rational_pairs(11, 700)) {
        Q qa(toq(a)), qb(toq(b));
        MQ want;
        mpq_add(want, a, b);
        ASSERT_TRUE(qeq(Q(qqadd(qa, qb)), want)) << qstr(qa) << " + " << qstr(qb);
        mpq_sub(want, a, b);
        ASSERT_TRUE(qeq(Q(qsub(qa, qb)), want)) << qstr(qa) << " - " << qstr(qb);
        mpq_mul(want, a, b);
        ASSERT_TRUE(qeq(Q(qmul(qa, qb)), want)) << qstr(qa) << " * " << qstr(qb);
        if (mpq_sgn(b) != 0) {
            mpq_div(want, a, b);
            ASSERT_TRUE(qeq(Q(qqdiv(qa, qb)), want)) << qstr(qa) << " / " << qstr(qb);
        }
        // mpq_cmp only promises a sign, while qrel must return exactly -1, 0 or 1, so the value is
        // folded to those three.
        int rel = mpq_cmp(a, b);
        rel = rel < 0 ? -1 : rel > 0;
        ASSERT_EQ(qrel(qa, qb), rel) << qstr(qa) << " <> " << qstr(qb);
        // qcmp is only an equality test here: any nonzero value means unequal.
        ASSERT_EQ(qcmp(qa, qb) != 0, rel != 0);
        ASSERT_TRUE(qeq(Q(qmin(qa, qb)), rel <= 0 ? a : b));
        ASSERT_TRUE(qeq(Q(qmax(qa, qb)), rel >= 0 ? a : b));
        if (mpq_sgn(b) != 0) {
            mpq_div(want, a, b);
            // qdivides must be true exactly when a/b is an integer, that is when the reduced
            // denominator of the quotient is 1.
            ASSERT_EQ(qdivides(qa, qb) != 0, mpz_cmp_ui(mpq_denref(want), 1) == 0);
        }
    }
}

TEST(QCore, UnaryAgainstMpq) {
    for (auto &a : rationals(12, 500, 40)) {
        Q q(toq(a));
        MQ want;
        mpq_neg(want, a);
        ASSERT_TRUE(qeq(Q(qneg(q)), want));
        mpq_abs(want, a);
        ASSERT_TRUE(qeq(Q(qqabs(q)), want));
        mpq_mul(want, a, a);
        ASSERT_TRUE(qeq(Q(qsquare(q)), want));
        if (mpq_sgn(a)) {
            mpq_inv(want, a);
            ASSERT_TRUE(qeq(Q(qinv(q)), want));
        }
        MQ one("1");
        mpq_add(want, a, one);
        ASSERT_TRUE(qeq(Q(qinc(q)), want));
        mpq_sub(want, a, one);
        ASSERT_TRUE(qeq(Q(qdec(q)), want));
        mpq_set_si(want, mpq_sgn(a), 1);
        ASSERT_TRUE(qeq(Q(qsign(q)), want));
        mpq_set_z(want, mpq_numref(a));
        ASSERT_TRUE(qeq(Q(qnum(q)), want));
        mpq_set_z(want, mpq_denref(a));
        ASSERT_TRUE(qeq(Q(qden(q)), want));
        // integer part toward zero, fraction keeps the numerator's sign
        M ip;
        mpz_tdiv_q(ip, mpq_numref(a), mpq_denref(a));
        mpq_set_z(want, ip);
        ASSERT_TRUE(qeq(Q(qint(q)), want)) << qstr(q);
        MQ fr;
        mpq_sub(fr, a, want);
        ASSERT_TRUE(qeq(Q(qfrac(q)), fr)) << qstr(q);
        // floor for the word conversions
        M fl;
        // qtoi floors, so -7/2 gives -4. When the floor does not fit a long, or is LONG_MIN, it
        // saturates to ±MAXLONG instead.
        mpz_fdiv_q(fl, mpq_numref(a), mpq_denref(a));
        if (mpz_fits_slong_p(fl.v) && mpz_cmp_si(fl.v, LONG_MIN) != 0)
            ASSERT_EQ(qtoi(q), mpz_get_si(fl));
        else
            ASSERT_EQ(qtoi(q), mpz_sgn(fl.v) < 0 ? -MAXLONG : MAXLONG);
    }
}

TEST(QCore, WordOperandsAgainstMpq) {
    // The words straddle the 32-bit boundary and include LONG_MIN, whose negation does not fit a
    // long.
    static const long words[] = {0, 1, -1, 2, -2, 3, 10, -7, 0xffffffffL, 0x100000000L,
                                 -0x100000001L, LONG_MAX, LONG_MIN, LONG_MIN + 1, 6, 12};
    for (auto &a : rationals(13, 120, 6)) {
        Q q(toq(a));
        for (long n : words) {
            M mn;
            mpz_set_si(mn, n);
            MQ qn, want;
            mpq_set_z(qn, mn);
            mpq_add(want, a, qn);
            ASSERT_TRUE(qeq(Q(qaddi(q, n)), want)) << qstr(q) << " + " << n;
            mpq_mul(want, a, qn);
            ASSERT_TRUE(qeq(Q(qmuli(q, n)), want)) << qstr(q) << " * " << n;
            if (n) {
                mpq_div(want, a, qn);
                ASSERT_TRUE(qeq(Q(qdivi(q, n)), want)) << qstr(q) << " / " << n;
            }
            int rel = mpq_cmp(a, qn);
            ASSERT_EQ(qreli(q, n), rel < 0 ? -1 : rel > 0) << qstr(q) << " <> " << n;
            ASSERT_EQ(qcmpi(q, n) != 0, rel != 0) << qstr(q) << " == " << n;
        }
    }
}

TEST(QCore, ScaleAndShiftAgainstMpq) {
    // Counts around 32 cross a 32-bit word boundary, and -1000 scales a few-digit value far below
    // 1.
    static const long counts[] = {0, 1, -1, 5, -5, 31, 32, 33, -32, -33, 100, -100, -1000};
    for (auto &a : rationals(14, 150, 6)) {
        Q q(toq(a));
        for (long n : counts) {
            MQ want;
            if (n >= 0)
                mpq_mul_2exp(want, a, (unsigned long)n);
            else
                mpq_div_2exp(want, a, (unsigned long)-n);
            ASSERT_TRUE(qeq(Q(qscale(q, n)), want)) << qstr(q) << " scale " << n;
            // qshift is only defined for integers. A right shift works on the magnitude, like
            // mpz_tdiv_q_2exp, so -5 shifted by -1 gives -2, not the floored -3.
            if (mpz_cmp_ui(mpq_denref(a), 1) == 0) {
                M z;
                if (n >= 0)
                    mpz_mul_2exp(z, mpq_numref(a), (unsigned long)n);
                else
                    mpz_tdiv_q_2exp(z, mpq_numref(a), (unsigned long)-n);  // magnitude shift
                mpq_set_z(want, z);
                ASSERT_TRUE(qeq(Q(qshift(q, n)), want)) << qstr(q) << " shift " << n;
            }
        }
    }
}

// Every rounding mode from 0 to 31 is checked against oracle_quo. The expected remainder is a -
// b*q for the oracle's quotient, so qmod must agree with qquo in the same mode.
TEST(QCore, QuotientAndRemainderInEveryMode) {
    auto pairs = rational_pairs(15, 90);
    for (long rnd = 0; rnd < 32; rnd++) {
        for (auto &[a, b] : pairs) {
            if (mpq_sgn(b) == 0)
                continue;
            Q qa(toq(a)), qb(toq(b));
            M wq;
            oracle_quo(wq, a, b, rnd);
            MQ wantq, wantr, t;
            mpq_set_z(wantq, wq);
            mpq_mul(t, b, wantq);
            mpq_sub(wantr, a, t);
            ASSERT_TRUE(qeq(Q(qquo(qa, qb, rnd)), wantq))
                << qstr(qa) << " quo " << qstr(qb) << " mode " << rnd;
            ASSERT_TRUE(qeq(Q(qmod(qa, qb, rnd)), wantr))
                << qstr(qa) << " mod " << qstr(qb) << " mode " << rnd;
            NUMBER *qq, *qr;
            int nz = qquomod(qa, qb, &qq, &qr, rnd);
            Q hq(qq), hr(qr);
            ASSERT_TRUE(qeq(hq, wantq)) << "quomod mode " << rnd;
            ASSERT_TRUE(qeq(hr, wantr)) << "quomod mode " << rnd;
            // qquomod returns nonzero exactly when the remainder is nonzero.
            ASSERT_EQ(nz != 0, mpq_sgn(wantr) != 0);
        }
    }
}

// GMP's mpz bitwise functions treat negatives as infinite two's complement, so negative operands
// check that meaning. Every seventh pair uses equal operands, which makes xor zero and andnot
// zero.
TEST(QCore, BitwiseTwosComplement) {
    QOperands gen(16);
    for (int i = 0; i < 600; i++) {
        MQ a, b;
        gen.integer(a, 5);
        if (i % 7 == 0)
            b = a;
        else
            gen.integer(b, 5);
        Q qa(toq(a)), qb(toq(b));
        M want, nb;
        MQ w;
        mpz_ior(want, mpq_numref(a), mpq_numref(b));
        mpq_set_z(w, want);
        ASSERT_TRUE(qeq(Q(qor(qa, qb)), w)) << qstr(qa) << " | " << qstr(qb);
        mpz_and(want, mpq_numref(a), mpq_numref(b));
        mpq_set_z(w, want);
        ASSERT_TRUE(qeq(Q(qand(qa, qb)), w)) << qstr(qa) << " & " << qstr(qb);
        mpz_xor(want, mpq_numref(a), mpq_numref(b));
        mpq_set_z(w, want);
        ASSERT_TRUE(qeq(Q(qxor(qa, qb)), w)) << qstr(qa) << " ^ " << qstr(qb);
        mpz_com(nb, mpq_numref(b));
        mpz_and(want, mpq_numref(a), nb);
        mpq_set_z(w, want);
        ASSERT_TRUE(qeq(Q(qandnot(qa, qb)), w)) << qstr(qa) << " &~ " << qstr(qb);
        mpz_com(want, mpq_numref(a));
        mpq_set_z(w, want);
        ASSERT_TRUE(qeq(Q(qcomp(qa)), w));
    }
}

TEST(QCore, Shortcuts) {
    struct Row {
        const char *what;
        NUMBER *(*fn)();
        const char *want;
    };
    // Each lambda returns a result that the row loop takes over through Q. Some rows pin cases
    // outside the random tests: quotient by zero is 0 and remainder by zero is the dividend,
    // iitoq(LONG_MIN, -1) is 2^63, which no long can hold, and qtos floors -7/2 to -4.
    static const Row rows[] = {
        {"and -1 6", [] { Q a(itoq(-1)), b(itoq(6)); return qand(a, b); }, "6"},
        {"or -2 1", [] { Q a(itoq(-2)), b(itoq(1)); return qor(a, b); }, "-1"},
        {"xor -1 -1", [] { Q a(itoq(-1)), b(toq("-1")); return qxor(a, b); }, "0"},
        {"andnot 6 -1", [] { Q a(itoq(6)), b(itoq(-1)); return qandnot(a, b); }, "0"},
        {"comp 0", [] { return qcomp(&_qzero_); }, "-1"},
        {"comp -1", [] { return qcomp(&_qnegone_); }, "0"},
        {"comp 5", [] { Q a(itoq(5)); return qcomp(a); }, "-6"},
        {"comp 1/2", [] { return qcomp(&_qonehalf_); }, "-1/2"},
        {"scale 3/4 by 1", [] { Q a(toq("3/4")); return qscale(a, 1); }, "3/2"},
        {"scale 6 by -2", [] { Q a(itoq(6)); return qscale(a, -2); }, "3/2"},
        {"shift -5 by -1", [] { Q a(itoq(-5)); return qshift(a, -1); }, "-2"},
        {"shift 7 by -64", [] { Q a(itoq(7)); return qshift(a, -64); }, "0"},
        {"shift 7 by LONG_MIN", [] { Q a(itoq(7)); return qshift(a, LONG_MIN); }, "0"},
        {"iitoq 6 -4", [] { return iitoq(6, -4); }, "-3/2"},
        {"iitoq LONG_MIN -1", [] { return iitoq(LONG_MIN, -1); }, "9223372036854775808"},
        {"iitoq LONG_MIN 6", [] { return iitoq(LONG_MIN, 6); }, "-4611686018427387904/3"},
        {"uutoq max 6", [] { return uutoq(MAXUFULL, 6); }, "6148914691236517205/2"},
        {"quo 5 0", [] { Q a(itoq(5)); return qquo(a, &_qzero_, 0); }, "0"},
        {"mod 5 0", [] { Q a(itoq(5)); return qmod(a, &_qzero_, 0); }, "5"},
        {"bitvalue -40", [] { return qbitvalue(-40); }, "1/1099511627776"},
        {"tenpow -3", [] { return qtenpow(-3); }, "1/1000"},
        {"addi 0 7", [] { return qaddi(&_qzero_, 7); }, "7"},
        {"addi 0 LONG_MIN", [] { return qaddi(&_qzero_, LONG_MIN); }, "-9223372036854775808"},
        {"qtos -7/2", [] { Q a(toq("-7/2")); return stoq(qtos(a)); }, "-4"},
    };
    for (auto &r : rows) {
        Q got(r.fn());
        EXPECT_TRUE(qeq(got, r.want)) << r.what << ": got " << qstr(got);
    }
}

// itoq of -1, 0, 1, 2 and 10 hands out the static record with one more link, and the release
// restores the count.
TEST(QCore, SharedConstantsAreHandedOut) {
    struct Row {
        long v;
        NUMBER *shared;
    };
    static const Row rows[] = {
        {-1, &_qnegone_}, {0, &_qzero_}, {1, &_qone_}, {2, &_qtwo_}, {10, &_qten_}};
    for (auto &r : rows) {
        long before = r.shared->links;
        NUMBER *q = itoq(r.v);
        EXPECT_EQ(q, r.shared);
        EXPECT_EQ(r.shared->links, before + 1);
        qrelease(q);
        EXPECT_EQ(r.shared->links, before);
    }
    // _qthree_ and _qfour_ exist but itoq does not hand them out, and stoq(-1) builds a new record
    // while utoq(1) shares _qone_.
    Q three(itoq(3)), four(itoq(4)), sneg(stoq(-1)), uneg(utoq(1));
    EXPECT_NE((NUMBER *)three, &_qthree_);
    EXPECT_NE((NUMBER *)four, &_qfour_);
    EXPECT_NE((NUMBER *)sneg, &_qnegone_);
    EXPECT_EQ((NUMBER *)uneg, &_qone_);
    // -20/-2 reduces to 10 and comes back as the shared _qten_. Likewise a zero difference and a
    // quotient of 1 are the shared zero and one.
    Q ten(iitoq(-20, -2));
    EXPECT_EQ((NUMBER *)ten, &_qten_);
    Q x(toq("1/3")), y(toq("1/3"));
    EXPECT_EQ(qrel(x, y), 0);
    EXPECT_EQ(qcmp(x, y), 0);
    Q z(qsub(x, x));
    EXPECT_EQ((NUMBER *)z, &_qzero_);
    Q one(qqdiv(x, y));
    EXPECT_EQ((NUMBER *)one, &_qone_);
    // qprecision of 1/1024 is 10 and of an integer at or above 1 is 0.
    EXPECT_EQ(qprecision(Q(toq("1/1024"))), 10);
    EXPECT_EQ(qprecision(Q(itoq(4))), 0);
    EXPECT_TRUE(qeq(&_qinitepsilon_, "1/4294967296"));
    EXPECT_TRUE(qeq(&_qlge_, "36744/25469"));
    for (int i = 0; i < QCONSTCOUNT; i++)
        EXPECT_TRUE(qvalid(qconstants[i])) << i;
}

TEST(QCore, QuomodByZeroAndZeroQuotient) {
    NUMBER *q, *r;
    Q five(itoq(5));
    // Quotient by zero reports a nonzero remainder: the quotient is the shared zero and the
    // remainder is the dividend record itself.
    EXPECT_TRUE(qquomod(five, &_qzero_, &q, &r, 0));
    EXPECT_EQ(q, &_qzero_);
    EXPECT_EQ(r, (NUMBER *)five);
    qrelease(q);
    qrelease(r);
    Q small(toq("1/3")), big(itoq(7));
    // When |a| < |b| in mode 2, the quotient is zero and the remainder is a itself, not a copy.
    EXPECT_TRUE(qquomod(small, big, &q, &r, 2));
    EXPECT_EQ(q, &_qzero_);
    EXPECT_EQ(r, (NUMBER *)small);
    qrelease(q);
    qrelease(r);
}

TEST(QCore, AllocatorRecyclesAndGrows) {
    NUMBER *a = itoq(12345);
    qrelease(a);
    NUMBER *b = qalloc();
    // Free records are reused most recent first.
    EXPECT_EQ(a, b) << "the most recently freed record is handed out next";
    qrelease(b);
    // Earlier tests may have left any number of free records: taking one more
    // than all the blocks hold must make a new block.
    long blocks = numblockcount;
    // If every record in every block were free, taking (blocks+1)*NNALLOC records would still have
    // to open a new block, so the loop always ends. It also stops as soon as the count changes.
    std::vector<NUMBER *> held;
    for (long i = 0; i <= (blocks + 1) * NNALLOC && numblockcount == blocks; i++)
        held.push_back(qalloc());
    EXPECT_GT(numblockcount, blocks);
    for (NUMBER *q : held)
        qrelease(q);
}

TEST(QCore, Refusals) {
    struct Row {
        const char *what;
        void (*fn)(void *);
        const char *msg;
    };
    static const Row rows[] = {
        {"div by zero", [](void *) { qqdiv(&_qone_, &_qzero_); }, "Division by zero"},
        {"inv zero", [](void *) { qinv(&_qzero_); }, "Division by zero"},
        {"divi zero", [](void *) { qdivi(&_qtwo_, 0); }, "Division by zero"},
        {"iitoq zero", [](void *) { iitoq(1, 0); }, "Division by zero"},
        {"uutoq zero", [](void *) { uutoq(1, 0); }, "Division by zero"},
        {"shift frac", [](void *) { qshift(&_qonehalf_, 1); }, "Shift of non-integer"},
        {"or frac", [](void *) { qor(&_qonehalf_, &_qone_); }, "Non-integers for bitwise or"},
        {"and frac", [](void *) { qand(&_qone_, &_qonehalf_); }, "Non-integers for bitwise and"},
        {"xor frac", [](void *) { qxor(&_qonehalf_, &_qone_); }, "Non-integers for bitwise xor"},
        {"andnot frac", [](void *) { qandnot(&_qonehalf_, &_qone_); },
         "Non-integers for bitwise andnot"},
        {"precision 0", [](void *) { qprecision(&_qzero_); }, "Non-positive number for precision"},
        {"precision -1", [](void *) { qprecision(&_qnegone_); },
         "Non-positive number for precision"},
        {"free null", [](void *) { qfreenum(nullptr); }, "Calling qfreenum with null argument!!!"},
        // counts from outside that would wrap the digit count
        {"shift huge", [](void *) { qshift(&_qone_, LONG_MAX); }, "Not enough memory"},
        {"shift 2^37", [](void *) { qshift(&_qthree_, 1L << 37); }, "Not enough memory"},
        {"scale huge", [](void *) { qscale(&_qthree_, LONG_MAX); }, "Not enough memory"},
        {"scale LONG_MIN", [](void *) { qscale(&_qthree_, LONG_MIN); }, "Not enough memory"},
        {"bitvalue LONG_MIN", [](void *) { qbitvalue(LONG_MIN); }, "Not enough memory"},
        {"bitvalue 2^40", [](void *) { qbitvalue(1L << 40); }, "Not enough memory"},
        {"tenpow LONG_MIN", [](void *) { qtenpow(LONG_MIN); }, "Not enough memory"},
        {"tenpow 2^33", [](void *) { qtenpow(1L << 33); }, "Not enough memory"},
    };
    // fatal runs the call and yields the message it was refused with, which must match the row
    // exactly.
    for (auto &r : rows)
        EXPECT_EQ(fatal(r.fn), r.msg) << r.what;
}

TEST(QCore, ReleaseBelowZeroAndStaticsAreRefused) {
    // The second release finds the record already at zero links and is refused.
    EXPECT_EQ(fatal([](void *) {
                  NUMBER *q = itoq(77);
                  qrelease(q);
                  qrelease(q);
              }),
              "Calling qfreenum with nozero links!!!");
    // A double release of a shared constant must not put it on the free list.
    long before = _qthree_.links;
    EXPECT_EQ(fatal([](void *) {
                  while (_qthree_.links > 0)
                      qrelease(&_qthree_);
              }),
              "Calling qfreenum with a static number!!!");
    // The refusal comes on the release that would drop the static's last link, so it is left at 1.
    // The saved count is then restored.
    EXPECT_EQ(_qthree_.links, 1);
    _qthree_.links = before;
    // qalloc must not return the static record, which shows it never reached the free list.
    NUMBER *q = qalloc();
    EXPECT_NE(q, &_qthree_);
    qrelease(q);
}

TEST(QCore, ShowNumbersListsConstantsAndLiveRecords) {
    math_outinit();
    NUMBER *live = toq("-12345/7");
    // Live records are numbered after the constants: QCONSTCOUNT plus block * NNALLOC plus the
    // offset within the block.
    long index = -1;
    for (long i = 0; i < numblockcount; i++)
        if (live >= numblocks[i] && live < numblocks[i] + NNALLOC)
            index = QCONSTCOUNT + i * NNALLOC + (live - numblocks[i]);
    ASSERT_GE(index, QCONSTCOUNT);
    testing::internal::CaptureStdout();
    shownumbers();
    // Output is flushed before capture ends so that nothing stays in the stdio buffer.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    qrelease(live);
    // rfind with start 0 returns 0 only when the output begins with the header.
    EXPECT_EQ(out.rfind("Index  Links  Digits\t       Value\n-----  -----  ------\t       -----\n", 0), 0u);
    EXPECT_NE(out.find("     0     " + std::to_string(_qzero_.links) + "  (1)              0\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("     8     " + std::to_string(_qneghalf_.links) + "  (1/1)            -1/2\n"),
              std::string::npos) << out;
    char line[64];
    // The digits column shows the digit counts of numerator and denominator: -12345/7 shows (5/1).
    snprintf(line, sizeof line, "%6ld  %4ld  (5/1)            -12345/7\n", index, 1L);
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_NE(out.find("\nNumber: "), std::string::npos);
}
