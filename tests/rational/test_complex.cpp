// Complex numbers: exact arithmetic against GMP rationals, the shared constants and
// their references, integer powers and roots, square roots in rounding modes, polar
// form, the refusals, and printing in every output mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rational/cmath.h"
#include "support/catch.h"
#include "support/qgmp.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// Owns one reference to a COMPLEX.
struct C {
    // The owned reference, or null when empty.
    COMPLEX *c = nullptr;
    C() = default;
    explicit C(COMPLEX *v) : c(v) {}
    // Copying is removed so two wrappers can never both comfree the same reference.
    C(const C &) = delete;
    C &operator=(const C &) = delete;
    ~C() { if (c) comfree(c); }
    // Releases the held reference before taking the new one. That lets `r = c_mul(...)` reuse r
    // without leaking, as long as the new pointer is a reference the caller owns.
    C &operator=(COMPLEX *v) { if (c) comfree(c); c = v; return *this; }
    // Converts implicitly, so a C can be handed straight to library functions.
    operator COMPLEX *() const { return c; }
    COMPLEX *operator->() const { return c; }
};

// Parses both parts as rationals. The temporary Q wrappers release their own references, and qqtoc
// keeps its own (it adds one link per part, as tested below).
COMPLEX *mk(const char *re, const char *im) {
    Q r(toq(re)), i(toq(im));
    return qqtoc(r, i);
}

::testing::AssertionResult ceq(COMPLEX *c, const char *re, const char *im) {
    // Reports a null result, or an invalid part or link count, before comparing values. On a
    // mismatch the message shows the actual value beside the expected one.
    if (c == nullptr)
        return ::testing::AssertionFailure() << "no result";
    if (!qvalid(c->real) || !qvalid(c->imag) || c->links < 1)
        return ::testing::AssertionFailure() << "malformed record";
    if (!qeq(c->real, re) || !qeq(c->imag, im))
        return ::testing::AssertionFailure()
               << qstr(c->real) << " + " << qstr(c->imag) << "i, expected " << re << " + " << im << "i";
    return ::testing::AssertionSuccess();
}

// Returns the refusal message raised inside fn, or "<returned>" when fn finishes normally. An
// expected error that never happens therefore fails the comparison visibly.
std::string fatal(void (*fn)(void *)) {
    std::string msg;
    return run_catching(fn, nullptr, &msg) ? std::string("<returned>") : msg;
}

// Points the global conf at a private copy of base for this scope. The destructor sets conf to
// null rather than restoring any earlier value.
struct UseConfig {
    CONFIG c;
    explicit UseConfig(const CONFIG &base) : c(base) { conf = &c; }
    ~UseConfig() { conf = nullptr; }
};

// Diverts math output around f and returns the text. The string from math_undivert is
// heap-allocated and freed here.
template <typename F>
std::string captured(F f) {
    math_divert();
    f();
    char *s = math_undivert();
    std::string r(s);
    free(s);
    return r;
}

// ---- exact arithmetic

