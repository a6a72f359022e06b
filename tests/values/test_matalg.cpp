// Matrix algebra against GMP: products, powers from -5 to 20, inverses and
// determinants of random integer and rational matrices up to 12 by 12 (singular
// ones, zero columns and forced row exchanges among them), rational inverses of
// every size to 40 by 40, the inverse of complex elements, the 40 by 40 tables made
// with Python's fractions (data/matdet40.txt), determinants and inverses of small
// matrices made with them too (data/matsmall.txt), the shapes and refusals, trace,
// transpose, cross and dot products and the identity test.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "values/vtest.h"
#include "support/confcopy.h"
#include "support/qgmp.h"
#include "support/reftable.h"

using namespace velk;
using namespace velktest;

namespace {

using QM = std::vector<MQ>;   // n by n, row-major

// Wraps a GMP rational as a rational value through toq, with the other fields taken from vnull.
VALUE qvalue(mpq_srcptr q) {
    VALUE v = vnull();
    v.type = V_RATIONAL;
    v.v_num = toq(q);
    return v;
}

// The bounds are chosen so the two dimensions start at different indices. A 2 by 3 matrix with lo
// = 1 gets rows 1..2 and columns -1..1, so a result that drops the bounds is caught.
VALUE tovalue(const QM &a, long rows, long cols, long lo = 0) {
    std::vector<VALUE> e;
    for (const MQ &q : a)
        e.push_back(qvalue(q));
    return vmat({{lo, lo + rows - 1}, {-lo, -lo + cols - 1}}, e);
}

::testing::AssertionResult same(MATRIX *m, const QM &want) {
    if ((size_t)m->size != want.size())
        return ::testing::AssertionFailure() << "size " << m->size;
    for (long i = 0; i < m->size; i++) {
        if (m->table[i].type != V_RATIONAL || !qeq(m->table[i].v_num, want[i]))
            return ::testing::AssertionFailure() << "element " << i;
        if (m->table[i].subtype != 0)
            return ::testing::AssertionFailure() << "protection bits at " << i;
    }
    return ::testing::AssertionSuccess();
}

// Plain triple loop for the n by k times k by p product. It relies on MQ elements starting at
// zero, since c is only added to.
QM mul(const QM &a, const QM &b, long n, long k, long p) {
    QM c(n * p);
    MQ t;
    for (long i = 0; i < n; i++)
        for (long j = 0; j < p; j++)
            for (long x = 0; x < k; x++) {
                mpq_mul(t, a[i * k + x], b[x * p + j]);
                mpq_add(c[i * p + j], c[i * p + j], t);
            }
    return c;
}

// Gaussian elimination on a private copy of a, taking the first nonzero entry of each column as
// the pivot. Each row exchange negates d and d collects the pivots. For {{0,1},{1,0}} the exchange
// gives -1, then the pivots 1 and 1 give -1.
MQ det(QM a, long n) {
    MQ d, t;
    mpq_set_si(d, 1, 1);
    for (long k = 0; k < n; k++) {
        long p = k;
        while (p < n && mpq_sgn(a[p * n + k]) == 0)
            p++;
        if (p == n)
            return MQ("0");
        if (p != k) {
            for (long c = 0; c < n; c++)
                std::swap(a[p * n + c], a[k * n + c]);
            mpq_neg(d, d);
        }
        mpq_mul(d, d, a[k * n + k]);
        for (long r = k + 1; r < n; r++) {
            MQ f;
            mpq_div(f, a[r * n + k], a[k * n + k]);
            for (long c = k; c < n; c++) {
                mpq_mul(t, f, a[k * n + c]);
                mpq_sub(a[r * n + c], a[r * n + c], t);
            }
        }
    }
    return d;
}

// The inverse, or false when singular.
bool inverse(QM a, long n, QM *inv) {
    QM r(n * n);
    for (long i = 0; i < n; i++)
        mpq_set_si(r[i * n + i], 1, 1);
    MQ t, f;
    for (long k = 0; k < n; k++) {
        long p = k;
        while (p < n && mpq_sgn(a[p * n + k]) == 0)
            p++;
        if (p == n)
            return false;
        for (long c = 0; c < n; c++) {
            std::swap(a[p * n + c], a[k * n + c]);
            std::swap(r[p * n + c], r[k * n + c]);
        }
        // The pivot is copied because dividing row k divides a[k * n + k] itself. Without the
        // copy, every column after k would be divided by 1.
        MQ piv(a[k * n + k]);
        for (long c = 0; c < n; c++) {
            mpq_div(a[k * n + c], a[k * n + c], piv);
            mpq_div(r[k * n + c], r[k * n + c], piv);
        }
        for (long j = 0; j < n; j++) {
            if (j == k)
                continue;
            // Copied before the row is changed, because column k of row j becomes 0 during the
            // loop.
            mpq_set(f, a[j * n + k]);
            for (long c = 0; c < n; c++) {
                mpq_mul(t, f, a[k * n + c]);
                mpq_sub(a[j * n + c], a[j * n + c], t);
                mpq_mul(t, f, r[k * n + c]);
                mpq_sub(r[j * n + c], r[j * n + c], t);
            }
        }
    }
    *inv = r;
    return true;
}

// Random n by n matrices of several kinds.
QM randmat(std::mt19937_64 &gen, QOperands &q, long n, int kind) {
    QM a(n * n);
    for (long i = 0; i < n * n; i++) {
        switch (kind) {
        case 0: q.integer(a[i], 1 + (long)(gen() % 2)); break;       // integers
        case 1: q.rational(a[i], 1 + (long)(gen() % 2)); break;      // rationals
        default: mpq_set_si(a[i], (long)(gen() % 7) - 3, 1); break;  // small, many zeros
        }
    }
    // The extra shapes only apply to kind 2 and more than one row.
    if (n > 1 && kind == 2) {
        switch (gen() % 4) {
        // The first loop zeroes one random entry in each row. The second then zeroes a whole
        // column, which makes the matrix singular.
        case 0:   // a zero column
            for (long r = 0; r < n; r++)
                mpq_set_si(a[r * n + (long)(gen() % n)], 0, 1);
            for (long r = 0, c = (long)(gen() % n); r < n; r++)
                mpq_set_si(a[r * n + c], 0, 1);
            break;
        case 1:   // a repeated row
            // The last row becomes a copy of row 0, which makes the matrix singular.
            for (long c = 0; c < n; c++)
                mpq_set(a[(n - 1) * n + c], a[c]);
            break;
        default:   // zeros on the diagonal force row exchanges
            // The values stay random, so most of these are still invertible but need exchanges,
            // since no first pivot is in place.
            for (long i = 0; i < n; i++)
                mpq_set_si(a[i * n + i], 0, 1);
            break;
        }
    }
    return a;
}

TEST(MatAlg, DeterminantsAndInversesAgainstGmp) {
    std::mt19937_64 gen(109);
    QOperands q(3);
    int singular = 0, exchanged = 0;
    for (long n = 1; n <= 12; n++)
        for (int kind = 0; kind < 3; kind++)
            for (int rep = 0; rep < 3; rep++) {
                QM a = randmat(gen, q, n, kind);
                // The lower bound is -1, 0 or 1, so inverses must keep offset bounds.
                VALUE m = tovalue(a, n, n, (long)(gen() % 3) - 1);
                VALUE d = matdet(m.v_mat);
                ASSERT_EQ(d.type, V_RATIONAL);
                MQ want = det(a, n);
                EXPECT_TRUE(qeq(d.v_num, want)) << n << " kind " << kind;
                freevalue(&d);
                QM inv;
                if (inverse(a, n, &inv)) {
                    VALUE r = vtyped(V_MATRIX, matinv(m.v_mat));
                    EXPECT_TRUE(same(r.v_mat, inv)) << n << " kind " << kind;
                    EXPECT_EQ(r.v_mat->min[0], m.v_mat->min[0]);
                    EXPECT_EQ(r.v_mat->min[1], m.v_mat->min[1]);
                    freevalue(&r);
                    // Counts invertible kind 2 matrices, most of which have zero diagonals or
                    // random zeros.
                    exchanged += kind == 2;
                } else {
                    EXPECT_EQ(fatal([&] { matinv(m.v_mat); }), "Matrix is not invertible");
                    singular++;
                }
                freevalue(&m);
            }
    // Both branches must have run several times, so the test cannot pass without exercising them.
    EXPECT_GT(singular, 5);
    EXPECT_GT(exchanged, 5);
}

// Inverses of rational matrices of every size to 40 by 40 against GMP: small
// fractions, integers, entries of many digits (to 16 by 16, where the oracle is
// still quick), and singular ones (a repeated row, a zero column, a row that sums
// two others), with zeros on the diagonal forcing row exchanges; nothing is left
// behind, whether the inverse exists or not.
TEST(MatAlg, RationalInversesOfEverySizeAgainstGmp) {
    std::mt19937_64 gen(3109);
    QOperands q(3109);
    int singular = 0;
    for (long n = 1; n <= 40; n++)
        for (int kind = 0; kind < 4; kind++) {
            // Entries of many digits make the GMP reference slow, so that kind stops at 16 by 16.
            if (kind == 2 && n > 16)
                continue;
            QM a(n * n);
            for (long i = 0; i < n * n; i++) {
                switch (kind) {
                case 0: mpq_set_si(a[i], (long)(gen() % 19) - 9, 1 + gen() % 9); break;
                case 1: mpq_set_si(a[i], (long)(gen() % 7) - 3, 1); break;
                case 2: n <= 8 ? q.rational(a[i], 6) : q.integer(a[i], 4); break;
                default: mpq_set_si(a[i], (long)(gen() % 5) - 2, 1 + gen() % 3); break;
                }
                // mpq_set_si does not reduce (6/9 stays 6/9), and GMP's arithmetic expects
                // canonical rationals.
                mpq_canonicalize(a[i]);
            }
            if (kind == 1)
                for (long i = 0; i < n; i++)
                    mpq_set_si(a[i * n + i], 0, 1);
            if (kind == 3 && n > 1) {
                long r = (long)(gen() % n), c = (long)(gen() % n);
                // n % 3 picks the singular shape. 0 copies the next row into row r, 1 zeroes
                // column c, and 2 makes row r the sum of the next two. For n = 2 that last case
                // does nothing, so such a matrix may stay invertible.
                switch (n % 3) {
                case 0:
                    for (long j = 0; j < n; j++)
                        mpq_set(a[r * n + j], a[((r + 1) % n) * n + j]);
                    break;
                case 1:
                    for (long i = 0; i < n; i++)
                        mpq_set_si(a[i * n + c], 0, 1);
                    break;
                default:
                    if (n > 2)
                        for (long j = 0; j < n; j++)
                            mpq_add(a[r * n + j], a[((r + 1) % n) * n + j],
                                    a[((r + 2) % n) * n + j]);
                    break;
                }
            }
            VALUE m = tovalue(a, n, n, (long)(gen() % 3) - 1);
            // Taken after the matrix is built, so only what matinv makes and the inverse's own
            // release are counted.
            Live before = live();
            QM inv;
            if (inverse(a, n, &inv)) {
                VALUE r = vtyped(V_MATRIX, matinv(m.v_mat));
                EXPECT_TRUE(same(r.v_mat, inv)) << n << " kind " << kind;
                EXPECT_EQ(r.v_mat->min[0], m.v_mat->min[0]);
                EXPECT_EQ(r.v_mat->max[1], m.v_mat->max[1]);
                freevalue(&r);
            } else {
                // The test expects every matrix of small fractions to be invertible.
                EXPECT_NE(kind, 0) << n;
                EXPECT_EQ(fatal([&] { matinv(m.v_mat); }), "Matrix is not invertible") << n;
                singular++;
            }
            EXPECT_EQ(live().numbers, before.numbers) << n << " kind " << kind;
            freevalue(&m);
        }
    EXPECT_GT(singular, 30);
}

// Elements that are not all rational keep the value operators: with every element
// times i, the inverse is the rational one times -i.
TEST(MatAlg, InverseThroughTheValueOperators) {
    std::mt19937_64 gen(8);
    QOperands q(8);
    for (long n = 1; n <= 7; n++) {
        QM a = randmat(gen, q, n, 1), inv;
        // Random entries are replaced by new rationals until the matrix has an inverse.
        while (!inverse(a, n, &inv))
            q.rational(a[gen() % (n * n)], 1);
        VALUE m = tovalue(a, n, n);
        // Every nonzero entry becomes a complex number with a zero real part; zeros stay rational.
        // Since 1/i = -i, the inverse of iA is -i times the inverse of A.
        for (long i = 0; i < n * n; i++) {
            if (mpq_sgn(a[i]) == 0)
                continue;
            VALUE *e = &m.v_mat->table[i];
            // mpq_get_str with a null buffer allocates the text, which is released with free after
            // vcom has read it.
            char *text = mpq_get_str(nullptr, 10, a[i]);
            freevalue(e);
            *e = vcom("0", text);
            free(text);
        }
        VALUE r = vtyped(V_MATRIX, matinv(m.v_mat));
        for (long i = 0; i < n * n; i++) {
            VALUE *e = &r.v_mat->table[i];
            if (mpq_sgn(inv[i]) == 0) {
                // Zero entries of the inverse are expected back as rational 0, not as a complex
                // zero.
                ASSERT_EQ(e->type, V_RATIONAL) << n;
                EXPECT_TRUE(qeq(e->v_num, "0"));
                continue;
            }
            ASSERT_EQ(e->type, V_COMPLEX) << n << " at " << i;
            MQ neg;
            mpq_neg(neg, inv[i]);
            EXPECT_TRUE(qeq(e->v_com->real, "0"));
            EXPECT_TRUE(qeq(e->v_com->imag, neg)) << n << " at " << i;
        }
        freevalue(&r);
        freevalue(&m);
    }
}

// Complex elements send the determinant through the value operators; with a
// factor i on one row the determinant is i times the rational one.
TEST(MatAlg, DeterminantThroughTheValueOperators) {
    std::mt19937_64 gen(7);
    QOperands q(8);
    for (long n = 2; n <= 8; n++)
        for (int kind = 0; kind < 3; kind++) {
            QM a = randmat(gen, q, n, kind);
            VALUE m = tovalue(a, n, n);
            // Only row 0 (the first n entries in storage order) is multiplied by i. The
            // determinant is linear in each row, so it becomes i times the rational one.
            for (long c = 0; c < n; c++) {
                if (mpq_sgn(a[c]) == 0)
                    continue;
                VALUE *e = &m.v_mat->table[c];
                char *text = mpq_get_str(nullptr, 10, a[c]);
                freevalue(e);
                *e = vcom("0", text);
                free(text);
            }
            VALUE d = matdet(m.v_mat);
            MQ want = det(a, n);
            // A singular matrix gives a rational 0 even with complex entries.
            if (mpq_sgn(want) == 0) {
                ASSERT_EQ(d.type, V_RATIONAL);
                EXPECT_TRUE(qeq(d.v_num, "0"));
            } else {
                ASSERT_EQ(d.type, V_COMPLEX) << n;
                EXPECT_TRUE(qeq(d.v_com->real, "0"));
                EXPECT_TRUE(qeq(d.v_com->imag, want)) << n << " kind " << kind;
            }
            freevalue(&d);
            freevalue(&m);
        }
}

TEST(MatAlg, ProductsAndPowersAgainstGmp) {
    std::mt19937_64 gen(110);
    QOperands q(4);
    for (int round = 0; round < 40; round++) {
        // Each dimension of the product is drawn from 1 to 12 on its own, so rectangular shapes
        // and the 1 by 1 case occur.
        long n = 1 + (long)(gen() % 12), k = 1 + (long)(gen() % 12), p = 1 + (long)(gen() % 12);
        int kind = round % 4;   // 3: integers of many digits
        QM a(n * k), b(k * p);
        for (MQ &x : a)
            kind == 1 ? q.rational(x, 2) : q.integer(x, kind == 3 ? 4 : 1);
        for (MQ &x : b)
            kind == 1 ? q.rational(x, 2) : q.integer(x, kind == 3 ? 4 : 1);
        // a gets rows from 1 and b columns from 2. The product keeps a's first lower bound and b's
        // second.
        VALUE ma = tovalue(a, n, k, 1), mb = tovalue(b, k, p, -2), r = vnull();
        mulvalue(&ma, &mb, &r);
        ASSERT_EQ(r.type, V_MATRIX);
        EXPECT_TRUE(same(r.v_mat, mul(a, b, n, k, p))) << n << "x" << k << "x" << p;
        EXPECT_EQ(r.v_mat->min[0], 1);
        EXPECT_EQ(r.v_mat->min[1], 2);   // b's second dimension
        freevalue(&r);
        for (VALUE *v : {&ma, &mb})
            freevalue(v);
    }
    // the 128-bit sums at their edges: 32-bit magnitudes, long inner dimension
    for (long k : {1L, 2L, 300L}) {
        QM a(2 * k), b(k * 2);
        for (long i = 0; i < 2 * k; i++) {
            // Each product has magnitude (2^32-1)^2, just under 2^64, so the sum of 300 of them
            // cannot fit in 64 bits. The signs alternate on a's entries and every third entry of b
            // is negative, so the sums mix signs.
            mpq_set_str(a[i], i % 2 ? "-4294967295" : "4294967295", 10);
            mpq_set_str(b[i], i % 3 ? "4294967295" : "-4294967295", 10);
        }
        VALUE ma = tovalue(a, 2, k), mb = tovalue(b, k, 2);
        VALUE r = vtyped(V_MATRIX, matmul(ma.v_mat, mb.v_mat));
        EXPECT_TRUE(same(r.v_mat, mul(a, b, 2, k, 2))) << k;
        for (VALUE *v : {&ma, &mb, &r})
            freevalue(v);
    }
    // powers -5 to 20
    for (long n : {1L, 3L, 6L}) {
        // The random entries are overwritten with small integers, then changed until an inverse
        // exists for the negative powers.
        QM a = randmat(gen, q, n, 0);
        for (MQ &x : a)
            mpq_set_si(x, (long)(gen() % 7) - 3, 1);
        QM inv;
        while (!inverse(a, n, &inv))
            mpq_set_si(a[gen() % (n * n)], (long)(gen() % 7) - 3, 1);
        VALUE m = tovalue(a, n, n, 2);
        for (long e = -5; e <= 20; e++) {
            // Starts from the identity and multiplies by a, or by its inverse for negative e, |e|
            // times. e = 0 expects the identity.
            QM want(n * n);
            for (long i = 0; i < n; i++)
                mpq_set_si(want[i * n + i], 1, 1);
            for (long i = 0; i < (e < 0 ? -e : e); i++)
                want = mul(want, e < 0 ? inv : a, n, n, n);
            NUMBER *qe = itoq(e);
            VALUE r = vtyped(V_MATRIX, matpowi(m.v_mat, qe));
            qrelease(qe);
            EXPECT_TRUE(same(r.v_mat, want)) << "n " << n << " e " << e;
            EXPECT_EQ(r.v_mat->min[0], 2);
            freevalue(&r);
        }
        freevalue(&m);
    }
}

// Each intermediate of a power is released: no rational outlives the call.
TEST(MatAlg, PowersReleaseEveryIntermediate) {
    // The determinant is 1/2 * -1 - 1 * 3 = -7/2, so the negative powers exist.
    VALUE m = vmat({{0, 1}, {0, 1}}, {vnum("1/2"), vnum("1"), vnum("3"), vnum("-1")});
    for (long e : {-5L, -2L, -1L, 2L, 3L, 4L, 5L, 13L}) {
        Live before = live();
        NUMBER *qe = itoq(e);
        VALUE r = vtyped(V_MATRIX, matpowi(m.v_mat, qe));
        qrelease(qe);
        freevalue(&r);
        EXPECT_EQ(live().numbers, before.numbers) << e;
    }
    freevalue(&m);
}

// Splits on whitespace; the reference columns hold space-separated numbers.
std::vector<std::string> words(const char *s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x)
        w.push_back(x);
    return w;
}

