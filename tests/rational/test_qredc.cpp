// The Montgomery modulus cache: reuse by record and by value, least-recently-used
// eviction, emptying, the rc handlers against GMP, and their refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rational/qmath.h"
#include "support/qcheck.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Tests the REDC cache behind qfindredc. An entry of redc_cache is in use while its age is above
// 0, and redc_age grows by one on each lookup. The rc handlers are compared with GMP using R =
// 2^(32 × words of m). The fatal messages for bad arguments and showredcdata's listing are checked
// too. Each test ends with freeredcdata, so the next one starts with an empty cache.
long used_entries() {
    long n = 0;
    for (auto &e : redc_cache)
        n += e.age > 0;
    return n;
}

// Returns the index of the in-use entry whose modulus equals m by value, or -1 when no entry
// matches.
long entry_of(NUMBER *m) {
    for (long i = 0; i < MAXREDC; i++)
        if (redc_cache[i].age > 0 && qcmp(redc_cache[i].num, m) == 0)
            return i;
    return -1;
}

} // namespace

TEST(QRedc, HandlersAgainstGmp) {
    // Setting bit 0 makes every modulus odd, and 1 is skipped because it leaves no residues.
    QOperands gen(51);
    for (int i = 0; i < 80; i++) {
        M m;
        gen.gen.magnitude(m, 1 + gen.gen.below(30));
        mpz_setbit(m, 0);
        if (mpz_cmp_ui(m.v, 1) == 0)
            continue;
        M R;  // 2^(32 * digits of m)
        // The bit length is rounded up to 32-bit words: a 33-bit m takes 2 words, so R = 2^64.
        size_t digits = (mpz_sizeinbase(m, 2) + 31) / 32;
        mpz_setbit(R, 32 * digits);
        MQ mq;
        mpq_set_z(mq, m);
        Q qm(toq(mq));
        MQ x, y;
        gen.integer(x, 30);
        gen.integer(y, 30);
        Q qx(toq(x)), qy(toq(y));
        M want, t;
        // rcin: x R mod m
        mpz_mul(want, mpq_numref(x), R);
        mpz_mod(want, want, m);
        MQ w;
        mpq_set_z(w, want);
        Q in(qredcin(qx, qm));
        ASSERT_TRUE(qeq(in, w));
        // rcout(rcin(x)) = x mod m
        mpz_mod(want, mpq_numref(x), m);
        mpq_set_z(w, want);
        ASSERT_TRUE(qeq(Q(bi_rcout(in, qm)), w));
        // rcmul(a, b) = a b / R mod m
        M Rinv;
        // The inverse always exists, because m is odd and R is a power of two.
        mpz_invert(Rinv, R, m);
        mpz_mul(want, mpq_numref(x), mpq_numref(y));
        mpz_mul(want, want, Rinv);
        mpz_mod(want, want, m);
        mpq_set_z(w, want);
        ASSERT_TRUE(qeq(Q(bi_rcmul(qx, qy, qm)), w));
        mpz_mul(want, mpq_numref(x), mpq_numref(x));
        mpz_mul(want, want, Rinv);
        mpz_mod(want, want, m);
        mpq_set_z(w, want);
        ASSERT_TRUE(qeq(Q(bi_rcsq(qx, qm)), w));
        // rcpow of a REDC form gives the REDC form of the power
        unsigned long e = (unsigned long)gen.gen.below(50);
        Q qe(utoq(e));
        mpz_powm_ui(t, mpq_numref(x), e, m);
        mpz_mul(want, t, R);
        mpz_mod(want, want, m);
        mpq_set_z(w, want);
        ASSERT_TRUE(qeq(Q(bi_rcpow(in, qe, qm)), w)) << "rcpow " << e;
        // qcmpmod is nonzero exactly when the two values are not congruent mod m.
        ASSERT_EQ(qcmpmod(qx, qy, qm) != 0, mpz_congruent_p(mpq_numref(x), mpq_numref(y), m) == 0);
    }
    freeredcdata();
}

TEST(QRedc, EdgeCases) {
    Q m7(itoq(7)), x(itoq(-12345));
    // Modulo 1, every value is 0.
    EXPECT_TRUE(qeq(Q(qredcin(x, &_qone_)), "0"));
    Q five(itoq(5));
    EXPECT_TRUE(qeq(Q(bi_rcout(five, &_qone_)), "0"));
    // A zero exponent gives the REDC form of 1, even when the base is 0 or negative, and rcout
    // turns it back into 1.
    Q one_redc(bi_rcpow(&_qzero_, &_qzero_, m7));
    EXPECT_TRUE(qeq(Q(bi_rcout(one_redc, m7)), "1"));
    Q p(bi_rcpow(x, &_qzero_, m7));
    EXPECT_TRUE(qeq(Q(bi_rcout(p, m7)), "1"));
    EXPECT_EQ(qcmpmod(Q(itoq(-3)), Q(itoq(4)), m7), 0);
    EXPECT_EQ(qcmpmod(five, five, m7), FALSE);
    freeredcdata();
}