// (a + bi) op (c + di) computed with mpq, against the library, on random operands
// of many sizes with zero, unit and pure real or imaginary parts mixed in.
TEST(ComplexCore, ArithmeticMatchesRationalFormulas) {
    QOperands gen(7);
    for (int iter = 0; iter < 400; iter++) {
        MQ p[4];
        for (auto &x : p) {
            // One value in eight is zero and one in eight is ±1; the rest are random rationals of
            // 1 to 6 size units. This gives zero, unit and purely real or imaginary operands.
            int r = (int)(gen.gen.below(8));
            if (r == 0)
                mpq_set_ui(x, 0, 1);
            else if (r == 1)
                mpq_set_si(x, (gen.gen.next() & 1) ? 1 : -1, 1);
            else
                gen.rational(x, 1 + gen.gen.below(6));
        }
        // a = p0 + p1 i and b = p2 + p3 i; the mpq values serve as the exact reference.
        Q a0(toq(p[0])), a1(toq(p[1])), b0(toq(p[2])), b1(toq(p[3]));
        C a(qqtoc(a0, a1)), b(qqtoc(b0, b1));
        MQ t1, t2, re, im, d;
        // sum and difference
        mpq_add(re, p[0], p[2]);
        mpq_add(im, p[1], p[3]);
        C s(c_add(a, b));
        EXPECT_TRUE(ceq(s, qstr(toq(re)).c_str(), qstr(toq(im)).c_str()));
        mpq_sub(re, p[0], p[2]);
        mpq_sub(im, p[1], p[3]);
        C df(c_sub(a, b));
        EXPECT_TRUE(qeq(df->real, re) && qeq(df->imag, im));
        // product
        mpq_mul(t1, p[0], p[2]);
        mpq_mul(t2, p[1], p[3]);
        mpq_sub(re, t1, t2);
        mpq_mul(t1, p[0], p[3]);
        mpq_mul(t2, p[1], p[2]);
        mpq_add(im, t1, t2);
        C m(c_mul(a, b));
        EXPECT_TRUE(qeq(m->real, re) && qeq(m->imag, im)) << qstr(a0) << " " << qstr(a1);
        // square
        mpq_mul(t1, p[0], p[0]);
        mpq_mul(t2, p[1], p[1]);
        mpq_sub(re, t1, t2);
        mpq_mul(im, p[0], p[1]);
        mpq_add(im, im, im);
        C sq(c_square(a));
        EXPECT_TRUE(qeq(sq->real, re) && qeq(sq->imag, im));
        // quotient and reciprocal
        mpq_mul(t1, p[2], p[2]);
        mpq_mul(t2, p[3], p[3]);
        mpq_add(d, t1, t2);
        if (mpq_sgn(d) != 0) {
            mpq_mul(t1, p[0], p[2]);
            mpq_mul(t2, p[1], p[3]);
            mpq_add(re, t1, t2);
            mpq_div(re, re, d);
            mpq_mul(t1, p[1], p[2]);
            mpq_mul(t2, p[0], p[3]);
            mpq_sub(im, t1, t2);
            mpq_div(im, im, d);
            C qo(c_div(a, b));
            EXPECT_TRUE(qeq(qo->real, re) && qeq(qo->imag, im));
            // 1/(c+di) = (c - di)/(c² + d²), so both parts are divided by d and the imaginary part
            // is negated.
            mpq_div(re, p[2], d);
            mpq_div(im, p[3], d);
            mpq_neg(im, im);
            C iv(c_inv(b));
            EXPECT_TRUE(qeq(iv->real, re) && qeq(iv->imag, im));
        }
        // with a rational
        mpq_mul(re, p[0], p[2]);
        mpq_mul(im, p[1], p[2]);
        C mq(c_mulq(a, b0));
        EXPECT_TRUE(qeq(mq->real, re) && qeq(mq->imag, im));
        if (mpq_sgn(p[2]) != 0) {
            mpq_div(re, p[0], p[2]);
            mpq_div(im, p[1], p[2]);
            C dq(c_divq(a, b0));
            EXPECT_TRUE(qeq(dq->real, re) && qeq(dq->imag, im));
        }
        mpq_add(re, p[0], p[2]);
        C aq(c_addq(a, b0));
        EXPECT_TRUE(qeq(aq->real, re) && qeq(aq->imag, p[1]));
        mpq_sub(re, p[0], p[2]);
        C sbq(c_subq(a, b0));
        EXPECT_TRUE(qeq(sbq->real, re) && qeq(sbq->imag, p[1]));
        // negation, scaling, conjugate, comparison
        mpq_neg(re, p[0]);
        mpq_neg(im, p[1]);
        C n(c_neg(a));
        EXPECT_TRUE(qeq(n->real, re) && qeq(n->imag, im));
        // c_scale by -3 divides both parts by 2³, matched here by mpq_div_2exp.
        mpq_div_2exp(re, p[0], 3);
        mpq_div_2exp(im, p[1], 3);
        C sc(c_scale(a, -3));
        EXPECT_TRUE(qeq(sc->real, re) && qeq(sc->imag, im));
        mpq_neg(im, p[1]);
        C cj(c_conj(a));
        EXPECT_TRUE(qeq(cj->real, p[0]) && qeq(cj->imag, im));
        // A separate record with equal parts: c_cmp returns 0 for equal values, not just for the
        // same record.
        C a2(qqtoc(a0, a1));
        EXPECT_EQ(c_cmp(a, a2), 0);
        bool same = mpq_equal(p[0], p[2]) && mpq_equal(p[1], p[3]);
        EXPECT_EQ(c_cmp(a, b) == 0, same);
    }
}