// Each row: the name, the elements in storage order, the determinant; the first
// also with b and the solution x of A x = b.
TEST(MatAlg, FortyByFortyAgainstFractions) {
    std::vector<RefRow> rows = reftable("values/data/matdet40.txt", 3, 5);
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].size(), 5u);
    for (const RefRow &r : rows) {
        std::vector<std::string> e = words(r.c(1));
        ASSERT_EQ(e.size(), 1600u);
        std::vector<VALUE> elems;
        for (auto &s : e)
            elems.push_back(vnum(s.c_str()));
        // Bounds 1..40 in both dimensions. The elements are given in storage order, so row i
        // starts at table[i * 40].
        VALUE m = vmat({{1, 40}, {1, 40}}, elems);
        VALUE d = matdet(m.v_mat);
        ASSERT_EQ(d.type, V_RATIONAL);
        EXPECT_TRUE(qeq(d.v_num, r.c(2))) << r.where << ": " << r[0];
        freevalue(&d);
        // Only the row with five columns carries b and x.
        if (r.size() == 5) {
            std::vector<std::string> b = words(r.c(3)), x = words(r.c(4));
            std::vector<VALUE> bv;
            for (auto &s : b)
                bv.push_back(vnum(s.c_str()));
            VALUE vb = vmat({{1, 40}}, bv);
            VALUE inv = vtyped(V_MATRIX, matinv(m.v_mat));
            // The inverse is checked through the solution: row i of the inverse times b, summed
            // with GMP, must equal x[i].
            for (long i = 0; i < 40; i++) {
                MQ sum, t;
                for (long j = 0; j < 40; j++) {
                    mpq_mul(t, tompq(inv.v_mat->table[i * 40 + j].v_num), tompq(vb.v_mat->table[j].v_num));
                    mpq_add(sum, sum, t);
                }
                EXPECT_TRUE(mpq_equal(sum, MQ(x[i].c_str()))) << i;
            }
            for (VALUE *v : {&vb, &inv})
                freevalue(v);
        }
        freevalue(&m);
    }
}

