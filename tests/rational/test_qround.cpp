// Rounding to bounds and places, continued-fraction approximation (against a
// brute-force search for the smallest denominator), neighbour fractions, tolerance
// comparison, gcd and lcm, expansion lengths and the factor-removal handlers.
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

// k * e for the multiple chosen by the integer-division rule on q / e.
void oracle_mappr(mpq_ptr out, mpq_srcptr q, mpq_srcptr e, long rnd) {
    // k is the integer quotient of q / e under mode rnd, taken by oracle_quo. For example, q =
    // 7/3, e = 1/4 and floor give 28/3 → 9, so the result is 9/4, as the EdgeCases row expects.
    MQ k;
    oracle_quo(mpq_numref(k), q, e, rnd);
    mpq_mul(out, k, e);
}

// The fraction of denominator k nearest q from below (dir < 0) or above (dir > 0),
// and its distance from q.
void neighbour(mpq_ptr cand, mpq_ptr diff, mpq_srcptr q, unsigned long k, int dir) {
    // h is floor or ceil of q.num * k / q.den. For q = 3/7, k = 5 and dir < 0, floor(15/7) = 2
    // gives 2/5 at distance 1/35.
    M h, kk;
    mpz_set_ui(kk, k);
    mpz_mul(h, mpq_numref(q), kk);
    if (dir < 0)
        mpz_fdiv_q(h, h, mpq_denref(q));
    else
        mpz_cdiv_q(h, h, mpq_denref(q));
    mpz_set(mpq_numref(cand), h);
    mpz_set(mpq_denref(cand), kk);
    // h/k may share a factor, for instance 2/4. mpq_sub and mpq_cmp need the canonical 1/2.
    mpq_canonicalize(cand);
    mpq_sub(diff, q, cand);
    mpq_abs(diff, diff);
}

// Smallest denominator k with a fraction h/k on the required side of q within
// tol (side > 0: at most q; side < 0: at least q); h/k returned.
void brute_side(mpq_ptr out, mpq_srcptr q, mpq_srcptr tol, int side) {
    // The loop needs no upper limit for tol >= 0. At k = q.den the neighbour is q itself with
    // distance 0, so it stops there at the latest.
    for (unsigned long k = 1;; k++) {
        MQ cand, diff;
        // Passing -side picks the floor neighbour when side > 0 (at most q) and the ceiling
        // neighbour when side < 0.
        neighbour(cand, diff, q, k, -side);
        if (mpq_cmp(diff, tol) <= 0) {
            mpq_set(out, cand);
            return;
        }
    }
}

// Best approximation with denominator at most m: side > 0 the largest below,
// side < 0 the smallest above, side 0 the nearest (ties to the smaller denominator).
void brute_bound(mpq_ptr out, mpq_srcptr q, unsigned long m, int side) {
    // Only a strictly smaller distance replaces best. Since k rises, a tie keeps the smaller
    // denominator, and at equal k the lower neighbour, tried first, wins.
    bool have = false;
    MQ best, bestdiff;
    for (unsigned long k = 1; k <= m; k++) {
        for (int dir = -1; dir <= 1; dir += 2) {
            // With side nonzero only the direction -side is tried, so a one-sided bound never
            // looks across q.
            if (side != 0 && dir != -side)
                continue;
            MQ cand, diff;
            neighbour(cand, diff, q, k, dir);
            if (!have || mpq_cmp(diff, bestdiff) < 0) {
                best = cand;
                bestdiff = diff;
                have = true;
            }
        }
    }
    mpq_set(out, best);
}

} // namespace