TEST(ComplexCore, PartEdgeCases) {
    // Worked values: (1+2i)(3+4i) = 3 + 10i + 8i² = -5+10i. (1+2i)/(3+4i) = (1+2i)(3-4i)/25 =
    // (11+2i)/25.
    C a(mk("1", "2")), b(mk("3", "4"));
    C r(c_mul(a, b));
    EXPECT_TRUE(ceq(r, "-5", "10"));
    r = c_div(a, b);
    EXPECT_TRUE(ceq(r, "11/25", "2/25"));
    C i2(mk("0", "2")), i4(mk("0", "4"));
    r = c_div(i2, i4);
    EXPECT_TRUE(ceq(r, "1/2", "0"));
    r = c_inv(i2);
    EXPECT_TRUE(ceq(r, "0", "-1/2"));
    C ni(mk("0", "-1"));
    // Squares that land on ±1 return the shared constants themselves, compared here by pointer.
    r = c_square(&_conei_);
    EXPECT_EQ(r.c, &_cnegone_);
    r = c_square(ni);
    EXPECT_EQ(r.c, &_cnegone_);
    r = c_square(&_cnegone_);
    EXPECT_EQ(r.c, &_cone_);
    r = c_sub(a, a);
    EXPECT_EQ(r.c, &_czero_);
    C a2(mk("1", "2")), a3(mk("1", "3"));
    EXPECT_NE(c_cmp(a2, a3), 0);
    EXPECT_EQ(c_cmp(a, a2), 0);
    // a part left alone stays the shared zero
    C re(mk("5", "0")), im(mk("0", "7"));
    r = c_add(re, im);
    EXPECT_TRUE(ceq(r, "5", "7"));
    r = c_add(re, re);
    EXPECT_EQ(r->imag, &_qzero_);
    r = c_neg(im);
    EXPECT_EQ(r->real, &_qzero_);
    // integer and fractional parts
    C f(mk("-7/2", "9/4"));
    // c_int truncates each part toward zero (-7/2 gives -3, 9/4 gives 2), and c_frac keeps the
    // remainders -1/2 and 1/4.
    r = c_int(f);
    EXPECT_TRUE(ceq(r, "-3", "2"));
    r = c_frac(f);
    EXPECT_TRUE(ceq(r, "-1/2", "1/4"));
    C g(mk("6", "-8"));
    r = c_int(g);
    // For integer parts, c_int hands back the same record and c_frac the shared zero.
    EXPECT_EQ(r.c, g.c);
    r = c_frac(g);
    EXPECT_EQ(r.c, &_czero_);
    // A shift of -1 halves both parts: 6-8i becomes 3-4i.
    r = c_shift(g, -1);
    EXPECT_TRUE(ceq(r, "3", "-4"));
    r = c_real(g);
    EXPECT_TRUE(ceq(r, "6", "0"));
    r = c_imag(g);
    EXPECT_TRUE(ceq(r, "-8", "0"));
    // With 1 < 3 and 2 < 4, each part of c_rel(1+2i, 3+4i) is -1.
    r = c_rel(a, b);
    EXPECT_TRUE(ceq(r, "-1", "-1"));
    r = qqtoc(&_qzero_, &_qzero_);
    EXPECT_EQ(r.c, &_czero_);
    EXPECT_TRUE(ceq(&_cten_, "10", "0"));
}

TEST(ComplexCore, SharedConstantsSurviveBalancedReferences) {
    // c_square(-1) returns _cone_ with one more link, so five calls add 5 and five comfrees must
    // bring the count back.
    long before = _cone_.links;
    std::vector<COMPLEX *> held;
    for (int i = 0; i < 5; i++)
        held.push_back(c_square(&_cnegone_));  // the shared one, retained
    EXPECT_EQ(_cone_.links, before + 5);
    for (COMPLEX *c : held)
        comfree(c);
    EXPECT_EQ(_cone_.links, before);
    // a record whose last reference goes releases its parts
    Q three(toq("3/7"));
    // The same rational used as both parts gains two links, and freeing the record's last
    // reference removes both.
    long ql = three->links;
    COMPLEX *c = qqtoc(three, three);
    EXPECT_EQ(three->links, ql + 2);
    comfree(c);
    EXPECT_EQ(three->links, ql);
}