// Each row: the name, the size n, the elements in storage order, the determinant
// and the inverse in storage order, or "-" when there is none. Bounds vary by row,
// and every number made is given back, whether the inverse exists or not.
TEST(MatAlg, SmallMatricesAgainstFractions) {
    std::vector<RefRow> rows = reftable("values/data/matsmall.txt", 5);
    ASSERT_GT(rows.size(), 80u);
    int singular = 0;
    for (size_t k = 0; k < rows.size(); k++) {
        const RefRow &r = rows[k];
        // The lower bound cycles through -1, 0 and 1 with the row's position in the table.
        long n = std::stol(r[1]), lo = (long)(k % 3) - 1;
        std::vector<std::string> e = words(r.c(2));
        ASSERT_EQ(e.size(), (size_t)(n * n)) << r.where;
        std::vector<VALUE> elems;
        for (auto &s : e)
            elems.push_back(vnum(s.c_str()));
        VALUE m = vmat({{lo, lo + n - 1}, {-lo, -lo + n - 1}}, elems);
        // Taken after the matrix is built, so the determinant, the inverse and their release must
        // balance to zero.
        Live before = live();
        VALUE d = matdet(m.v_mat);
        ASSERT_EQ(d.type, V_RATIONAL) << r.where;
        EXPECT_TRUE(qeq(d.v_num, r.c(3))) << r.where << ": " << r[0];
        freevalue(&d);
        // A "-" in the inverse column marks a singular matrix, which must be refused.
        if (r[4] == "-") {
            EXPECT_EQ(fatal([&] { matinv(m.v_mat); }), "Matrix is not invertible") << r[0];
            singular++;
        } else {
            std::vector<std::string> want = words(r.c(4));
            VALUE inv = vtyped(V_MATRIX, matinv(m.v_mat));
            ASSERT_EQ(inv.v_mat->size, n * n) << r[0];
            EXPECT_EQ(inv.v_mat->min[0], lo);
            EXPECT_EQ(inv.v_mat->min[1], -lo);
            for (long i = 0; i < n * n; i++) {
                VALUE *x = &inv.v_mat->table[i];
                ASSERT_EQ(x->type, V_RATIONAL) << r[0];
                EXPECT_EQ(x->subtype, 0);
                EXPECT_TRUE(qeq(x->v_num, want[i].c_str())) << r.where << ": " << r[0] << " at " << i;
            }
            freevalue(&inv);
        }
        EXPECT_EQ(live().numbers, before.numbers) << r[0];
        freevalue(&m);
    }
    EXPECT_GE(singular, 15);
}