// Each random pair is checked through all 32 rounding modes of qmappr, then one random mode and
// place count for qround and qbround and the fixed mode 2 for qtrunc and qbtrunc. Every expected
// value comes from oracle_mappr, so all of these functions are held to the multiple-of-a-step
// rule.
TEST(QRound, MapprAndRoundingAgainstMpq) {
    QOperands gen(21);
    for (int i = 0; i < 300; i++) {
        MQ q, e;
        // The size argument to gen.rational varies per pair. e is drawn with a fixed size of 2.
        gen.rational(q, 1 + gen.gen.below(6));
        gen.rational(e, 2);
        // A zero step has no multiples to round to, so the pair is skipped.
        if (mpq_sgn(e) == 0)
            continue;
        Q qq(toq(q)), qe(toq(e));
        for (long rnd = 0; rnd < 32; rnd++) {
            MQ want;
            oracle_mappr(want, q, e, rnd);
            ASSERT_TRUE(qeq(Q(qmappr(qq, qe, rnd)), want))
                << qstr(qq) << " appr " << qstr(qe) << " mode " << rnd;
        }
        // places takes negative values too, so rounding to tens and hundreds is covered as well as
        // fractional places.
        long places = gen.gen.below(30) - 10;
        long rnd = gen.gen.below(32);
        MQ tenp, want;
        {
            M p;
            // tenp = 10^-places. For places = 3 it is 1/1000, and for places = -2 it is 100.
            // Rounding to places is then mappr onto multiples of tenp.
            mpz_ui_pow_ui(p, 10, (unsigned long)labs(places));
            mpq_set_z(tenp, p);
            if (places > 0)
                mpq_inv(tenp, tenp);
        }
        oracle_mappr(want, q, tenp, rnd);
        // A zero q is pinned to the canonical 0/1 for comparison in every mode.
        if (mpq_sgn(q) == 0)
            mpq_set_ui(want, 0, 1);
        ASSERT_TRUE(qeq(Q(qround(qq, places, rnd)), want)) << qstr(qq) << " round " << places;
        MQ twop;
        mpq_set_ui(twop, 1, 1);
        // twop = 2^-places plays the same part for binary places in qbround and qbtrunc.
        if (places > 0)
            mpq_div_2exp(twop, twop, (unsigned long)places);
        else
            mpq_mul_2exp(twop, twop, (unsigned long)-places);
        oracle_mappr(want, q, twop, rnd);
        if (mpq_sgn(q) == 0)
            mpq_set_ui(want, 0, 1);
        ASSERT_TRUE(qeq(Q(qbround(qq, places, rnd)), want)) << qstr(qq) << " bround " << places;
        Q np(itoq(places));
        // qtrunc and qbtrunc take places as a NUMBER and have no mode argument. Mode 2 matches
        // them: the row "-7/3 trunc" shows it rounds toward zero.
        oracle_mappr(want, q, tenp, 2);
        ASSERT_TRUE(qeq(Q(qtrunc(qq, np)), want)) << qstr(qq) << " trunc " << places;
        oracle_mappr(want, q, twop, 2);
        ASSERT_TRUE(qeq(Q(qbtrunc(qq, np)), want)) << qstr(qq) << " btrunc " << places;
    }
}