TEST(ComplexCore, Refusals) {
    EXPECT_EQ(fatal([](void *) { C r(c_div(&_cone_, &_czero_)); }), "Division by zero");
    EXPECT_EQ(fatal([](void *) { C r(c_divq(&_cone_, &_qzero_)); }), "Division by zero");
    EXPECT_EQ(fatal([](void *) { C r(c_inv(&_czero_)); }), "Inverting zero");
    C h(mk("1/2", "1"));
    std::string msg;
    // Given 1/2 + i, c_shift refuses a shift because a part is not an integer, and run_catching
    // returns false.
    EXPECT_FALSE(run_catching([](void *p) { C r(c_shift((COMPLEX *)p, 1)); }, h.c, &msg));
    EXPECT_EQ(msg, "Shift of non-integer");
}

// ---- integer powers

TEST(ComplexPowers, IntegerPowersAgainstRepeatedProducts) {
    C z(mk("2/3", "-5/7"));
    // The accumulator starts as a retained one so its wrapper can free it. In `acc = c_mul(acc,
    // z)` the product is made before the old acc is released.
    C acc(cretain(&_cone_));
    for (int n = 1; n <= 40; n++) {
        acc = c_mul(acc, z);
        Q qn(itoq(n)), qm(itoq(-n));
        C p(c_powi(z, qn));
        EXPECT_EQ(c_cmp(p, acc), 0) << n;
        C inv(c_inv(acc));
        C pm(c_powi(z, qm));
        // z⁻ⁿ must equal the reciprocal of the product built up to zⁿ.
        EXPECT_EQ(c_cmp(pm, inv), 0) << -n;
    }
    Q four(itoq(4));
    // i⁴ comes back as the shared one.
    C p(c_powi(&_conei_, four));
    EXPECT_EQ(p.c, &_cone_);
}

TEST(ComplexPowers, Refusals) {
    EXPECT_EQ(fatal([](void *) {
                  Q m(itoq(-1));
                  C r(c_powi(&_czero_, m));
              }),
              "Inverting zero");
    EXPECT_EQ(fatal([](void *) { C r(c_powi(&_czero_, &_qzero_)); }),
              "Raising zero to zeroth power");
    EXPECT_EQ(fatal([](void *) {
                  // An exponent of 2^31 is refused as too large, unlike the integers up to 40
                  // above.
                  Q big(toq("2147483648"));
                  C r(c_powi(&_conei_, big));
              }),
              "Raising number to very large power");
    EXPECT_EQ(fatal([](void *) { C r(c_powi(&_conei_, &_qonehalf_)); }),
              "Raising number to non-integral power");
}

// ---- roots and polar form

TEST(ComplexRoots, SquareRootsAreRoundedRoots) {
    // The third argument selects rounding: 0 floor, 1 ceiling, 24 nearest. Worked roots: (2i)² =
    // -4, (1+i)² = 2i and (2+i)² = 3+4i; conjugating gives 2-i for 3-4i.
    Q e(toq("1/1000"));
    C m4(mk("-4", "0"));
    C r(c_sqrt(m4, e, 24));
    EXPECT_TRUE(ceq(r, "0", "2"));
    C i2(mk("0", "2"));
    r = c_sqrt(i2, e, 24);
    EXPECT_TRUE(ceq(r, "1", "1"));
    C z(mk("3", "4"));
    r = c_sqrt(z, e, 24);
    EXPECT_TRUE(ceq(r, "2", "1"));
    C zl(mk("3", "-4"));
    r = c_sqrt(zl, e, 24);
    EXPECT_TRUE(ceq(r, "2", "-1"));
    // bit 64 gives the other root; bit 32 an exact root with a finer part
    r = c_sqrt(z, e, 24 + 64);
    EXPECT_TRUE(ceq(r, "-2", "-1"));
    Q e3(toq("1/3"));
    C w(mk("-3/4", "1"));  // (1/2 + i)^2
    // With a bound of 1/3, the part 1/2 is not a multiple of the bound. Bit 32 still yields the
    // exact root because it allows a finer part.
    r = c_sqrt(w, e3, 32);
    EXPECT_TRUE(ceq(r, "1/2", "1"));
}

