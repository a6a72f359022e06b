// Bernoulli and Euler numbers against independent computations in GMP (the
// Akiyama-Tanigawa algorithm and the Seidel triangle of zigzag numbers), the
// reuse and release of their caches, and Catalan numbers.
#include <gtest/gtest.h>

#include <vector>

#include "rational/qmath.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// Both oracles and both caches are checked at every index from 0 to this bound, odd indices
// included.
constexpr long MAXINDEX = 200;

// B(0..n) by Akiyama-Tanigawa (it yields B(1) = +1/2; the convention here is -1/2).
std::vector<MQ> akiyama_tanigawa(long n) {
    // Row a is worked in place. Each m starts a[m] = 1/(m+1), then for j from m down to 1 sets
    // a[j-1] = j*(a[j-1] - a[j]), and after that a[0] is B(m). Trace: m=1 gives a[1]=1/2,
    // a[0]=1*(1-1/2)=1/2. m=2 gives a[2]=1/3, a[1]=2*(1/2-1/3)=1/3, a[0]=1*(1/2-1/3)=1/6.
    std::vector<MQ> a(n + 1), b(n + 1);
    for (long m = 0; m <= n; m++) {
        mpq_set_ui(a[m], 1, (unsigned long)m + 1);
        for (long j = m; j >= 1; j--) {
            MQ d, jj;
            mpq_sub(d, a[j - 1], a[j]);
            mpq_set_ui(jj, (unsigned long)j, 1);
            mpq_mul(a[j - 1], jj, d);
        }
        b[m] = a[0];
    }
    // Only B(1) differs between the two conventions, because every other odd B is zero, so one
    // sign flip is enough.
    mpq_neg(b[1], b[1]);
    return b;
}

// E(0..n): E(2k) = (-1)^k times the zigzag number A(2k), from the Seidel triangle.
std::vector<M> seidel_euler(long n) {
    // A boustrophedon triangle. Odd rows are filled left to right from a leading 0 and take the
    // last entry; even rows are filled right to left from a trailing 0 and take the first. Trace:
    // k=1 gives [0,1], k=2 gives [1,1,0], k=3 gives [0,1,2,2], k=4 gives [5,5,4,2,0], so the
    // zigzag numbers run 1,1,1,2,5.
    std::vector<M> zig(n + 1), row(1), next;
    mpz_set_ui(row[0], 1);
    mpz_set_ui(zig[0], 1);
    for (long k = 1; k <= n; k++) {
        next.assign(k + 1, M());
        if (k % 2) {
            mpz_set_ui(next[0], 0);
            for (long j = 1; j <= k; j++)
                mpz_add(next[j], next[j - 1], row[j - 1]);
            mpz_set(zig[k], next[k]);
        } else {
            mpz_set_ui(next[k], 0);
            for (long j = k - 1; j >= 0; j--)
                mpz_add(next[j], next[j + 1], row[j]);
            mpz_set(zig[k], next[0]);
        }
        row = next;
    }
    std::vector<M> e(n + 1);
    // Only even k are written, with a minus sign when k/2 is odd, so E(2) = -1 and E(4) = +5.
    for (long k = 0; k <= n; k += 2) {
        mpz_set(e[k], zig[k]);
        if ((k / 2) % 2)
            mpz_neg(e[k], e[k]);
    }
    return e;
}

// Wraps a plain long into a Z index so the tests can loop over ordinary integers.
NUMBER *bern(long n) {
    Z z;
    itoz(n, z.out());
    return qbern(z);
}

NUMBER *euler(long n) {
    Z z;
    itoz(n, z.out());
    return qeuler(z);
}

} // namespace

// Beyond the full sweep, there are spot checks: B(12), a negative index and an odd index above 1
// both giving zero, and B(1) coming back as the shared -1/2 record.
TEST(QBern, BernoulliUpTo200) {
    auto want = akiyama_tanigawa(MAXINDEX);
    for (long n = 0; n <= MAXINDEX; n++)
        ASSERT_TRUE(qeq(Q(bern(n)), want[n])) << "B(" << n << ")";
    EXPECT_TRUE(qeq(Q(bern(12)), "-691/2730"));
    EXPECT_TRUE(qeq(Q(bern(-2)), "0"));
    EXPECT_TRUE(qeq(Q(bern(3)), "0"));
    NUMBER *b1 = bern(1);
    // B(1) is compared by pointer because it is the shared constant. The release afterwards drops
    // the link that bern handed out with it.
    EXPECT_EQ(b1, &_qneghalf_);
    qrelease(b1);
    qfreebern();
}