// Each row's function builds its operands in Q holders and returns a new result, which the loop
// takes into a Q. The rows show that mode 32 + 24 counts significant figures (12345 → 12300, 12355
// → 12400). They also show that qcfappr mode 0 stays at most q and mode 1 at least q.
TEST(QRound, EdgeCases) {
    struct Row {
        const char *what;
        NUMBER *(*fn)();
        const char *want;
    };
    static const Row rows[] = {
        {"7/3 e 1/4 floor", [] { Q q(toq("7/3")), e(toq("1/4")); return qmappr(q, e, 0); }, "9/4"},
        {"7/3 e 1/4 ceil", [] { Q q(toq("7/3")), e(toq("1/4")); return qmappr(q, e, 1); }, "5/2"},
        {"7/3 e 1/4 near", [] { Q q(toq("7/3")), e(toq("1/4")); return qmappr(q, e, 24); }, "9/4"},
        {"-7/3 floor", [] { Q q(toq("-7/3")), e(toq("1/4")); return qmappr(q, e, 0); }, "-5/2"},
        {"-7/3 trunc", [] { Q q(toq("-7/3")), e(toq("1/4")); return qmappr(q, e, 2); }, "-9/4"},
        {"2/3 3 places", [] { Q q(toq("2/3")); return qround(q, 3, 24); }, "667/1000"},
        {"2/3 3 floor", [] { Q q(toq("2/3")); return qround(q, 3, 0); }, "333/500"},
        {"12345 3 sig", [] { Q q(itoq(12345)); return qround(q, 3, 32 + 24); }, "12300"},
        {"12355 3 sig", [] { Q q(itoq(12355)); return qround(q, 3, 32 + 24); }, "12400"},
        {"0 rounds to 0", [] { return qround(&_qzero_, 3, 63); }, "0"},
        {"trunc -2 places", [] { Q q(itoq(12345)), n(itoq(-2)); return qtrunc(q, n); }, "12300"},
        {"355/113 1/100 below",
         [] { Q q(toq("355/113")), e(toq("1/100")); return qcfappr(q, e, 0); }, "47/15"},
        {"355/113 1/100 above",
         [] { Q q(toq("355/113")), e(toq("1/100")); return qcfappr(q, e, 1); }, "22/7"},
        {"355/113 1/100 nearest",
         [] { Q q(toq("355/113")), e(toq("1/100")); return qcfappr(q, e, 16); }, "22/7"},
        {"1/3 bound 100", [] { Q q(toq("1/3")), e(itoq(100)); return qcfappr(q, e, 0); }, "1/3"},
        {"314159/100000 bound 7 below",
         [] { Q q(toq("314159/100000")), e(itoq(7)); return qcfappr(q, e, 0); }, "3"},
        {"314159/100000 bound 7 above",
         [] { Q q(toq("314159/100000")), e(itoq(7)); return qcfappr(q, e, 1); }, "22/7"},
        // a negative tolerance takes the other side and its magnitude as the size
        {"355/113 -1/100",
         [] { Q q(toq("355/113")), e(toq("-1/100")); return qcfappr(q, e, 0); }, "22/7"},
        {"1/3 -1/1000 ends on q",
         [] { Q q(toq("1/3")), e(toq("-1/1000")); return qcfappr(q, e, 1); }, "1/3"},
        {"3/7 lower", [] { Q q(toq("3/7")); return qcfsim(q, 0); }, "2/5"},
        {"3/7 upper", [] { Q q(toq("3/7")); return qcfsim(q, 1); }, "1/2"},
        {"3/7 smaller den", [] { Q q(toq("3/7")); return qcfsim(q, 8); }, "1/2"},
        {"3/7 larger den", [] { Q q(toq("3/7")); return qcfsim(q, 16); }, "2/5"},
        {"5/2 down", [] { Q q(toq("5/2")); return qcfsim(q, 0); }, "2"},
        {"5/2 up", [] { Q q(toq("5/2")); return qcfsim(q, 1); }, "3"},
        {"-5/2 down", [] { Q q(toq("-5/2")); return qcfsim(q, 0); }, "-3"},
        {"-5/2 up", [] { Q q(toq("-5/2")); return qcfsim(q, 1); }, "-2"},
        {"-1/2 up", [] { Q q(toq("-1/2")); return qcfsim(q, 1); }, "0"},
        {"4 down", [] { Q q(itoq(4)); return qcfsim(q, 0); }, "3"},
        {"4 up", [] { Q q(itoq(4)); return qcfsim(q, 1); }, "5"},
        {"4 with 8", [] { Q q(itoq(4)); return qcfsim(q, 8); }, "0"},
        {"gcd 1/2 1/3", [] { Q a(toq("1/2")), b(toq("1/3")); return qgcd(a, b); }, "1/6"},
        {"lcm 1/2 1/3", [] { Q a(toq("1/2")), b(toq("1/3")); return qlcm(a, b); }, "1"},
        {"lcm 1 1/2", [] { Q b(toq("1/2")); return qlcm(&_qone_, b); }, "1"},
        {"lcm -4 6", [] { Q a(itoq(-4)), b(itoq(6)); return qlcm(a, b); }, "12"},
        {"gcd -4 6", [] { Q a(itoq(-4)), b(itoq(6)); return qgcd(a, b); }, "2"},
        {"gcd 0 -5/3", [] { Q b(toq("-5/3")); return qgcd(&_qzero_, b); }, "5/3"},
        {"frem 96 2", [] { Q a(itoq(96)); return bi_frem(a, &_qtwo_); }, "3"},
        {"frem -96 2", [] { Q a(itoq(-96)); return bi_frem(a, &_qtwo_); }, "3"},
        {"frem 7 2", [] { Q a(itoq(7)); return bi_frem(a, &_qtwo_); }, "7"},
        {"frem -7 0", [] { Q a(itoq(-7)); return bi_frem(a, &_qzero_); }, "7"},
        {"gcdrem 8 12", [] { Q a(itoq(8)), b(itoq(12)); return bi_gcdrem(a, b); }, "1"},
        {"gcdrem 12 7", [] { Q a(itoq(12)), b(itoq(7)); return bi_gcdrem(a, b); }, "12"},
        {"gcdrem 90 4", [] { Q a(itoq(90)), b(itoq(4)); return bi_gcdrem(a, b); }, "45"},
        {"lfactor 91 10", [] { Q a(itoq(91)), n(itoq(10)); return bi_lfactor(a, n); }, "7"},
    };
    for (auto &r : rows) {
        Q got(r.fn());
        EXPECT_TRUE(qeq(got, r.want)) << r.what << ": got " << qstr(got);
    }
    // 5/7 rounded to 4 binary places must be a multiple of 1/16. Here 80/7 ≈ 11.43 rounds to 11,
    // giving 11/16, so dividing by 1/16 leaves denominator 1.
    Q n2(itoq(4)), q57(toq("5/7"));
    Q b(qbround(q57, 4, 24));
    MQ sixteen;
    mpq_set_ui(sixteen, 1, 16);
    MQ k;
    mpq_div(k, tompq(b), sixteen);
    EXPECT_EQ(mpz_cmp_ui(mpq_denref(k), 1), 0);
}