// The sign of v - u, where u is a part of sqrt(a + bi): the real part x >= 0 with
// x^2 = (|z| + a) / 2, or the imaginary part, of b's sign, with magnitude y and
// y^2 = (|z| - a) / 2. Decided exactly: v >= 0 compares with x as 2v^2 - a with |z|.
int cmp_part(mpq_srcptr v, mpq_srcptr a, mpq_srcptr b, bool imag) {
    // The imaginary part carries b's sign. A nonzero v of the opposite sign lies on the other side
    // of zero from u, so v - u takes v's sign.
    int sigma = imag && mpq_sgn(b) < 0 ? -1 : 1;
    if (mpq_sgn(v) != 0 && mpq_sgn(v) != sigma)
        return mpq_sgn(v);
    MQ m, t, n2, b2;
    // Works on |v| to avoid the irrational |z|. For the real part, 2m² - a is compared with |z|;
    // for the imaginary part, 2m² + a, since 2y² + a = |z|.
    mpq_abs(m, v);
    mpq_mul(t, m, m);
    mpq_add(t, t, t);
    if (imag)
        mpq_add(t, t, a);
    else
        mpq_sub(t, t, a);
    int c;
    // A negative left side is already below |z| ≥ 0. Otherwise both sides are squared and compared
    // with a² + b². Example: a=3, b=4, v=2 real gives t = 8-3 = 5 and 25 = 25, so v equals the
    // part.
    if (mpq_sgn(t) < 0) {
        c = -1;
    } else {
        mpq_mul(t, t, t);
        mpq_mul(n2, a, a);
        mpq_mul(b2, b, b);
        mpq_add(n2, n2, b2);
        c = mpq_cmp(t, n2);
        c = c < 0 ? -1 : c > 0;
    }
    // Multiplying by sigma turns the magnitude comparison back into a signed one for a negative
    // imaginary part.
    return sigma * c;
}

// Each part in the floor mode is at most the exact part and in the ceiling mode at
// least it (both as signed values), in the nearest mode within half a bound of it,
// and a multiple of the bound.
TEST(ComplexRoots, SquareRootModesBracketTheRoot) {
    QOperands gen(11);
    Q e(toq("1/1000"));
    MQ ev = tompq(e), half;
    // Half the bound is the widest error the nearest mode may have.
    mpq_div_2exp(half, ev, 1);
    for (int iter = 0; iter < 300; iter++) {
        MQ a, b;
        gen.rational(a, 1 + gen.gen.below(3));
        gen.rational(b, 1 + gen.gen.below(3));
        if (mpq_sgn(b) == 0)
            continue;
        Q qa(toq(a)), qb(toq(b));
        C z(qqtoc(qa, qb));
        C lo(c_sqrt(z, e, 0)), hi(c_sqrt(z, e, 1)), nr(c_sqrt(z, e, 24));
        for (bool imag : {false, true}) {
            MQ l = tompq(imag ? lo->imag : lo->real), h = tompq(imag ? hi->imag : hi->real);
            MQ n = tompq(imag ? nr->imag : nr->real), t;
            EXPECT_LE(cmp_part(l, a, b, imag), 0) << qstr(qa) << " " << qstr(qb) << " " << imag;
            EXPECT_GE(cmp_part(h, a, b, imag), 0) << qstr(qa) << " " << qstr(qb) << " " << imag;
            mpq_sub(t, n, half);
            EXPECT_LE(cmp_part(t, a, b, imag), 0);
            mpq_add(t, n, half);
            EXPECT_GE(cmp_part(t, a, b, imag), 0);
            MQ k;
            // A whole-number n/e means n is a multiple of the bound.
            mpq_div(k, n, ev);
            EXPECT_EQ(mpz_cmp_ui(mpq_denref(k.v), 1), 0);
        }
    }
}