TEST(MatAlg, ShapesAndRefusals) {
    // Builds a matrix with the given bounds and elements first, first + 1, ... in storage order.
    // With no bounds the size is 1 and the one element is first.
    auto m = [](std::initializer_list<std::pair<long, long>> b, long first = 1) {
        long size = 1;
        for (auto [lo, hi] : b)
            size *= hi - lo + 1;
        std::vector<VALUE> e;
        for (long i = 0; i < size; i++)
            e.push_back(vnum(std::to_string(first + i).c_str()));
        return vmat(b, e);
    };
    struct {
        VALUE a, b;
        std::string want;
    } products[] = {
        {m({{0, 1}, {0, 2}}), m({{1, 3}, {5, 6}}), "mat[2,5:6]={22,28,49,64}"},
        {m({{0, 1}, {0, 2}}), m({{0, 1}, {0, 2}}), "Incompatible bounds for 2D * 2D matrix mul"},
        {m({{0, 2}}), m({{1, 3}}), "mat[3]={1,4,9}"},
        {m({{0, 2}}), m({{0, 3}}), "Incompatible bounds for 1D * 1D  matmul"},
        {m({{0, 1}}), m({{0, 1}, {0, 2}}), "mat[2,3]={1,2,3,8,10,12}"},
        {m({{0, 2}}), m({{0, 1}, {0, 2}}), "Incompatible bounds for 1D * 2D matmul"},
        {m({{0, 1}, {0, 1}}), m({{3, 4}}), "mat[2,2]={1,4,3,8}"},
        {m({{0, 1}, {0, 1}}), m({{0, 2}}), "Incompatible bounds for 2D * 1D matmul"},
        {m({}, 2), m({{0, 1}, {0, 1}}), "mat[2,2]={2,4,6,8}"},
        {m({{0, 1}}), m({}, 3), "mat[2]={3,6}"},
        {m({{0, 1}, {0, 0}, {0, 0}}), m({{0, 1}}), "Matrix dimensions not compatible for mul"},
    };
    for (auto &c : products) {
        std::string got;
        // fatal returns "<returned>" when the call finishes normally, so got holds the printed
        // result only then.
        std::string msg = fatal([&] {
            VALUE r = vtyped(V_MATRIX, matmul(c.a.v_mat, c.b.v_mat));
            got = estr(&r);
            freevalue(&r);
        });
        EXPECT_EQ(msg == "<returned>" ? got : msg, c.want);
        freevalue(&c.a);
        freevalue(&c.b);
    }
    VALUE sq = m({{0, 1}, {0, 2}}), cube = m({{0, 1}, {0, 1}, {0, 1}}), row = m({{0, 2}});
    VALUE flip = vmat({{0, 1}, {0, 1}}, {vnum("0"), vnum("1"), vnum("1"), vnum("0")});
    VALUE sing = vmat({{0, 1}, {0, 1}}, {vnum("1"), vnum("2"), vnum("2"), vnum("4")});
    // 2147483648 is 2^31, which the refusal table expects to be refused as too large a power,
    // while 5 is accepted.
    NUMBER *half = toq("1/2"), *big = toq("2147483648"), *zero = itoq(0), *five = itoq(5),
           *neg = itoq(-1);
    struct {
        std::function<void()> fn;
        std::string want;
    } refusals[] = {
        {[&] { matsquare(sq.v_mat); }, "Squaring non-square matrix"},
        {[&] { matsquare(cube.v_mat); }, "Matrix dimension exceeds two for square"},
        {[&] { matinv(sq.v_mat); }, "Inverting non-square matrix"},
        {[&] { matinv(cube.v_mat); }, "Matrix dimension exceeds two for inverse"},
        {[&] { matinv(sing.v_mat); }, "Matrix is not invertible"},
        {[&] { matpowi(cube.v_mat, five); }, "Matrix dimension greater than 2 for power"},
        {[&] { matpowi(sq.v_mat, five); }, "Raising non-square 2D matrix to a power"},
        {[&] { matpowi(flip.v_mat, half); }, "Raising matrix to non-integral power"},
        {[&] { matpowi(flip.v_mat, big); }, "Raising matrix to very large power"},
        {[&] { matpowi(row.v_mat, zero); }, "Matrix dimension must be two for setting to identity"},
    };
    for (auto &c : refusals)
        EXPECT_EQ(fatal(c.fn), c.want);
    // Run after the table of fatal calls, as the other tests here do after theirs.
    nest_reset();
    struct {
        std::function<MATRIX *()> fn;
        const char *want;
    } results[] = {
        {[&] { return matinv(flip.v_mat); }, "mat[2,2]={0,1,1,0}"},
        {[&] { return matpowi(flip.v_mat, zero); }, "mat[2,2]={1,0,0,1}"},
        {[&] { return matpowi(row.v_mat, five); }, "mat[3]={1,32,243}"},
        {[&] { return matpowi(row.v_mat, neg); }, "mat[3]={1,1/2,1/3}"},
        {[&] { return mattrans(sq.v_mat); }, "mat[3,2]={1,4,2,5,3,6}"},
        {[&] { return mattrans(row.v_mat); }, "mat[3]={1,2,3}"},
        {[&] { return matcross(row.v_mat, row.v_mat); }, "mat[3]={0,0,0}"},
    };
    for (auto &c : results) {
        VALUE r = vtyped(V_MATRIX, c.fn());
        EXPECT_EQ(estr(&r), c.want);
        freevalue(&r);
    }
    // The cross product of {1,2,3} with {4,5,6} is (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3,6,-3). The
    // two vectors' different lower bounds do not matter.
    VALUE moved = vmat({{1, 3}}, {vnum("4"), vnum("5"), vnum("6")});
    VALUE x = vtyped(V_MATRIX, matcross(row.v_mat, moved.v_mat));
    EXPECT_EQ(estr(&x), "mat[3]={-3,6,-3}");
    struct {
        VALUE v;
        const char *want;
    } values[] = {
        {matdet(flip.v_mat), "-1"},
        {matdet(sing.v_mat), "0"},
        {matdet(row.v_mat), "6"},
        {matdet(cube.v_mat), "error(10155)"},
        {matdet(sq.v_mat), "error(10156)"},
        {mattrace(row.v_mat), "6"},
        {mattrace(flip.v_mat), "0"},
        {mattrace(cube.v_mat), "error(10240)"},
        {mattrace(sq.v_mat), "error(10241)"},
        {matdot(row.v_mat, moved.v_mat), "32"},
    };
    for (auto &c : values) {
        EXPECT_EQ(estr(&c.v), c.want);
        freevalue(&c.v);
    }
    // The bounds 1..2 do not matter to the identity test, and a 1D matrix of ones counts as an
    // identity. A string "0" where a number 0 is wanted spoils it.
    VALUE id = vmat({{1, 2}, {1, 2}}, {vnum("1"), vnum("0"), vnum("0"), vnum("1")});
    VALUE ones = vmat({{0, 1}}, {vnum("1"), vnum("1")});
    VALUE strid = vmat({{0, 1}, {0, 1}}, {vnum("1"), vstr("0"), vnum("0"), vnum("1")});
    EXPECT_EQ(matisident(id.v_mat), 1);
    EXPECT_EQ(matisident(ones.v_mat), 1);
    EXPECT_EQ(matisident(flip.v_mat), 0);
    EXPECT_EQ(matisident(sq.v_mat), 0);
    EXPECT_EQ(matisident(strid.v_mat), 0);
    for (VALUE *v : {&sq, &cube, &row, &flip, &sing, &moved, &x, &id, &ones, &strid})
        freevalue(v);
    for (NUMBER *n : {half, big, zero, five, neg})
        qrelease(n);
}

} // namespace