// Each tolerance is tried in modes 0 to 5. The expected side is derived from the mode bits and the
// signs of q and e, and the answer is the lowest-denominator fraction on that side, found by
// brute_side.
TEST(QRound, CfapprTolerancesAgainstBruteForce) {
    QOperands gen(22);
    static const char *tols[] = {"1/10", "1/100", "1/1000", "3/70", "1/2345", "-1/100", "-1/999"};
    for (int i = 0; i < 50; i++) {
        MQ q;
        gen.rational(q, 2);
        // An integer q would be its own answer in every mode, so only proper fractions are drawn.
        if (mpz_cmp_ui(mpq_denref(q), 1) == 0)
            continue;
        Q qq(toq(q));
        for (const char *ts : tols) {
            // brute_side gets the magnitude, because the sign of e only chooses the side.
            MQ e(ts), tol;
            mpq_abs(tol, e);
            Q qe(toq(e));
            MQ below, above;  // the answers for d > 0 and d < 0
            brute_side(below, q, tol, 1);
            brute_side(above, q, tol, -1);
            for (long rnd : {0L, 1L, 2L, 3L, 4L, 5L}) {
                // d > 0 means the answer at most q. A positive e starts there, bit 1 flips it, bit
                // 2 flips it when q and e differ in sign, and bit 4 flips it when e is negative.
                // For e = -1/100 and rnd = 4, d goes -1 → 1, giving below.
                int d = mpq_sgn(e) < 0 ? -1 : 1;
                if (rnd & 1)
                    d = -d;
                if ((rnd & 2) && (mpq_sgn(q) < 0) != (mpq_sgn(e) < 0))
                    d = -d;
                if ((rnd & 4) && mpq_sgn(e) < 0)
                    d = -d;
                ASSERT_TRUE(qeq(Q(qcfappr(qq, qe, rnd)), d > 0 ? below : above))
                    << qstr(qq) << " tol " << ts << " mode " << rnd;
            }
            // nearest: within half the tolerance, with no smaller denominator within it
            MQ half, lo, hi, best;
            // Mode 16 is checked against half the tolerance. The result must lie within it and
            // have the smaller of the two one-sided minimal denominators.
            mpq_div_2exp(half, tol, 1);
            Q got(qcfappr(qq, qe, 16));
            MQ g = tompq(got), diff;
            mpq_sub(diff, g, q);
            mpq_abs(diff, diff);
            // For q with denominator 2 the nearest mode is not checked here.
            if (mpz_cmp_ui(mpq_denref(q), 2) != 0) {
                ASSERT_LE(mpq_cmp(diff, half), 0) << qstr(qq) << " nearest " << ts;
                brute_side(lo, q, half, 1);
                brute_side(hi, q, half, -1);
                unsigned long kmin = std::min(mpz_get_ui(mpq_denref(lo)), mpz_get_ui(mpq_denref(hi)));
                ASSERT_EQ(mpz_get_ui(mpq_denref(g)), kmin) << qstr(qq) << " nearest " << ts;
            }
        }
    }
}