TEST(ComplexRoots, NthRootsAndPolar) {
    Q e(toq("1/1000000000000")), three(itoq(3)), zero(itoq(0)), half(toq("1/2"));
    C m8(mk("-8", "0"));
    // The principal cube root of -8 is 1 + √3 i: the real part is expected exactly and the
    // imaginary part within 1e-12.
    C r(c_root(m8, three, e));
    ASSERT_NE(r.c, nullptr);
    EXPECT_TRUE(qeq(r->real, "1"));
    MQ im = tompq(r->imag);
    EXPECT_NEAR(mpq_get_d(im), std::sqrt(3.0), 1e-12);
    EXPECT_EQ(fatal([](void *) {
                  Q z(itoq(0)), ee(toq("1/100"));
                  C r(c_root(&_cnegone_, z, ee));
              }),
              "Taking bad root of complex number");
    // a modulus root that comes out 0 is the complex zero, not a logarithm of 0
    Q four(itoq(4)), e5(toq("1/100000"));
    // A modulus of 10⁻⁶⁰ has a fourth root of 10⁻¹⁵, far below the bound 10⁻⁵, so the result is
    // the shared zero.
    C tiny(mk("-1/1000000000000000000000000000000000000000000000000000000000000", "0"));
    r = c_root(tiny, four, e5);
    EXPECT_EQ(r.c, &_czero_);
    C tinyc(mk("1/10000000000000000000000000000000000000000", "-1/10000000000000000000000000000000000000000"));
    r = c_root(tinyc, three, e5);
    EXPECT_EQ(r.c, &_czero_);
    Q two(itoq(2));
    r = c_polar(two, zero, e);
    EXPECT_TRUE(ceq(r, "2", "0"));
    EXPECT_EQ(fatal([](void *) {
                  Q t(itoq(2));
                  C r(c_polar(t, t, &_qzero_));
              }),
              "Zero epsilon for cpolar");
    r = c_polar(half, zero, e);
    EXPECT_TRUE(ceq(r, "1/2", "0"));
}

// ---- printing

struct PrintCase {
    const char *re, *im;
    int mode;
    const char *text;
};

TEST(ComplexPrint, EveryOutputMode) {
    const PrintCase cases[] = {
        {"3", "-4", MODE_REAL, "3-4i"},
        {"0", "4", MODE_REAL, "4i"},
        {"0", "-4", MODE_REAL, "-4i"},
        {"3", "0", MODE_REAL, "3"},
        {"0", "0", MODE_REAL, "0"},
        {"1/2", "1/3", MODE_FRAC, "1/2+1i/3"},
        {"3/4", "-5/7", MODE_FRAC, "3/4-5i/7"},
        {"0", "-2/3", MODE_FRAC, "-2i/3"},
        {"0", "0", MODE_FRAC, "0"},
        {"-1", "1", MODE_FRAC, "-1+1i"},
        {"1/4", "-1/2", MODE_REAL, "0.25-0.5i"},
        {"1/3", "2", MODE_REAL, "~0.33333333333333333333+2i"},
        {"1500", "1/400", MODE_EXP, "1.5e3+2.5e-3i"},
        {"255", "-16", MODE_HEX, "0xff-0x10i"},
        {"8", "1/2", MODE_OCTAL, "010+1/2i"},
        {"5", "2", MODE_BINARY, "0b101+0b10i"},
        {"7", "-9", MODE_INT, "7-9i"},
        {"12345", "1/1000", MODE_ENG, "12.345e3+1e-3i"},
        {"100000000000000000000000000", "1/1000", MODE_REAL_AUTO, "1e26+0.001i"},
    };
    for (const PrintCase &c : cases) {
        // A fresh config per case, so one case's mode never carries into the next.
        UseConfig uc(newstd);
        conf->mode = c.mode;
        // With tilde set, an inexact decimal such as 1/3 is marked with a leading "~". In fraction
        // mode the i sits after the numerator ("1i/3"), and a zero part is left out.
        conf->tilde = 1;
        C z(mk(c.re, c.im));
        EXPECT_EQ(captured([&] { comprint(z); }), c.text) << c.re << " " << c.im << " mode " << c.mode;
    }
}

TEST(ComplexPrint, SecondaryModeFollowsEachPart) {
    UseConfig uc(newstd);
    conf->mode = MODE_REAL;
    conf->mode2 = MODE_HEX;
    C z(mk("10", "-1"));
    // The secondary mode follows each part as a comment. The imaginary part's comment shows 1
    // without its sign, which comes from the separator.
    EXPECT_EQ(captured([&] { comprint(z); }), "10 /* 0xa */-1 /* 1 */i");
}

TEST(ComplexPrint, FractionsDirect) {
    C z(mk("-3", "7/2"));
    // cprintfr prints fraction form directly, with the i after the numerator and zero as plain
    // "0".
    EXPECT_EQ(captured([&] { cprintfr(z); }), "-3+7i/2");
    EXPECT_EQ(captured([&] { cprintfr(&_czero_); }), "0");
}

} // namespace
