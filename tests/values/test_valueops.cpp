// Value operators: the type table of every operator (result type, passed-on or
// raised error), numbers against GMP's mpq, the edges of each operator, pointer
// arithmetic, error counting and the mended faults.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "values/vtest.h"
#include "support/confcopy.h"
#include "support/qcheck.h"
#include "support/qgmp.h"
#include "support/errstate.h"

using namespace velk;
using namespace velktest;

namespace {

// ---- the type table

// Operand samples in table order: null, rational, complex, string, octet, error,
// file. The octet is remade before each use, since ++ and -- write it.
OCTET sampleoctet;
// One operand per letter of TYPES. E is the user error 20005, and F is file handle 1. Any other
// letter aborts.
VALUE sample(char t) {
    switch (t) {
    case 'N': return vnull();
    case 'Q': return vnum("6");
    case 'C': return vcom("2", "1");
    case 'S': return vstr("ab");
    // The octet is reset to 5 on each call because inc and dec write through the operand.
    case 'O': sampleoctet = 5; return voct(&sampleoctet);
    case 'E': return verr(20005);
    case 'F': { VALUE v = vnull(); v.type = V_FILE; v.v_file = 1; return v; }   // open
    }
    abort();
}
// Row and column order for the grids in binaries and unaries.
const char TYPES[] = "NQCSOEF";

// An outcome: N Q C S O F for a result of that type, e for the operand's user
// error 20005 passed on (not counted), or a raised error's number less 10000
// (counted once).
std::string outcome(VALUE *r, int32_t counted) {
    // Turns a result into the word used in the grids. A negative type other than -20005 becomes
    // its number less 10000; for example, error 10003 becomes "3".
    std::string s;
    switch (r->type) {
    case V_NULL: s = "N"; break;
    case V_RATIONAL: s = "Q"; break;
    case V_COMPLEX: s = "C"; break;
    case V_STRING: s = "S"; break;
    case V_OCTET: s = "O"; break;
    case V_FILE: s = "F"; break;
    default:
        if (r->type == -20005)
            s = "e";
        else if (r->type < 0)
            s = std::to_string(-r->type - 10000);
        else
            s = "type" + std::to_string(r->type);
    }
    // A raised error must raise errcount by exactly 1, and any other outcome must leave it
    // unchanged. A mismatch adds " (counted)" or " (not counted)", so the grid comparison fails
    // and names the cause.
    bool raised = r->type < 0 && r->type != -20005;
    if (counted != (raised ? 1 : 0))
        s += raised ? " (not counted)" : " (counted)";
    return s;
}

struct Binary {
    const char *name;
    void (*op)(VALUE *, VALUE *, VALUE *);
    // Seven space-separated words per row. Row i is the left operand TYPES[i], and word j is the
    // outcome with right operand TYPES[j].
    const char *grid[7];   // rows x, columns y, in TYPES order
};
// Reading the add grid: a null left operand yields the right operand's type, an octet plus a
// rational gives a rational, a string plus a number raises 10003, and the user error passes on
// from either side. For sub, mul and div, null on either side gives null.
const Binary binaries[] = {
    {"add", addvalue, {"N Q C S Q e F", "Q Q C 3 3 e 3", "C C C 3 3 e 3", "S 3 3 S 3 e 3",
                       "Q 3 3 3 3 e 3", "e e e e e e e", "F 3 3 3 3 e 3"}},
    {"sub", subvalue, {"N N N N N N N", "N Q C 4 4 e 4", "N C Q 4 4 e 4", "N 4 4 S 4 e 4",
                       "N 4 4 4 4 e 4", "e e e e e e e", "N 4 4 4 4 e 4"}},
    {"mul", mulvalue, {"N N N N N N N", "N Q C S 5 e 5", "N C C 5 5 e 5", "N S 5 5 5 e 5",
                       "N 5 5 5 5 e 5", "e e e e e e e", "N 5 5 5 5 e 5"}},
    {"div", divvalue, {"N N N N N N N", "N Q C 6 6 e 6", "N C Q 6 6 e 6", "N S 6 6 6 e 6",
                       "N 6 6 6 6 e 6", "e e e e e e e", "N 6 6 6 6 e 6"}},
    {"and", andvalue, {"N Q C S Q e F", "Q Q 301 301 301 e 301", "C 301 301 301 301 e 301",
                       "S 301 301 S S e 301", "Q 301 301 S S e 301", "e e e e e e e",
                       "F 301 301 301 301 e 301"}},
    {"or", orvalue, {"N Q C S Q e F", "Q Q 300 300 300 e 300", "C 300 300 300 300 e 300",
                     "S 300 300 S S e 300", "Q 300 300 S S e 300", "e e e e e e e",
                     "F 300 300 300 300 e 300"}},
    {"xor", xorvalue, {"304 304 304 304 304 304 304", "304 Q 304 304 304 304 304",
                       "304 304 304 304 304 304 304", "304 304 304 S S 304 304",
                       "304 304 304 S S 304 304", "304 304 304 304 304 304 304",
                       "304 304 304 304 304 304 304"}},
    {"setminus", setminusvalue, {"332 332 332 332 332 332 332", "332 Q 332 332 332 332 332",
                                 "332 332 332 332 332 332 332", "332 332 332 S S 332 332",
                                 "332 332 332 S S 332 332", "332 332 332 332 332 332 332",
                                 "332 332 332 332 332 332 332"}},
    {"hashop", hashopvalue, {"317 317 317 317 317 317 317", "317 Q 317 317 317 317 317",
                             "317 317 317 317 317 317 317", "317 317 317 317 317 317 317",
                             "317 317 317 317 317 317 317", "317 317 317 317 317 317 317",
                             "317 317 317 317 317 317 317"}},
};

// Splits on single spaces, pushing the last word when the NUL is reached; "N Q" gives {"N", "Q"}.
// Two spaces in a row would give an empty word, which the size check in BinaryTypeTable would
// catch.
std::vector<std::string> words(const char *s) {
    std::vector<std::string> w;
    std::string cur;
    for (const char *p = s;; p++) {
        if (*p == ' ' || *p == '\0') {
            w.push_back(cur);
            cur.clear();
            if (*p == '\0')
                return w;
        } else {
            cur += *p;
        }
    }
}

// errmax is set to -1 so that raised errors come back as error values across the whole grid. In
// RaisedErrorsCountAgainstErrmax, by contrast, errmax 2 makes the third error fatal.
TEST(ValueOps, BinaryTypeTable) {
    ConfCopy cc;
    ErrState saved;
    errmax = -1;
    for (const Binary &b : binaries) {
        for (int i = 0; i < 7; i++) {
            std::vector<std::string> want = words(b.grid[i]);
            ASSERT_EQ(want.size(), 7u) << b.name;
            for (int j = 0; j < 7; j++) {
                VALUE x = sample(TYPES[i]), y = sample(TYPES[j]), r;
                // A result type of 99 before each call means a result that was never written shows
                // up as "type99".
                r.type = 99;
                // errcount is read before each call, so only that one operation's count is
                // checked.
                int32_t before = errcount;
                b.op(&x, &y, &r);
                EXPECT_EQ(outcome(&r, errcount - before), want[j])
                    << b.name << " " << TYPES[i] << " " << TYPES[j];
                // Result and both operands are freed for every cell, so each sample starts fresh.
                freevalue(&r);
                freevalue(&x);
                freevalue(&y);
            }
        }
    }
}

struct Unary {
    const char *name;
    void (*op)(VALUE *, VALUE *);
    const char *row;   // by operand type, in TYPES order
};
// Unlike inc, dec of null raises 11, and frac of null raises 13. comp and content accept a
// rational, a string or an octet and raise errors 305 and 316 on every other operand.
const Unary unaries[] = {
    {"neg", negvalue, "N Q C S Q e 7"},
    {"square", squarevalue, "N Q C 8 8 e 8"},
    {"invert", invertvalue, "N Q C 9 Q e 9"},
    {"int", intvalue, "N Q C 12 12 e 12"},
    {"frac", fracvalue, "13 Q Q 13 13 e 13"},
    {"conj", conjvalue, "N Q C 14 14 e 14"},
    {"norm", normvalue, "N Q Q 30 30 e 30"},
    {"inc", incvalue, "N Q C 10 O e 10"},
    {"dec", decvalue, "11 Q C 11 O e 11"},
    {"comp", compvalue, "305 Q 305 S S 305 305"},
    {"content", contentvalue, "316 Q 316 Q Q 316 316"},
    {"backslash", backslashvalue, "331 331 331 331 331 331 331"},
};

TEST(ValueOps, UnaryTypeTable) {
    ErrState saved;
    errmax = -1;
    for (const Unary &u : unaries) {
        std::vector<std::string> want = words(u.row);
        for (int i = 0; i < 7; i++) {
            VALUE x = sample(TYPES[i]), r;
            r.type = 99;
            int32_t before = errcount;
            u.op(&x, &r);
            EXPECT_EQ(outcome(&r, errcount - before), want[i]) << u.name << " " << TYPES[i];
            freevalue(&r);
            freevalue(&x);
        }
    }
}

// ---- numbers against mpq

TEST(ValueOps, RationalAndComplexArithmeticAgainstMpq) {
    ErrState saved;
    errmax = -1;   // division by zero makes error values, counted whatever ran before
    // Seeded so every run draws the same operands. sizes holds the size argument passed to
    // gen.rational.
    QOperands gen(151);
    static const long sizes[] = {1, 2, 3, 8, 40};
    for (int n = 0; n < 400; n++) {
        MQ a, b, c, d;
        gen.rational(a, sizes[gen.gen.below(5)]);
        gen.rational(b, sizes[gen.gen.below(5)]);
        gen.rational(c, sizes[gen.gen.below(5)]);
        gen.rational(d, sizes[gen.gen.below(5)]);
        VALUE x = vnull(), y = vnull(), r;
        // The values are built by hand, so each VALUE holds the rational converted from its mpq.
        x.type = y.type = V_RATIONAL;
        x.v_num = toq(a);
        y.v_num = toq(b);
        MQ want;
        addvalue(&x, &y, &r);
        mpq_add(want, a, b);
        ASSERT_TRUE(r.type == V_RATIONAL && qeq(r.v_num, want));
        freevalue(&r);
        subvalue(&x, &y, &r);
        mpq_sub(want, a, b);
        ASSERT_TRUE(r.type == V_RATIONAL && qeq(r.v_num, want));
        freevalue(&r);
        mulvalue(&x, &y, &r);
        mpq_mul(want, a, b);
        ASSERT_TRUE(r.type == V_RATIONAL && qeq(r.v_num, want));
        freevalue(&r);
        divvalue(&x, &y, &r);
        // A zero divisor yields error values, not numbers: 0/0 gives E_ZERODIVZERO, and any other
        // numerator gives E_DIVBYZERO.
        if (mpq_sgn(b) == 0) {
            ASSERT_EQ(r.type, mpq_sgn(a) ? -E_DIVBYZERO : -E_ZERODIVZERO);
        } else {
            mpq_div(want, a, b);
            ASSERT_TRUE(r.type == V_RATIONAL && qeq(r.v_num, want));
        }
        freevalue(&r);
        // comparevalue reports only equal (0) or not (1). relvalue gives the order as a rational
        // -1, 0 or 1.
        EXPECT_EQ(comparevalue(&x, &y), mpq_equal(a, b) ? 0 : 1);
        VALUE rv;
        relvalue(&x, &y, &rv);
        int rel = mpq_cmp(a, b);
        ASSERT_TRUE(rv.type == V_RATIONAL && qcmpi(rv.v_num, (rel > 0) - (rel < 0)) == 0);
        freevalue(&rv);

        // (a + bi)(c + di) and its kin, part by part; a zero imaginary part of a
        // result must come back as a rational.
        if (mpq_sgn(b) == 0 || mpq_sgn(d) == 0)
            continue;
        // Reached only when b and d are nonzero, so both complex operands have nonzero imaginary
        // parts. z reuses a and b, the same numbers held by x and y.
        VALUE z = vnull(), w = vnull();
        z.type = w.type = V_COMPLEX;
        z.v_com = qqtoc(Q(toq(a)), Q(toq(b)));
        w.v_com = qqtoc(Q(toq(c)), Q(toq(d)));
        MQ re, im, t;
        // (a+bi)(c+di) = (ac - bd) + (ad + bc)i. When ad + bc is 0, the product must come back as
        // a rational.
        mulvalue(&z, &w, &r);
        mpq_mul(re, a, c);
        mpq_mul(t, b, d);
        mpq_sub(re, re, t);
        mpq_mul(im, a, d);
        mpq_mul(t, b, c);
        mpq_add(im, im, t);
        if (mpq_sgn(im) == 0) {
            ASSERT_TRUE(r.type == V_RATIONAL && qeq(r.v_num, re));
        } else {
            ASSERT_EQ(r.type, V_COMPLEX);
            ASSERT_TRUE(qeq(r.v_com->real, re) && qeq(r.v_com->imag, im));
        }
        freevalue(&r);
        // z + x is (a + a) + bi. b is nonzero, so the result stays complex.
        addvalue(&z, &x, &r);   // complex plus rational
        mpq_add(re, a, a);
        ASSERT_EQ(r.type, V_COMPLEX);
        ASSERT_TRUE(qeq(r.v_com->real, re) && qeq(r.v_com->imag, b));
        freevalue(&r);
        subvalue(&x, &z, &r);   // rational minus complex: a - (a + bi) = -bi
        mpq_neg(im, b);
        ASSERT_EQ(r.type, V_COMPLEX);
        ASSERT_TRUE(qiszero(r.v_com->real) && qeq(r.v_com->imag, im));
        freevalue(&r);
        // The norm of a + bi is a^2 + b^2, always a rational.
        normvalue(&z, &r);
        mpq_mul(re, a, a);
        mpq_mul(t, b, b);
        mpq_add(re, re, t);
        ASSERT_TRUE(r.type == V_RATIONAL && qeq(r.v_num, re));
        freevalue(&r);
        for (VALUE *v : {&x, &y, &z, &w})
            freevalue(v);
    }
}

// Operands come from generator seed 152, and every seventh left operand is replaced by an edge
// value from gen.edge.
TEST(ValueOps, IntegerBitsAgainstMpz) {
    Operands gen(152);
    for (int n = 0; n < 300; n++) {
        M a, b;
        gen.operand(a, 1 + gen.below(5));
        gen.operand(b, 1 + gen.below(5));
        if (n % 7 == 0)
            gen.edge(a);
        VALUE x = vnull(), y = vnull(), r;
        x.type = y.type = V_RATIONAL;
        x.v_num = qfromz(toz(a));
        y.v_num = qfromz(toz(b));
        M want;
        struct {
            void (*op)(VALUE *, VALUE *, VALUE *);
            void (*mpz)(mpz_ptr, mpz_srcptr, mpz_srcptr);
        } ops[] = {
            {andvalue, mpz_and}, {orvalue, mpz_ior}, {xorvalue, mpz_xor},
            {setminusvalue, [](mpz_ptr r, mpz_srcptr p, mpz_srcptr q) {
                 // Model of setminus: p AND NOT q.
                 M c;
                 mpz_com(c.v, q);
                 mpz_and(r, p, c.v);
             }},
            {hashopvalue, [](mpz_ptr r, mpz_srcptr p, mpz_srcptr q) {
                 // Model of hashop: |p - q|. The same rule gives 7 for 3 and 10 in OctetOperators.
                 mpz_sub(r, p, q);
                 mpz_abs(r, r);
             }},
        };
        for (auto &o : ops) {
            o.op(&x, &y, &r);
            o.mpz(want.v, a.v, b.v);
            ASSERT_EQ(r.type, V_RATIONAL);
            // Every result of these integer operations is an integer, so only the numerator is
            // compared.
            ASSERT_EQ(mpz_cmp(tompz(r.v_num->num).v, want.v), 0)
                << qstr(x.v_num) << " " << qstr(y.v_num);
            freevalue(&r);
        }
        // comp matches mpz_com, -a - 1.
        compvalue(&x, &r);
        mpz_com(want.v, a.v);
        ASSERT_EQ(mpz_cmp(tompz(r.v_num->num).v, want.v), 0) << qstr(x.v_num);
        freevalue(&r);
        // content counts the set bits of |a|, so a negative number counts like its magnitude.
        contentvalue(&x, &r);
        M absa;
        mpz_abs(absa.v, a.v);
        ASSERT_TRUE(qcmpi(r.v_num, (long)mpz_popcount(absa.v)) == 0);
        freevalue(&r);
        freevalue(&x);
        freevalue(&y);
    }
}

// ---- edges of single operators

// The value as text for the tables below: a number, i for complex parts, a
// string in double quotes, "null", or "error n".
std::string text(VALUE *v) {
    // Complex parts are joined with "+" even when the imaginary part is negative, as in "1+-1i".
    switch (v->type) {
    case V_NULL: return "null";
    case V_RATIONAL: return qstr(v->v_num);
    case V_COMPLEX: return qstr(v->v_com->real) + "+" + qstr(v->v_com->imag) + "i";
    case V_STRING: return "\"" + std::string(v->v_str->text, (size_t)v->v_str->len) + "\"";
    default:
        if (v->type < 0)
            return "error " + std::to_string(-v->type);
        return "type " + std::to_string(v->type);
    }
}

// Operands are taken by value and freed together with the result, so the caller's VALUEs are
// consumed by the call.
std::string run2(void (*op)(VALUE *, VALUE *, VALUE *), VALUE x, VALUE y) {
    VALUE r;
    op(&x, &y, &r);
    std::string s = text(&r);
    freevalue(&r);
    freevalue(&x);
    freevalue(&y);
    return s;
}

std::string run1(void (*op)(VALUE *, VALUE *), VALUE x) {
    VALUE r;
    op(&x, &r);
    std::string s = text(&r);
    freevalue(&r);
    freevalue(&x);
    return s;
}

// 1+2i plus 3-2i drops to the rational 4. Error 10001 as divisor, as the operand of invert, or as
// base with a negative power gives 0, except when the dividend is 0. Error 10002 passes on. 0^0 is
// 1.
TEST(ValueOps, EdgesOfTheArithmetic) {
    ConfCopy cc;
    ErrState saved;
    errmax = -1;
    StandIns s;
    EXPECT_EQ(run2(addvalue, vcom("1", "2"), vcom("3", "-2")), "4");
    EXPECT_EQ(run2(divvalue, vnum("1"), vnum("0")), "error 10001");
    EXPECT_EQ(run2(divvalue, vnum("0"), vnum("0")), "error 10002");
    EXPECT_EQ(run2(divvalue, vnum("5"), verr(10001)), "0");
    EXPECT_EQ(run2(divvalue, vnum("0"), verr(10001)), "error 10001");
    EXPECT_EQ(run2(divvalue, vnum("5"), verr(10002)), "error 10002");
    EXPECT_EQ(run1(invertvalue, verr(10001)), "0");
    EXPECT_EQ(run1(invertvalue, vnum("0")), "error 10001");
    EXPECT_EQ(run2(divvalue, vnum("0"), vcom("1", "1")), "0");
    EXPECT_EQ(run2(divvalue, vnum("2"), vcom("1", "1")), "1+-1i");
    EXPECT_EQ(run2(powvalue, verr(10001), vnum("-2")), "0");
    EXPECT_EQ(run2(powvalue, verr(10001), vnum("2")), "error 10001");
    EXPECT_EQ(run2(powvalue, verr(10001), vcom("1", "1")), "error 10001");
    EXPECT_EQ(run2(powvalue, verr(10001), vstr("x")), "error 10036");
    EXPECT_EQ(run2(powvalue, verr(10002), vnum("-2")), "error 10002");
    EXPECT_EQ(run2(powvalue, vnum("0"), vnum("0")), "1");
    EXPECT_EQ(run2(powvalue, vnum("0"), vnum("3")), "0");
    EXPECT_EQ(run2(powvalue, vnum("0"), vnum("-1")), "error 10001");
    EXPECT_EQ(run2(powvalue, vnum("-2/3"), vnum("-3")), "-27/8");
    EXPECT_EQ(run2(powvalue, vnum("4"), vnum("1/2")), "2");
    EXPECT_EQ(run2(powvalue, vcom("0", "1"), vnum("2")), "-1");
    EXPECT_EQ(run2(powvalue, vnum("5"), vnull()), "null");
    EXPECT_EQ(run2(powvalue, vstr("x"), vnum("2")), "error 10035");
    EXPECT_EQ(run2(powvalue, vstr("x"), vcom("2", "1")), "error 10035");
    EXPECT_EQ(run2(powvalue, vnum("2"), vstr("x")), "error 10036");
    EXPECT_EQ(run2(addvalue, vnull(), vnum("5")), "5");
    EXPECT_EQ(run2(subvalue, vnum("5"), vnull()), "null");
    EXPECT_EQ(run2(mulvalue, vnum("5"), vnull()), "null");
    // With a string, a number gives a repeat count or a reversal: "ab" * 5/2 repeats to 5 octets,
    // "ababa", and -1 reverses "abc". Dividing by 2 keeps the first half, rounded down: "abc" / 2
    // gives "a". Subtracting appends the reversed second string.
    EXPECT_EQ(run2(mulvalue, vstr("ab"), vnum("5/2")), "\"ababa\"");
    EXPECT_EQ(run2(mulvalue, vnum("-1"), vstr("abc")), "\"cba\"");
    EXPECT_EQ(run2(divvalue, vstr("abcd"), vnum("2")), "\"ab\"");
    EXPECT_EQ(run2(divvalue, vstr("abc"), vnum("2")), "\"a\"");
    EXPECT_EQ(run2(subvalue, vstr("abc"), vstr("de")), "\"abced\"");
    EXPECT_EQ(run1(negvalue, vstr("abc")), "\"cba\"");
    EXPECT_EQ(run1(incvalue, vnull()), "null");
    EXPECT_EQ(run1(decvalue, vnull()), "error 10011");
    EXPECT_EQ(run1(fracvalue, vnull()), "error 10013");
    EXPECT_EQ(run1(intvalue, vnull()), "null");
    // int and frac split toward zero: -7/2 gives -3 and -1/2. For a complex number, int keeps the
    // imaginary part, while frac of 7/2+1i leaves a zero imaginary part and so returns a rational.
    EXPECT_EQ(run1(intvalue, vnum("-7/2")), "-3");
    EXPECT_EQ(run1(fracvalue, vnum("-7/2")), "-1/2");
    EXPECT_EQ(run1(intvalue, vcom("7/2", "1")), "3+1i");
    EXPECT_EQ(run1(fracvalue, vcom("7/2", "1")), "1/2");
    EXPECT_EQ(run1(conjvalue, vcom("1", "-2")), "1+2i");
    EXPECT_EQ(run1(incvalue, vcom("1", "-2")), "2+-2i");
    EXPECT_EQ(run1(decvalue, vnum("1/2")), "-1/2");
    EXPECT_EQ(run2(xorvalue, vnum("12"), vnum("10")), "6");
    // xor with null raises 10304, while and and or with null give the other operand.
    EXPECT_EQ(run2(xorvalue, vnull(), vnum("10")), "error 10304");
    EXPECT_EQ(run2(andvalue, vnull(), vnum("10")), "10");
    EXPECT_EQ(run2(orvalue, vnum("10"), vnull()), "10");
}

TEST(ValueOps, ListsAddTheirElements) {
    ErrState saved;
    errmax = -1;
    StandIns s;
    // A list operand contributes the sum of its elements: 1 + 2 + 3 + 10 = 16. Two lists add up to
    // 6, and an empty list adds nothing.
    EXPECT_EQ(run2(addvalue, vlist({vnum("1"), vnum("2"), vnum("3")}), vnum("10")), "16");
    EXPECT_EQ(run2(addvalue, vnum("10"), vlist({vnum("1"), vnum("2"), vnum("3")})), "16");
    EXPECT_EQ(run2(addvalue, vlist({vnum("1")}), vlist({vnum("2"), vnum("3")})), "6");
    EXPECT_EQ(run2(addvalue, vlist({}), vnum("4")), "4");
    int32_t before = errcount;
    EXPECT_EQ(run2(addvalue, vlist({vstr("a"), vnum("1"), vstr("b")}), vnum("1")), "error 10003");
    EXPECT_EQ(errcount - before, 1);   // the sum stopped at the first error
}

// A newly computed result has subtype 0. null + y returns y with its bits, and inc keeps x's bits.
TEST(ValueOps, ResultSubtypes) {
    VALUE x = vnum("3"), y = vnum("4"), n = vnull(), r;
    x.subtype = V_NOCHANGE;
    y.subtype = V_NOCOPYTO;
    addvalue(&x, &y, &r);
    EXPECT_EQ(r.subtype, 0);
    freevalue(&r);
    addvalue(&n, &y, &r);   // a copy keeps the operand's bits
    EXPECT_EQ(r.subtype, V_NOCOPYTO);
    freevalue(&r);
    incvalue(&x, &r);
    EXPECT_EQ(r.subtype, V_NOCHANGE);
    freevalue(&r);
    VALUE e = verr(10005);
    e.subtype = V_NOCHANGE;
    // Negating a protected error passes the error on with subtype 0, not with the source's bits.
    negvalue(&e, &r);
    EXPECT_EQ(r.type, -10005);
    EXPECT_EQ(r.subtype, 0);
    freevalue(&x);
    freevalue(&y);
}

TEST(ValueOps, QuoModApprRound) {
    ConfCopy cc;
    ErrState saved;
    errmax = -1;
    EXPECT_EQ(run2([](VALUE *a, VALUE *b, VALUE *r) { VALUE n = vnull(); quovalue(a, b, &n, r); },
                   vnum("-7"), vnum("2")), "-3");   // default quo 2: toward zero
    EXPECT_EQ(run2([](VALUE *a, VALUE *b, VALUE *r) { VALUE n = vnull(); modvalue(a, b, &n, r); },
                   vnum("-7"), vnum("2")), "1");    // default mod 0
    struct {
        void (*op)(VALUE *, VALUE *, VALUE *, VALUE *);
        const char *x, *y, *rnd;
        const char *want;
    } cases[] = {
        {quovalue, "-7", "2", "0", "-4"},
        {quovalue, "-7", "2", "1", "-3"},
        {modvalue, "-7", "2", "1", "-1"},
        {quovalue, "7", "0", "0", "0"},
        {modvalue, "7", "0", "0", "7"},
        {quovalue, "7", "1/2", "1/2", "error 10042"},
        {modvalue, "7", "1/2", "1/2", "error 10045"},
        {roundvalue, "2/3", "2", "0", "33/50"},
        {roundvalue, "2/3", "1/2", "0", "error 10019"},
        {roundvalue, "2/3", "2", "1/2", "error 10020"},
        {broundvalue, "2/3", "3", "0", "5/8"},
        {broundvalue, "2/3", "x", "0", "error 10022"},
        {apprvalue, "2/3", "1/10", "0", "3/5"},
        {apprvalue, "2/3", "x", "0", "error 10016"},
        {apprvalue, "2/3", "1/10", "1/3", "error 10017"},
    };
    for (auto &c : cases) {
        // A y of "x" stands for the string operand, used to reach the type errors.
        VALUE x = vnum(c.x), y = c.y[0] == 'x' ? vstr("x") : vnum(c.y), z = vnum(c.rnd), r;
        c.op(&x, &y, &z, &r);
        EXPECT_EQ(text(&r), c.want) << c.x << " " << c.y << " " << c.rnd;
        for (VALUE *v : {&r, &x, &y, &z})
            freevalue(v);
    }
    // A string under appr with zero epsilon is returned as the same string record. With epsilon
    // 1/10 it raises 10015.
    VALUE s = vstr("abc"), zero = vnum("0"), tenth = vnum("1/10"), n = vnull(), bad = vstr("q"),
          r;
    apprvalue(&s, &zero, &n, &r);
    EXPECT_EQ(text(&r), "\"abc\"");
    EXPECT_EQ(r.v_str, s.v_str);
    freevalue(&r);
    apprvalue(&s, &tenth, &n, &r);
    EXPECT_EQ(text(&r), "error 10015");
    roundvalue(&s, &bad, &n, &r);   // the operand checks come first for round
    EXPECT_EQ(text(&r), "error 10019");
    roundvalue(&s, &n, &n, &r);
    EXPECT_EQ(text(&r), "error 10018");
    VALUE c = vcom("7/3", "-1/3");
    roundvalue(&c, &n, &n, &r);
    EXPECT_EQ(text(&r), "2");   // the imaginary part rounds to 0: a rational
    freevalue(&r);
    for (VALUE *v : {&s, &zero, &tenth, &c})
        freevalue(v);
}

// sqrt(-4) is 2i. The principal cube root of -8 has real part 1. A root degree of 1/2 raises
// 10028, and a null epsilon for root raises 10029. A negative or zero epsilon for sqrt raises
// 10026 or 10025.
TEST(ValueOps, RootsAndPowers) {
    ConfCopy cc;
    ErrState saved;
    errmax = -1;
    VALUE n = vnull(), r;
    VALUE m4 = vnum("-4"), eps = vnum("1/1000000"), three = vnum("3"), m8 = vnum("-8");
    sqrtvalue(&m4, &n, &n, &r);
    EXPECT_EQ(text(&r), "0+2i");
    freevalue(&r);
    rootvalue(&m8, &three, &eps, &r);
    ASSERT_EQ(r.type, V_COMPLEX);   // the principal cube root 1 + 1.732i
    EXPECT_TRUE(qeq(r.v_com->real, "1"));
    freevalue(&r);
    VALUE half = vnum("1/2");
    rootvalue(&m8, &half, &eps, &r);
    EXPECT_EQ(text(&r), "error 10028");
    rootvalue(&m8, &three, &n, &r);
    EXPECT_EQ(text(&r), "error 10029");
    sqrtvalue(&m4, &m8, &half, &r);
    EXPECT_EQ(text(&r), "error 10026");
    VALUE zero = vnum("0");
    sqrtvalue(&m4, &zero, &n, &r);
    EXPECT_EQ(text(&r), "error 10025");
    // powervalue rejects a zero epsilon with 10039 but accepts a missing one.
    powervalue(&m8, &half, &zero, &r);
    EXPECT_EQ(text(&r), "error 10039");
    powervalue(&m8, &half, nullptr, &r);   // (-8)^(1/2) = 2.828i
    ASSERT_EQ(r.type, V_COMPLEX);
    freevalue(&r);
    VALUE c = vcom("3", "4");
    // |3+4i| = 5 needs an epsilon; without one it raises 10048, while a rational's absolute value
    // needs none.
    absvalue(&c, &eps, &r);
    EXPECT_EQ(text(&r), "5");
    freevalue(&r);
    absvalue(&c, &n, &r);
    EXPECT_EQ(text(&r), "error 10048");
    absvalue(&m8, &n, &r);
    EXPECT_EQ(text(&r), "8");
    freevalue(&r);
    for (VALUE *v : {&m4, &eps, &three, &m8, &half, &zero, &c})
        freevalue(v);
}

TEST(ValueOps, ShiftsAndScales) {
    ErrState saved;
    errmax = -1;
    OCTET o = 200;
    struct {
        VALUE x;
        const char *n;
        int right;
        std::string want;
    } cases[] = {
        {vnum("5"), "3", 0, "40"},
        {vnum("40"), "3", 1, "5"},
        {vnum("5"), "-1", 1, "10"},
        {vnum("5/2"), "1", 0, "error 10031"},
        {vnum("5"), "1/2", 0, "error 10032"},
        {vnum("5"), "2147483648", 0, "error 10032"},
        {vnum("5"), "-2147483647", 0, "0"},
        {vcom("3", "1"), "1", 0, "6+2i"},
        {vcom("3/2", "1"), "1", 0, "error 10031"},
        {vstrn("\x81", 1), "1", 0, "\"\x02\""},
        {voct(&o), "1", 0, "\"\x90\""},
        {voct(&o), "3", 1, "\"\x19\""},
        {voct(&o), "8", 0, std::string("\"\0\"", 3)},
        {voct(&o), "-8", 0, std::string("\"\0\"", 3)},
        {vnull(), "x", 0, "null"},
        {verr(10001), "x", 0, "error 10001"},
    };
    for (auto &c : cases) {
        VALUE n = c.n[0] == 'x' ? vstr("x") : vnum(c.n), r;
        shiftvalue(&c.x, &n, c.right, &r);
        EXPECT_EQ(text(&r), c.want) << show(&c.x) << " " << c.n;
        for (VALUE *v : {&r, &c.x, &n})
            freevalue(v);
    }
    // scale multiplies by 2^n: 3 * 2^-2 = 3/4, and both complex parts double. A string raises
    // 10033, and a non-integer or too-negative power raises 10034.
    EXPECT_EQ(run2(scalevalue, vnum("3"), vnum("-2")), "3/4");
    EXPECT_EQ(run2(scalevalue, vcom("1", "1"), vnum("1")), "2+2i");
    EXPECT_EQ(run2(scalevalue, vstr("a"), vnum("1")), "error 10033");
    EXPECT_EQ(run2(scalevalue, vnum("3"), vnum("1/2")), "error 10034");
    EXPECT_EQ(run2(scalevalue, vnum("3"), vnum("-2147483648")), "error 10034");
}

TEST(ValueOps, OctetOperators) {
    OCTET a = 200, b = 15;
    // 200 is 0xc8. With 15 (0x0f): and gives 0x08, or 0xcf, xor 0xc7, and setminus 0xc8 & ~0x0f =
    // 0xc0. Each result is a one-octet string.
    EXPECT_EQ(run2(andvalue, voct(&a), voct(&b)), "\"\x08\"");
    EXPECT_EQ(run2(orvalue, voct(&a), voct(&b)), "\"\xcf\"");
    EXPECT_EQ(run2(xorvalue, voct(&a), voct(&b)), "\"\xc7\"");
    EXPECT_EQ(run2(setminusvalue, voct(&a), voct(&b)), "\"\xc0\"");
    // Against a string, the octet acts on the first octet. and keeps only that one octet, while
    // xor keeps the rest of the string. An empty string behaves as a single NUL octet.
    EXPECT_EQ(run2(andvalue, vstr("\xff" "bc"), voct(&b)), "\"\x0f\"");
    EXPECT_EQ(run2(xorvalue, vstr("\x0f" "bc"), voct(&a)), "\"\xc7" "bc\"");
    EXPECT_EQ(run2(xorvalue, voct(&a), vstr("")), "\"\xc8\"");
    EXPECT_EQ(run2(setminusvalue, voct(&a), vstr("\xff")), std::string("\"\0\"", 3));
    EXPECT_EQ(run2(andvalue, vstr(""), voct(&a)), std::string("\"\0\"", 3));
    EXPECT_EQ(run1(compvalue, voct(&b)), "\"\xf0\"");
    // 200 is 11001000, so content is 3. "\x07\x80" has 3 + 1 = 4 set bits. neg and invert treat an
    // octet as the rational 200.
    EXPECT_EQ(run1(contentvalue, voct(&a)), "3");
    EXPECT_EQ(run1(negvalue, voct(&a)), "-200");
    EXPECT_EQ(run1(invertvalue, voct(&a)), "1/200");
    EXPECT_EQ(run1(contentvalue, vstr("\x07\x80")), "4");
    EXPECT_EQ(run2(hashopvalue, vnum("3"), vnum("10")), "7");
    EXPECT_EQ(a, 200);   // none of these wrote the octet
}

// An octet is incremented in place through the operand, whatever the result
// held before; the result designates the same octet.
TEST(ValueOps, OctetIncrementWritesThroughTheOperand) {
    // 255 wraps to 0. r is filled with 0xa5 first, so its type, pointer and subtype must all be
    // written by incvalue.
    OCTET o = 255;
    VALUE v = voct(&o);
    v.subtype = V_NOCOPYFROM;
    VALUE r;
    memset(&r, 0xa5, sizeof r);
    incvalue(&v, &r);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(r.type, V_OCTET);
    EXPECT_EQ(r.v_octet, &o);
    EXPECT_EQ(r.subtype, V_NOCOPYFROM);
    // With result and operand the same VALUE, the octet goes from 0 back to 255 and v still points
    // at it.
    decvalue(&v, &v);   // as the opcodes call it
    EXPECT_EQ(o, 255);
    EXPECT_EQ(v.v_octet, &o);
    decvalue(&v, &r);
    EXPECT_EQ(o, 254);
}

// ---- pointers

TEST(ValueOps, PointerArithmeticOnAddresses) {
    // A V_VPTR steps by whole VALUE cells and a V_OPTR by octets. Subtracting two pointers of one
    // kind gives the signed distance in those units: cells[6] - cells[1] = 5.
    VALUE cells[8];
    OCTET bytes[8];
    struct {
        void (*op)(VALUE *, VALUE *, VALUE *);
        VALUE p;
        const char *n;
        void *want;
    } cases[] = {
        {addvalue, vtyped(V_VPTR, &cells[1]), "3", &cells[4]},
        {addvalue, vtyped(V_VPTR, &cells[4]), "-3", &cells[1]},
        {subvalue, vtyped(V_VPTR, &cells[4]), "4", &cells[0]},
        {addvalue, vtyped(V_OPTR, &bytes[0]), "7", &bytes[7]},
        {subvalue, vtyped(V_OPTR, &bytes[7]), "-0", &bytes[7]},
    };
    for (auto &c : cases) {
        VALUE n = vnum(c.n), r;
        c.op(&c.p, &n, &r);
        EXPECT_EQ(r.type, c.p.type);
        EXPECT_EQ((void *)r.v_vptr, c.want);
        freevalue(&n);
    }
    VALUE a = vtyped(V_VPTR, &cells[6]), b = vtyped(V_VPTR, &cells[1]), r;
    subvalue(&a, &b, &r);
    EXPECT_EQ(text(&r), "5");
    freevalue(&r);
    subvalue(&b, &a, &r);
    EXPECT_EQ(text(&r), "-5");
    freevalue(&r);
    VALUE c = vtyped(V_OPTR, &bytes[2]), d = vtyped(V_OPTR, &bytes[7]);
    subvalue(&c, &d, &r);
    EXPECT_EQ(text(&r), "-5");
    freevalue(&r);
    // inc and dec move a pointer by one element, from cells[6] to cells[7] and from bytes[2] to
    // bytes[1].
    incvalue(&a, &r);
    EXPECT_EQ(r.v_vptr, &cells[7]);
    decvalue(&c, &r);
    EXPECT_EQ(r.v_optr, &bytes[1]);
    // A fraction, 2^64 and 2^60 are all fatal as offsets for a value pointer, for add and subtract
    // alike.
    for (const char *bad : {"1/2", "18446744073709551616", "1152921504606846976"}) {
        VALUE n = vnum(bad);
        EXPECT_EQ(fatal([&] { addvalue(&a, &n, &r); }), "Adding non-integer to address") << bad;
        EXPECT_EQ(fatal([&] { subvalue(&a, &n, &r); }), "Subtracting non-integer from address")
            << bad;
        freevalue(&n);
    }
    // 2^60 octets fit in 64 bits; 2^60 values of 16 octets do not.
    VALUE big = vnum("1152921504606846976");
    EXPECT_EQ(fatal([&] { addvalue(&c, &big, &r); }), "<returned>");
    freevalue(&big);
}

// ---- errors and configuration

TEST(ValueOps, RaisedErrorsCountAgainstErrmax) {
    // With errmax 2, the first two raised errors are counted and returned as values. Passing on
    // the existing error 10003 counts nothing and leaves velk_errno at E_ADD from the
    // string-plus-number add.
    ErrState saved;
    errcount = 0;
    errmax = 2;
    VALUE s = vstr("a"), q = vnum("1"), e = verr(10003), r;
    addvalue(&s, &q, &r);
    addvalue(&e, &q, &r);   // passed on: not counted
    negvalue(&e, &r);
    EXPECT_EQ(errcount, 1);
    EXPECT_EQ(velk_errno, E_ADD);
    addvalue(&q, &s, &r);
    EXPECT_EQ(errcount, 2);
    // The third raised error, mul of two strings (10005), takes errcount to 3, past errmax, and
    // becomes fatal with its number in the text.
    EXPECT_EQ(fatal([&] { mulvalue(&s, &s, &r); }), "Error 10005 caused errcount to exceed errmax");
    EXPECT_EQ(errcount, 3);
    freevalue(&s);
    freevalue(&q);
}

TEST(ValueOps, DefaultEpsilonNeedsAConfiguration) {
    // With no configuration, every call that needs the default epsilon stops with "bad CONFIG
    // value". conf is restored afterwards for later tests.
    CONFIG *saved = conf;
    conf = nullptr;
    VALUE four = vnum("4"), half = vnum("1/2"), n = vnull(), r;
    EXPECT_EQ(fatal([&] { powvalue(&four, &half, &r); }), "bad CONFIG value");
    EXPECT_EQ(fatal([&] { sqrtvalue(&four, &n, &n, &r); }), "bad CONFIG value");
    EXPECT_EQ(fatal([&] { apprvalue(&half, &n, &n, &r); }), "bad CONFIG value");
    conf = saved;
    freevalue(&four);
    freevalue(&half);
}

// The operator holds its own reference to the default epsilon across the
// element-wise approximation of a list, and gives it back afterwards.
TEST(ValueOps, TheDefaultEpsilonIsHeldByTheOperator) {
    ConfCopy cc;
    StandIns s;
    // The copied configuration gets epsilon 1/1000, so its link count can be compared before and
    // after appr walks the nested list.
    cc.c.epsilon = toq("1/1000");
    long links = cc.c.epsilon->links;
    VALUE l = vlist({vnum("1/3"), vlist({vnum("2/3")})}), n = vnull(), r;
    Live before = live();
    apprvalue(&l, &n, &n, &r);
    EXPECT_EQ(cc.c.epsilon->links, links);
    // Each element, inner list included, is approximated to 1/1000: 1/3 gives 333/1000 and 2/3
    // gives 667/1000.
    EXPECT_EQ(estr(&r), "list(333/1000,list(667/1000))");
    freevalue(&r);
    EXPECT_EQ(live().numbers, before.numbers);
    freevalue(&l);
    // This releases the epsilon that toq made for the copied configuration.
    qrelease(cc.c.epsilon);
}

// power(-1, -268435456i, 2^1216646100): the complex power overflows and gives no
// result, which must become error 10342 rather than be read.
TEST(ValueOps, AComplexPowerWithoutResultRaises) {
    ConfCopy cc;
    ErrState saved;
    errmax = -1;
    VALUE x = vnum("-1"), y = vcom("0", "-268435456"), e = vnull(), r;
    // The epsilon is built by hand as the rational 2^1216646100 from qbitvalue.
    e.type = V_RATIONAL;
    e.v_num = qbitvalue(1216646100);
    powervalue(&x, &y, &e, &r);
    // The missing power must surface as the error type -E_POWER_BIG.
    EXPECT_EQ(r.type, -E_POWER_BIG);
    for (VALUE *v : {&x, &y, &e})
        freevalue(v);
}

} // namespace