TEST(QRound, CfapprBoundsAgainstBruteForce) {
    QOperands gen(23);
    for (int i = 0; i < 150; i++) {
        MQ q;
        gen.rational(q, 2);
        if (mpz_cmp_ui(mpq_denref(q), 1) == 0)
            continue;
        // m is the integer bound on the denominator, passed to qcfappr as qe.
        unsigned long m = 1 + (unsigned long)gen.gen.below(300);
        Q qq(toq(q)), qe(utoq(m));
        for (long rnd : {0L, 1L, 16L}) {
            // Mode 0 maps to the best from below, mode 1 to the best from above and mode 16 to the
            // nearest.
            int side = rnd == 16 ? 0 : (rnd == 1 ? -1 : 1);
            // For q with denominator 2 the nearest mode is compared with the answer from below.
            if (rnd == 16 && mpz_cmp_ui(mpq_denref(q), 2) == 0)
                side = 1;
            MQ want;
            // When q's denominator already fits the bound, q itself is the answer in every mode.
            if (mpz_cmp_ui(mpq_denref(q), m) <= 0)
                want = q;
            else
                brute_bound(want, q, m, side);
            ASSERT_TRUE(qeq(Q(qcfappr(qq, qe, rnd)), want))
                << qstr(qq) << " bound " << m << " mode " << rnd;
        }
    }
}

TEST(QRound, CfsimGivesNeighbours) {
    QOperands gen(24);
    for (int i = 0; i < 300; i++) {
        MQ q;
        gen.rational(q, 3);
        // Denominators up to 2 are skipped, keeping only q with two neighbours of smaller
        // denominator.
        if (mpz_cmp_ui(mpq_denref(q), 2) <= 0)
            continue;
        Q qq(toq(q));
        Q lo(qcfsim(qq, 0)), hi(qcfsim(qq, 1));
        MQ l = tompq(lo), h = tompq(hi), dl, dh, t;
        ASSERT_LT(mpq_cmp(l, q), 0);
        ASSERT_GT(mpq_cmp(h, q), 0);
        // each neighbour is 1/(q.den * its den) away, with a smaller denominator
        mpq_sub(dl, q, l);
        // t is made the integer q.den * l.den, with denominator set to 1 so no canonicalization is
        // needed. The product with q - l must then be exactly 1. For q = 3/7 and l = 2/5, 7 * 5 *
        // 1/35 = 1.
        mpz_mul(mpq_numref(t), mpq_denref(q), mpq_denref(l));
        mpz_set_ui(mpq_denref(t), 1);
        mpq_mul(t, t, dl);
        ASSERT_EQ(mpq_cmp_ui(t, 1, 1), 0);
        mpq_sub(dh, h, q);
        mpz_mul(mpq_numref(t), mpq_denref(q), mpq_denref(h));
        mpz_set_ui(mpq_denref(t), 1);
        mpq_mul(t, t, dh);
        ASSERT_EQ(mpq_cmp_ui(t, 1, 1), 0);
        ASSERT_LT(mpz_cmp(mpq_denref(l), mpq_denref(q)), 0);
        ASSERT_LT(mpz_cmp(mpq_denref(h), mpq_denref(q)), 0);
        // Mode 8 chooses the neighbour with the smaller denominator. For 3/7 that is 1/2 over 2/5.
        Q small(qcfsim(qq, 8));
        bool lowsmaller = mpz_cmp(mpq_denref(l), mpq_denref(h)) < 0;
        ASSERT_EQ(qcmp(small, lowsmaller ? lo : hi), 0);
    }
}