TEST(QBern, EulerUpTo200) {
    auto want = seidel_euler(MAXINDEX);
    for (long n = 0; n <= MAXINDEX; n++) {
        MQ w;
        mpq_set_z(w, want[n]);
        ASSERT_TRUE(qeq(Q(euler(n)), w)) << "E(" << n << ")";
    }
    EXPECT_TRUE(qeq(Q(euler(6)), "-61"));
    EXPECT_TRUE(qeq(Q(euler(-4)), "0"));
    qfreeeuler();
}

TEST(QBern, CachesAreReusedAndReleased) {
    Q b100(bern(100));
    // The table holds only the even values B(2), B(4), ...: entry i is B(2i+2). So index 100 fills
    // 50 entries and B(50) sits at entry 24.
    EXPECT_EQ(bern_count, 50);
    EXPECT_EQ(bern_alloc, 64);
    NUMBER *b50 = bern(50);
    EXPECT_EQ(bern_count, 50) << "a smaller index computes nothing new";
    EXPECT_EQ(b50, bern_table[24]);
    MQ keep = tompq(b50);
    // bern hands out the cached record itself with one extra link, so releasing the caller's copy
    // lowers the table entry's count by one.
    long links = b50->links;
    qrelease(b50);
    EXPECT_EQ(bern_table[24]->links, links - 1);
    Q b130(bern(130));
    EXPECT_EQ(bern_alloc, 128);
    qfreebern();
    EXPECT_EQ(bern_count, 0);
    EXPECT_EQ(bern_table, nullptr);
    // keep was copied into GMP form before the release, so it still holds the old value to compare
    // the recomputed one against.
    EXPECT_TRUE(qeq(Q(bern(50)), keep)) << "recomputed after the release";
    EXPECT_EQ(bern_count, 25);
    qfreebern();

    Q e20(euler(20));
    // Euler values are laid out the same way: entry i is E(2i+2), so E(10) is entry 4.
    EXPECT_EQ(euler_count, 10);
    Q e10(euler(10));
    EXPECT_EQ(euler_count, 10);
    EXPECT_EQ((NUMBER *)e10, euler_table[4]);
    qfreeeuler();
    EXPECT_EQ(euler_count, 0);
    EXPECT_TRUE(qeq(Q(euler(4)), "5"));
    qfreeeuler();
}

// 2^32 and 2^31 are both refused with no result and no table work. The odd index 2^32+1 still
// gives 0, so oddness is settled before the size check.
TEST(QBern, UnusableIndicesGiveNoResult) {
    Q big(toq("4294967296")), odd(toq("4294967297")), mid(toq("2147483648"));
    EXPECT_EQ(qbern(big->num), nullptr);
    EXPECT_EQ(qeuler(big->num), nullptr);
    EXPECT_EQ(qbern(mid->num), nullptr);
    EXPECT_TRUE(qeq(Q(qbern(odd->num)), "0"));
    EXPECT_EQ(bern_count, 0);
}

TEST(QBern, Catalan) {
    struct Row {
        long n;
        const char *want;
    };
    static const Row rows[] = {{0, "1"}, {1, "1"}, {5, "42"}, {-3, "0"}, {10, "16796"},
                               {30, "3814986502092304"}};
    for (auto &r : rows) {
        Q n(itoq(r.n));
        EXPECT_TRUE(qeq(Q(qcatalan(n)), r.want)) << r.n;
    }
    // C(n) = binomial(2n, n) / (n + 1); the division is exact.
    for (long n = 0; n < 60; n++) {
        M c;
        mpz_bin_uiui(c, 2 * (unsigned long)n, (unsigned long)n);
        mpz_divexact_ui(c, c, (unsigned long)n + 1);
        MQ w;
        mpq_set_z(w, c);
        Q q(itoq(n));
        ASSERT_TRUE(qeq(Q(qcatalan(q)), w)) << n;
    }
}
