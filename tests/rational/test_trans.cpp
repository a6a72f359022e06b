// Transcendental functions at their special points: exact shortcuts, results that
// do not exist, the refusals and their messages, the pi and ln 10 caches, negative
// bounds, and arguments that used to lose every digit to cancellation or overflow.
#include <gtest/gtest.h>

#include <string>

#include "rational/cmath.h"
#include "support/catch.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

namespace {

// C owns one COMPLEX result and releases it with comfree when it goes out of scope. Copying is
// deleted, so no result is released twice.
struct C {
    COMPLEX *c = nullptr;
    explicit C(COMPLEX *v) : c(v) {}
    C(const C &) = delete;
    C &operator=(const C &) = delete;
    // Functions may return null for a result that does not exist, so the destructor skips null.
    ~C() { if (c) comfree(c); }
    operator COMPLEX *() const { return c; }
    COMPLEX *operator->() const { return c; }
};

COMPLEX *mk(const char *re, const char *im) {
    Q r(toq(re)), i(toq(im));
    return qqtoc(r, i);
}

// A decimal such as "-3.14159" as an exact rational.
MQ decimal(const char *s) {
    // Every character but the point goes into digits. places counts digits after the point,
    // skipping '-'. For "-3.14", digits is "-314" and places is 2, giving -314/100.
    std::string t(s), digits;
    long places = -1;
    for (char ch : t) {
        if (ch == '.')
            places = 0;
        else {
            digits += ch;
            if (places >= 0 && ch != '-')
                places++;
        }
    }
    MQ v;
    mpz_set_str(mpq_numref(v.v), digits.c_str(), 10);
    // Without a point, places stays -1 and the denominator is 10^0 = 1.
    mpz_ui_pow_ui(mpq_denref(v.v), 10, (unsigned long)(places < 0 ? 0 : places));
    // mpz_set_str and the power leave a common factor, as in 314/100, which mpq needs removed.
    mpq_canonicalize(v);
    return v;
}

// |v - ref| <= |e|, the reference given to far more places than e needs.
::testing::AssertionResult near(NUMBER *v, const char *ref, NUMBER *e) {
    // A missing result fails the check, not the subtraction.
    if (v == nullptr)
        return ::testing::AssertionFailure() << "no result";
    MQ d = tompq(v), r = decimal(ref), ae = tompq(e);
    mpq_sub(d, d, r);
    mpq_abs(d, d);
    // Comparing with |e| lets a negative bound work as its magnitude, which the NegativeBounds
    // test relies on.
    mpq_abs(ae, ae);
    if (mpq_cmp(d, ae) > 0)
        return ::testing::AssertionFailure() << qstr(v) << " is more than the bound from " << ref;
    return ::testing::AssertionSuccess();
}

// The reference values are given to far more digits than the 10^-20 bound needs.
const char *PI = "3.1415926535897932384626433832795028841971694";
const char *HALFPI = "1.5707963267948966192313216916397514420985847";

std::string fatal(void (*fn)(void *)) {
    std::string msg;
    // When run_catching returns true the placeholder "<returned>" is given in place of msg. That
    // never equals an expected message, so the row fails.
    return run_catching(fn, nullptr, &msg) ? std::string("<returned>") : msg;
}

// The bound is 10^-20, the default in most checks below.
Q eps20() { return Q(toq("1/100000000000000000000")); }

// ---- refusals (operands are shared constants: a refusal skips the holders' release)

struct Refusal {
    void (*fn)(void *);
    const char *message;
};

// ZQ calls a one-argument function on 1/3 with the shared zero bound. ZC calls a complex function
// on the shared constant _conei_ with the zero bound.
#define ZQ(f) [](void *) { Q x(toq("1/3")); Q r(f(x, &_qzero_)); }
#define ZC(f) [](void *) { C r(f(&_conei_, &_qzero_)); }

// The messages differ per function. qcosh and qsinh report exp's refusal, and qtanh reports the
// one from ilog2.
TEST(TransRefusals, ZeroBoundsNameTheFunction) {
    const Refusal cases[] = {
        {[](void *) { Q r(qpi(&_qzero_)); }, "zero epsilon value for pi"},
        {ZQ(qcos), "Zero epsilon value for cosine"},
        {ZQ(qsin), "Zero epsilon value for sine"},
        {ZQ(qtan), "Zero epsilon value for tangent"},
        {ZQ(qcot), "Zero epsilon value for cotangent"},
        {ZQ(qsec), "Zero epsilon value for secant"},
        {ZQ(qcsc), "Zero epsilon value for cosecant"},
        {ZQ(qasin), "Zero epsilon value for asin"},
        {ZQ(qacos), "Zero epsilon value for acos"},
        {ZQ(qatan), "Zero epsilon value for arctangent"},
        {ZQ(qacot), "Zero epsilon for acot"},
        {[](void *) { Q r(qatan2(&_qone_, &_qone_, &_qzero_)); }, "Zero epsilon value for atan2"},
        {ZQ(qexp), "Zero epsilon value for exp"},
        {ZQ(qln), "logarithm of 0"},
        {ZQ(qlog), "logarithm of 0"},
        {[](void *) { Q r(qpower(&_qtwo_, &_qonehalf_, &_qzero_)); }, "Zero epsilon for power"},
        {[](void *) { Q r(qroot(&_qtwo_, &_qthree_, &_qzero_)); }, "Zero epsilon for root"},
        {ZQ(qcosh), "Zero epsilon value for exp"},
        {ZQ(qsinh), "Zero epsilon value for exp"},
        {ZQ(qtanh), "Zero argument for ilog2"},
        {ZQ(qcoth), "Zero epsilon value for coth"},
        {ZQ(qsech), "Zero epsilon value for sech"},
        {ZQ(qcsch), "Zero epsilon value for csch"},
        {ZQ(qacosh), "Zero epsilon value for acosh"},
        {ZQ(qasinh), "Zero epsilon value for asinh"},
        {ZQ(qatanh), "Zero epsilon value for atanh"},
        {ZC(c_exp), "Zero epsilon for cexp"},
        {ZC(c_cos), "Zero epsilon for ccos"},
        {ZC(c_sin), "Zero epsilon for csin"},
        {[](void *) { Q t(itoq(2)); C r(c_polar(t, t, &_qzero_)); }, "Zero epsilon for cpolar"},
        {[](void *) { C r(c_power(&_cten_, &_conei_, &_qzero_)); }, "Zero epsilon for cpower"},
        {ZC(c_log), "logarithm of 0"},
    };
    for (const Refusal &c : cases)
        EXPECT_EQ(fatal(c.fn), c.message);
}

// Each case passes a valid bound, so the refusal comes from the argument alone.
TEST(TransRefusals, BadArguments) {
    const Refusal cases[] = {
        {[](void *) { Q e(eps20()); Q r(qcot(&_qzero_, e)); }, "Zero argument for cotangent"},
        {[](void *) { Q e(eps20()); Q r(qcsc(&_qzero_, e)); }, "Zero argument for cosecant"},
        {[](void *) { Q e(eps20()); Q r(qcoth(&_qzero_, e)); }, "Zero argument for coth"},
        {[](void *) { Q e(eps20()); Q r(qcsch(&_qzero_, e)); }, "Zero argument for csch"},
        {[](void *) { Q e(eps20()); Q r(qln(&_qzero_, e)); }, "logarithm of 0"},
        {[](void *) { Q e(eps20()); Q r(qlog(&_qzero_, e)); }, "logarithm of 0"},
        {[](void *) { Q e(eps20()); C r(c_ln(&_czero_, e)); }, "logarithm of zero"},
        {[](void *) { Q e(eps20()); C r(c_log(&_czero_, e)); }, "logarithm of zero"},
        {[](void *) { Q e(eps20()); Q r(qpower(&_qzero_, &_qnegone_, e)); }, "Negative power of zero"},
        {[](void *) { Q e(eps20()), x(toq("-8")), y(toq("1/3")); Q r(qpower(x, y, e)); },
         "Negative base for qpower"},
        {[](void *) { Q e(eps20()), x(toq("-16")); Q r(qroot(x, &_qfour_, e)); },
         "Taking even root of negative number"},
        {[](void *) { Q e(eps20()); Q r(qroot(&_qtwo_, &_qzero_, e)); }, "Taking bad root of number"},
        {[](void *) { Q e(eps20()); Q r(qroot(&_qtwo_, &_qonehalf_, e)); }, "Taking bad root of number"},
        {[](void *) { Q e(eps20()), x(toq("-4")); Q r(qroot(x, &_qtwo_, e)); },
         "Square root of negative number"},
        {[](void *) { Q e(eps20()); Q r(qasec(&_qzero_, e)); }, "Division by zero"},
        {[](void *) { Q e(eps20()); Q r(qacsch(&_qzero_, e)); }, "Division by zero"},
        {[](void *) { Q e(eps20()); C r(c_power(&_czero_, &_cnegone_, e)); },
         "Non-positive real exponent of zero"},
        {[](void *) { Q e(eps20()); C r(c_asech(&_czero_, e)); }, "Inverting zero"},
    };
    for (const Refusal &c : cases)
        EXPECT_EQ(fatal(c.fn), c.message);
}

// ---- special points

TEST(TransSpecial, ExactShortcutsAndMissingResults) {
    // e20 is 2^-20.
    Q e(eps20()), four(toq("4")), e20(toq("1/1048576"));
    Q r(qcos(&_qzero_, e));
    // Pointer equality checks that the shortcut hands back the shared constant itself, not an
    // equal copy.
    EXPECT_EQ(r.q, &_qone_);
    r = qsin(&_qzero_, e);
    EXPECT_EQ(r.q, &_qzero_);
    Q x(toq("7/3"));
    // With the large bound 4, zero lies within the bound of sin(7/3).
    r = qsin(x, four);
    EXPECT_TRUE(qiszero(r));
    r = qtan(&_qzero_, e);
    EXPECT_EQ(r.q, &_qzero_);
    r = qasin(&_qtwo_, e);
    // Arguments outside the real domain give a null result, not an error.
    EXPECT_EQ(r.q, nullptr);
    Q m2(toq("-2")), m32(toq("3/2")), h(toq("1/2"));
    r = qasin(m2, e);
    EXPECT_EQ(r.q, nullptr);
    r = qacos(m32, e);
    EXPECT_EQ(r.q, nullptr);
    r = qacosh(h, e);
    EXPECT_EQ(r.q, nullptr);
    r = qatanh(&_qone_, e);
    EXPECT_EQ(r.q, nullptr);
    r = qasec(h, e);
    EXPECT_EQ(r.q, nullptr);
    r = qexp(&_qzero_, e);
    EXPECT_EQ(r.q, &_qone_);
    Q big(toq("10000000000")), nbig(toq("-10000000000"));
    // exp(10^10) has no representable result and gives null. exp(-10^10) comes out as exactly
    // zero.
    r = qexp(big, e);
    EXPECT_EQ(r.q, nullptr);
    r = qexp(nbig, e);
    EXPECT_TRUE(qiszero(r));
    r = qcosh(big, e);
    EXPECT_EQ(r.q, nullptr);
    r = qln(&_qone_, e);
    EXPECT_TRUE(qiszero(r));
    r = qln(&_qnegone_, e);
    EXPECT_TRUE(qiszero(r));
    // ln(-2) compares equal to ln 2, as ln(-1) gave zero above.
    Q l2(qln(&_qtwo_, e)), lm2(qln(m2, e));
    EXPECT_EQ(qcmp(l2, lm2), 0);
    Q thousand(toq("1000"));
    r = qlog(thousand, e);
    EXPECT_TRUE(qeq(r, "3"));
    r = qlog(&_qone_, e);
    EXPECT_TRUE(qiszero(r));
    r = qpower(&_qzero_, &_qzero_, e);
    EXPECT_EQ(r.q, &_qone_);
    r = qpower(&_qtwo_, big, e);
    EXPECT_EQ(r.q, nullptr);
    Q hundred(toq("100")), mhundred(toq("-100")), k1000(toq("1000"));
    // tanh(±100) lies within 2^-20 of ±1, and the shared constants are returned.
    r = qtanh(hundred, e20);
    EXPECT_EQ(r.q, &_qone_);
    r = qtanh(mhundred, e20);
    EXPECT_EQ(r.q, &_qnegone_);
    r = qsech(k1000, e);
    EXPECT_TRUE(qiszero(r));
    C ci(c_atan(&_conei_, e));
    EXPECT_EQ(ci.c, nullptr);
    C mi(mk("0", "-1"));
    C cmi(c_acot(mi, e));
    EXPECT_EQ(cmi.c, nullptr);
    C c1(c_atanh(&_cone_, e)), cm1(c_acoth(&_cnegone_, e));
    EXPECT_EQ(c1.c, nullptr);
    EXPECT_EQ(cm1.c, nullptr);
    C huge(mk("10000000000", "1"));
    C ce(c_exp(huge, e));
    EXPECT_EQ(ce.c, nullptr);
    C z(mk("1000", "10"));
    // The ilog of 1000 + 10i with _ten_ is 3.
    Q il(c_ilog(z, _ten_));
    EXPECT_TRUE(qeq(il, "3"));
    C lz(c_ln(&_cone_, e));
    // ln 1 returns the shared complex zero itself.
    EXPECT_EQ(lz.c, &_czero_);
}

TEST(TransSpecial, ValuesWithinTheBound) {
    // e30 is 2^-30.
    Q e(eps20()), e30(toq("1/1073741824"));
    Q r(qpi(e));
    EXPECT_TRUE(near(r, PI, e));
    r = qasin(&_qone_, e);
    EXPECT_TRUE(near(r, HALFPI, e));
    Q mh(toq("-1/2"));
    r = qasin(mh, e);
    EXPECT_TRUE(near(r, "-0.5235987755982988730771072305465838140328615", e));
    Q p(qpi(e));
    r = qacos(&_qnegone_, e);
    // acos(-1) must equal qpi at the same bound exactly, not just within it.
    EXPECT_EQ(qcmp(r, p), 0);
    r = qacot(&_qnegone_, e);
    EXPECT_TRUE(near(r, "2.3561944901923449288469825374596271631478771", e));
    r = qacot(&_qzero_, e);
    EXPECT_TRUE(near(r, HALFPI, e));
    r = qatan2(&_qzero_, &_qnegone_, e);
    EXPECT_TRUE(near(r, PI, e));
    r = qatan2(&_qone_, &_qzero_, e);
    EXPECT_TRUE(near(r, HALFPI, e));
    r = qatan2(&_qnegone_, &_qnegone_, e);
    EXPECT_TRUE(near(r, "-2.3561944901923449288469825374596271631478771", e));
    // atan2(0, 0) is defined here as zero.
    r = qatan2(&_qzero_, &_qzero_, e);
    EXPECT_TRUE(qiszero(r));
    r = qexp(&_qone_, e30);
    EXPECT_TRUE(near(r, "2.71828182845904523536028747135266249775724709", e30));
    r = qpower(&_qfour_, &_qonehalf_, e);
    EXPECT_TRUE(near(r, "2", e));
    Q m8(toq("-8"));
    r = qroot(m8, &_qthree_, e);
    EXPECT_TRUE(near(r, "-2", e));
    r = qatanh(mh, e);
    EXPECT_TRUE(near(r, "-0.549306144334054845697622618461262852323745279", e));
    Q l2(qln(&_qtwo_, e)), l10(qln(&_qten_, e));
    r = qlog(&_qtwo_, e);
    EXPECT_TRUE(near(r, "0.301029995663981195213738894724493026768189881", e));
    // e^(i pi) with pi to the bound
    C ipi(qqtoc(&_qzero_, p));
    C ex(c_exp(ipi, e));
    EXPECT_TRUE(near(ex->real, "-1", e) && near(ex->imag, "0", e));
    C ln(c_ln(&_cnegone_, e));
    EXPECT_TRUE(qiszero(ln->real) && near(ln->imag, PI, e));
    C m10(mk("-10", "0"));
    C lg(c_log(m10, e));
    // log10(-10) = 1 + i pi / ln 10, and pi / ln 10 ≈ 1.3644.
    EXPECT_TRUE(near(lg->real, "1", e) && near(lg->imag, "1.36437635384184134748578362543135577021012748", e));
    C gz(c_gd(&_czero_, e));
    EXPECT_TRUE(qiszero(gz->real) && qiszero(gz->imag));
}

// ---- caches

TEST(TransCaches, PiOncePerBoundRecord) {
    // The pi cache is matched by the bound's record. Reusing e returns the same cached NUMBER,
    // while the equal value in same recomputes and records same.q.
    Q e(toq("1/1000000")), same(toq("1/1000000"));
    Q a(qpi(e));
    NUMBER *first = pi_cache;
    Q b(qpi(e));
    EXPECT_EQ(pi_cache, first);       // the same record: no new computation
    EXPECT_EQ(a.q, b.q);
    EXPECT_EQ(pi_cache_epsilon, e.q);
    Q c(qpi(same));
    EXPECT_EQ(pi_cache_epsilon, same.q);  // an equal value in another record recomputes
    EXPECT_EQ(qcmp(a, c), 0);
}

TEST(TransCaches, LnTenOncePerBoundValue) {
    Q e1(toq("1/1000000000000")), e2(toq("1/1000000000000")), e3(toq("1/1000"));
    Q x(toq("2")), y(toq("7/3"));
    // holding the cached record keeps its address from being handed out again
    Q a(qlog(x, e1));
    ASSERT_NE(ln_10, nullptr);
    // qretain keeps the record alive so its address cannot be reused, which makes the pointer
    // comparisons below meaningful.
    Q first(qretain(ln_10));
    Q b(qlog(y, e2));
    // e2 is a different record with the same value, and ln_10 is kept, so this cache is matched by
    // value.
    EXPECT_EQ(ln_10, first.q);
    Q c(qlog(x, e3));
    // A coarser bound replaces the cached ln 10.
    EXPECT_NE(ln_10, first.q);
    C z(mk("2", "3"));
    C d(c_log(z, e1));
    ASSERT_NE(cln_10, nullptr);
    C cfirst(cretain(cln_10));
    C f(c_log(z, e2));
    EXPECT_EQ(cln_10, cfirst.c);
    EXPECT_EQ(c_cmp(d, f), 0);
}

// ---- faults mended

TEST(TransFaults, InverseFunctionsBeyondTheirRealDomain) {
    // the square root used to cancel the argument: a logarithm of zero, or lost digits
    Q e(eps20());
    // ±10^30 on the real axis. The imaginary part expected from acos is ln(2 * 10^30) ≈ 0.693 +
    // 69.078.
    C big(mk("1000000000000000000000000000000", "0")), nbig(mk("-1000000000000000000000000000000", "0"));
    C a(c_acos(big, e));
    EXPECT_TRUE(near(a->real, "0", e) && near(a->imag, "69.7706999703813158299569757619891027961085448", e));
    C s(c_asin(nbig, e));
    EXPECT_TRUE(near(s->real, "-1.5707963267948966192313216916397514420985847", e));
    EXPECT_TRUE(near(s->imag, "69.7706999703813158299569757619891027961085448", e));
    C h(c_acosh(nbig, e));
    EXPECT_TRUE(near(h->real, "-69.7706999703813158299569757619891027961085448", e));
    EXPECT_TRUE(near(h->imag, PI, e));
    // acosh(-10^15) has real part -ln(2 * 10^15) ≈ -35.23 and imaginary part pi.
    C m15(mk("-1000000000000000", "0"));
    C h15(c_acosh(m15, e));
    EXPECT_TRUE(near(h15->real, "-35.2319235754706305696871039417233896820920225", e));
    EXPECT_TRUE(near(h15->imag, PI, e));
    // the lower imaginary axis of asinh, and asin beyond 1 from the other side
    C ni(mk("0", "-1000000000000000000000000000000"));
    C ash(c_asinh(ni, e));
    EXPECT_TRUE(near(ash->real, "-69.7706999703813158299569757619891027961085448", e));
    EXPECT_TRUE(near(ash->imag, "-1.5707963267948966192313216916397514420985847", e));
    C s2(c_asin(big, e));
    EXPECT_TRUE(near(s2->real, HALFPI, e));
    EXPECT_TRUE(near(s2->imag, "-69.7706999703813158299569757619891027961085448", e));
    // next to the cut beyond -1 the side follows the sign of the imaginary part
    Q e5(toq("1/100000"));
    // Just beyond -1 with a tiny negative imaginary part, acos must take the side whose real part
    // is pi.
    C below(mk("-1000000000000000000001/1000000000000000000000", "-1/10000000000000000000000000000000000000"));
    C ab(c_acos(below, e5));
    EXPECT_TRUE(near(ab->real, PI, e5));
}

TEST(TransFaults, DecimalLogarithmOfLargeArguments) {
    // 3^5000: ln 10 was not known well enough for a quotient near 2385
    Q e(eps20()), n(toq("5000"));
    // 3^5000 is exact, and log10 of it is 5000 * 0.47712… ≈ 2385.6.
    Q p(qpowi(&_qthree_, n));
    Q r(qlog(p, e));
    EXPECT_TRUE(near(r, "2385.60627359831218647513951627557654600064432", e));
    // The result must be a whole multiple of e: dividing by e leaves denominator 1.
    MQ k;
    mpq_div(k, tompq(r), tompq(e));
    EXPECT_EQ(mpz_cmp_ui(mpq_denref(k.v), 1), 0);
    // Scaling by 1 + i adds log10 √2 ≈ 0.1505 to the real part.
    C z(qqtoc(p, p));
    C c(c_log(z, e));
    EXPECT_TRUE(near(c->real, "2385.75678859614417707274638572293879251402842", e));
}

TEST(TransFaults, ComplexPowerSizeEstimate) {
    // (0.6i)^10.5 is about 0.0047: it used to be estimated below 2^-10 and made 0
    Q e(toq("1/1024"));
    // The result is (0.6i)^10.5 with a bound of 2^-10. Each part is about -0.0033, and the real
    // part must not come out zero.
    C z(mk("0", "3/5")), w(mk("21/2", "0"));
    C r(c_power(z, w, e));
    ASSERT_NE(r.c, nullptr);
    EXPECT_TRUE(near(r->real, "-0.00331186885612774951255251033135150747727622364", e));
    EXPECT_TRUE(near(r->imag, "-0.00331186885612774951255251033135150747727622364", e));
    EXPECT_FALSE(qiszero(r->real));
}

TEST(TransFaults, HyperbolicCotangentSaturates) {
    // coth(±10^10) saturates to the shared ±1 constants.
    Q e(eps20()), x(toq("10000000000")), nx(toq("-10000000000"));
    Q r(qcoth(x, e));
    EXPECT_EQ(r.q, &_qone_);
    r = qcoth(nx, e);
    EXPECT_EQ(r.q, &_qnegone_);
    Q y(toq("24"));  // coth 24 - 1 is about 3e-21: still below the bound
    r = qcoth(y, e);
    EXPECT_TRUE(near(r, "1", e));
}

TEST(TransFaults, NegativeBoundsActThroughTheirMagnitude) {
    // With the bound -10^-10, each result must lie within 10^-10, because near also compares
    // against |e|.
    Q e(toq("-1/10000000000")), h(toq("1/2")), m(toq("-3/5"));
    Q r(qasin(h, e));
    EXPECT_TRUE(near(r, "0.5235987755982988730771072305465838140328615", e));
    r = qacos(m, e);
    EXPECT_TRUE(near(r, "2.21429743558818100603413092035707408014009529", e));
    r = qatan2(&_qone_, &_qnegone_, e);
    EXPECT_TRUE(near(r, "2.3561944901923449288469825374596271631478771", e));
    r = qroot(&_qtwo_, &_qtwo_, e);
    EXPECT_TRUE(near(r, "1.4142135623730950488016887242096980785696719", e));
    r = qacosh(&_qtwo_, e);
    EXPECT_TRUE(near(r, "1.3169578969248167086250463473079684440269819", e));
    C z(mk("2", "0"));
    C a(c_acos(z, e));
    EXPECT_TRUE(near(a->real, "0", e) && near(a->imag, "1.3169578969248167086250463473079684440269819", e));
    C i2(mk("0", "2"));
    // The square root of 2i is 1 + i.
    C s(c_root(i2, &_qtwo_, e));
    EXPECT_TRUE(near(s->real, "1", e) && near(s->imag, "1", e));
}

} // namespace