TEST(QRedc, ReuseAndLeastRecentlyUsedEviction) {
    freeredcdata();
    std::vector<NUMBER *> mods;
    // The moduli 3, 5, 7 and so on are distinct and odd, and there is one more of them than there
    // are cache slots.
    for (long i = 0; i < MAXREDC + 1; i++)
        mods.push_back(itoq(2 * i + 3));
    for (long i = 0; i < MAXREDC; i++)
        qfindredc(mods[i]);
    EXPECT_EQ(used_entries(), MAXREDC);
    // the same record, then the same value in another record, hit the cache
    long age = redc_age;
    REDC *r5 = qfindredc(mods[5]);
    Q same(itoq(2 * 5 + 3));
    EXPECT_EQ(qfindredc(same), r5);
    // Both lookups were hits, each raising redc_age by one.
    EXPECT_EQ(redc_age, age + 2);
    EXPECT_EQ(redc_cache[entry_of(mods[5])].num, mods[5]) << "the entry keeps its first record";
    // refresh the oldest; the next oldest (index 1) is evicted instead
    qfindredc(mods[0]);
    qfindredc(mods[MAXREDC]);
    EXPECT_EQ(entry_of(mods[1]), -1);
    EXPECT_NE(entry_of(mods[0]), -1);
    EXPECT_EQ(entry_of(mods[MAXREDC]), 1) << "the evicted slot is reused";
    // A count of 1 means only the vector's link is left, so eviction gave back the link the cache
    // held.
    long links = mods[1]->links;
    EXPECT_EQ(links, 1) << "eviction gave back the cache's link";
    freeredcdata();
    EXPECT_EQ(used_entries(), 0);
    for (NUMBER *m : mods)
        EXPECT_EQ(m->links, 1);
    for (NUMBER *m : mods)
        qrelease(m);
    // a new record where an old modulus lived is not matched by address
    Q m9(itoq(9));
    qfindredc(m9);
    EXPECT_EQ(used_entries(), 1);
    freeredcdata();
}

// An even modulus gets a different message from a fractional or negative one. Each handler names
// itself when given a non-integer.
TEST(QRedc, Refusals) {
    struct Row {
        const char *what;
        void (*fn)(void *);
        const char *msg;
    };
    static const Row rows[] = {
        {"rcin 3 10", [](void *) { qredcin(&_qthree_, &_qten_); }, "REDC requires positive odd modulus"},
        {"rcin 3 1/3", [](void *) { Q m(toq("1/3")); qredcin(&_qthree_, m); },
         "REDC modulus must be positive odd integer"},
        {"rcin 3 -7", [](void *) { Q m(itoq(-7)); qredcin(&_qthree_, m); },
         "REDC modulus must be positive odd integer"},
        {"rcout 0 10", [](void *) { bi_rcout(&_qzero_, &_qten_); }, "REDC requires positive odd modulus"},
        {"rcin frac", [](void *) { qredcin(&_qonehalf_, &_qthree_); }, "Non-integer for qredcin"},
        {"rcout frac", [](void *) { bi_rcout(&_qonehalf_, &_qthree_); }, "Non-integer argument for rcout"},
        {"rcmul frac", [](void *) { bi_rcmul(&_qone_, &_qonehalf_, &_qthree_); },
         "Non-integer argument for rcmul"},
        {"rcsq frac", [](void *) { bi_rcsq(&_qonehalf_, &_qthree_); }, "Non-integer argument for rcsq"},
        {"rcpow frac", [](void *) { bi_rcpow(&_qone_, &_qonehalf_, &_qthree_); },
         "Non-integer argument for rcpow"},
        {"rcpow neg", [](void *) { bi_rcpow(&_qone_, &_qnegone_, &_qthree_); },
         "Negative exponent argument for rcpow"},
        {"cmpmod 0", [](void *) { qcmpmod(&_qone_, &_qone_, &_qzero_); }, "Non-positive modulus"},
        {"cmpmod frac", [](void *) { qcmpmod(&_qonehalf_, &_qone_, &_qthree_); },
         "Non-integers for qcmpmod"},
    };
    for (auto &r : rows)
        EXPECT_EQ(fatal(r.fn), r.msg) << r.what;
    freeredcdata();
}

TEST(QRedc, ShowListsUsedEntries) {
    // Output is set up before the capture, and the cache is cleared so that the listing holds only
    // this entry.
    math_outinit();
    freeredcdata();
    Q m(itoq(101));
    qfindredc(m);
    testing::internal::CaptureStdout();
    showredcdata();
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    char want[64];
    // The expected line is the slot index and age in 8-wide left-aligned columns, followed by the
    // modulus.
    snprintf(want, sizeof want, "%-8ld%-8ld101\n", 0L, redc_age);
    EXPECT_EQ(out, want);
    freeredcdata();
    testing::internal::CaptureStdout();
    // An empty cache lists nothing.
    showredcdata();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