TEST(QRound, PlacesAndNear) {
    // qdecplaces counts decimal digits after the point of a terminating expansion, for example
    // 3/40 = 0.075 gives 3 and 1/1024 gives 10. A non-terminating one such as 1/3 gives -1.
    EXPECT_EQ(qdecplaces(Q(toq("3/40"))), 3);
    EXPECT_EQ(qdecplaces(Q(toq("1/3"))), -1);
    EXPECT_EQ(qdecplaces(Q(itoq(7))), 0);
    EXPECT_EQ(qdecplaces(Q(toq("1/1024"))), 10);
    EXPECT_EQ(qplaces(Q(toq("1/8")), zconst[4]), 2);
    EXPECT_EQ(qplaces(Q(toq("1/6")), zconst[2]), -1);
    EXPECT_EQ(qplaces(Q(toq("1/5")), zconst[1]), -2);
    EXPECT_EQ(qplaces(Q(toq("1/36")), zconst[6]), 2);
    EXPECT_EQ(qplaces(Q(toq("1/9")), zconst[6]), 2);
    EXPECT_EQ(qplaces(Q(toq("1/7")), zconst[6]), -1);
    // qnear gives -1, 0 or 1 as |a - b| is below, equal to or above the tolerance. 1/3 and
    // 333/1000 differ by 1/3000 < 1/1000.
    EXPECT_EQ(qnear(Q(toq("1/3")), Q(toq("333/1000")), Q(toq("1/1000"))), -1);
    EXPECT_EQ(qnear(Q(toq("1/3")), Q(toq("1/3")), &_qzero_), 0);
    EXPECT_EQ(qnear(Q(toq("1/2")), Q(toq("1/3")), &_qzero_), 1);
    // The difference 1/2 equals the magnitude of the tolerance -1/2, so a negative tolerance acts
    // through its size and the result is 0.
    EXPECT_EQ(qnear(Q(toq("1/2")), &_qzero_, Q(toq("-1/2"))), 0);
    EXPECT_EQ(qnear(Q(itoq(3)), &_qzero_, Q(toq("1/2"))), 1);
}

// Each row's function must end in the error whose message fatal returns, and the message must
// match exactly.
TEST(QRound, Refusals) {
    struct Row {
        const char *what;
        void (*fn)(void *);
        const char *msg;
    };
    static const Row rows[] = {
        {"trunc 2^40", [](void *) { Q n(toq("1099511627776")); qtrunc(&_qone_, n); },
         "Bad number of places for qtrunc"},
        {"btrunc 1/2", [](void *) { qbtrunc(&_qone_, &_qonehalf_); },
         "Bad number of places for qtrunc"},
        {"trunc 2^32-1 places", [](void *) { Q n(toq("4294967295")); qtrunc(&_qonehalf_, n); },
         "Not enough memory"},
        {"round LONG_MIN", [](void *) { qround(&_qonehalf_, LONG_MIN, 0); }, "Not enough memory"},
        {"round LONG_MAX sig", [](void *) { qround(&_qonehalf_, LONG_MAX, 32); },
         "Not enough memory"},
        {"bround LONG_MIN", [](void *) { qbround(&_qthree_, LONG_MIN, 0); }, "Not enough memory"},
        {"frem frac", [](void *) { bi_frem(&_qonehalf_, &_qtwo_); }, "Non-integers for factor removal"},
        {"gcdrem frac", [](void *) { bi_gcdrem(&_qonehalf_, &_qtwo_); }, "Non-integers for gcdrem"},
        {"lfactor frac", [](void *) { bi_lfactor(&_qonehalf_, &_qtwo_); },
         "Non-integers for lowfactor"},
        {"lfactor count", [](void *) { Q n(itoq(203280222)); bi_lfactor(&_qten_, n); },
         "lowfactor count is too large"},
        {"lfactor negative", [](void *) { bi_lfactor(&_qten_, &_qnegone_); },
         "lowfactor count is too large"},
        {"ptest frac", [](void *) { qprimetest(&_qonehalf_, &_qone_, &_qone_); },
         "Bad arguments for ptest"},
        {"ptest count", [](void *) { Q n(itoq(1 << 24)); qprimetest(&_qten_, n, &_qone_); },
         "ptest count >= 2^24"},
    };
    for (auto &r : rows)
        EXPECT_EQ(fatal(r.fn), r.msg) << r.what;
}
