// The two-operand value opcodes and the comparisons: random expressions over small
// rationals against Python's fractions, the one-digit shortcuts against the
// rational routines they stand in for, bitwise operators and shifts against GMP,
// and the stack discipline with addresses, octets, nulls and error values.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "etest.h"
#include "optest.h"
#include "support/confcopy.h"
#include "support/objreg.h"
#include "support/qgmp.h"
#include "values/object.h"

using namespace velk;
using namespace optest;
using velktest::MQ;
using velktest::toq;

namespace {

struct Case {
    const char *tokens;
    const char *value;
};

const Case ratexpr[] = {
#include "ratexpr.inc"
};

int opof(const std::string &t) {
    static const std::pair<const char *, int> ops[] = {
        {"+", OP_ADD}, {"-", OP_SUB}, {"*", OP_MUL}, {"/", OP_DIV}, {"^", OP_POWER},
        {"%", OP_MOD}, {"//", OP_QUO}, {"<", OP_LT}, {"<=", OP_LE}, {">", OP_GT},
        {">=", OP_GE}, {"==", OP_EQ}, {"!=", OP_NE}, {"cmp", OP_CMP}, {"n", OP_NEGATE},
    };
    for (auto &o : ops)
        if (t == o.first)
            return o.second;
    return -1;
}

TEST(OpValue, RandomExpressionsAgreeWithFractions) {
    Fresh f;
    etest::StandIns s;
    initconstants();
    Live before = live();
    for (const Case &c : ratexpr) {
        std::vector<int64_t> code;
        std::vector<long> slots;
        std::istringstream in(c.tokens);
        for (std::string t; in >> t;) {
            int op = opof(t);
            if (op >= 0) {
                code.push_back(op);
                continue;
            }
            NUMBER *q = toq(t.c_str());
            long slot = addqconstant(q);
            slots.push_back(slot);
            code.push_back(OP_NUMBER);
            code.push_back(slot);
        }
        code.push_back(OP_RETURN);
        FUNCDEF *fp = etest::makefunc("expr", code);
        ASSERT_TRUE(execfunc(fp, 0)) << c.tokens;
        ASSERT_EQ(stackptr, valuestack + 1) << c.tokens;
        ASSERT_EQ(stackptr->type, V_RATIONAL) << c.tokens;
        EXPECT_TRUE(velktest::qeq(stackptr->v_num, c.value))
            << c.tokens << " gave " << velktest::qstr(stackptr->v_num) << ", not " << c.value;
        freevalue(stackptr--);
        for (long slot : slots)
            freeconst(slot);
        free(fp);
    }
    trimconstants();
    EXPECT_EQ(live(), before);   // every intermediate released
}

// The opcode on entries holding a and b.
VALUE runpair(int op, NUMBER *a, NUMBER *b) {
    VALUE x{}, y{};
    x.type = y.type = V_RATIONAL;
    x.v_num = qretain(a);
    y.v_num = qretain(b);
    return run(op, {x, y});
}

// The result of op on a and b against want, the rational routine's: the same
// value in a valid record, and the very operand or shared constant where the
// routine hands one back. Both are released.
void expectsame(int op, NUMBER *a, NUMBER *b, NUMBER *want, const std::string &what) {
    VALUE r = runpair(op, a, b);
    ASSERT_EQ(r.type, V_RATIONAL) << what;
    NUMBER *got = r.v_num;
    EXPECT_TRUE(velktest::qvalid(got)) << what;
    EXPECT_EQ(qcmp(got, want), 0) << what << " gave " << velktest::qstr(got);
    EXPECT_EQ(got == a, want == a) << what;
    EXPECT_EQ(got == b, want == b) << what;
    EXPECT_EQ(qisstatic(got), qisstatic(want)) << what;
    if (qisstatic(want)) {
        EXPECT_EQ(got, want) << what;
    }
    qrelease(want);
    qrelease(got);
}

// The word paths against the rational routines they stand in for.
TEST(OpValue, OneDigitShortcutsMatchTheRationalRoutines) {
    Fresh f;
    const char *words[] = {"0", "1", "-1", "2", "-2", "3", "19", "20", "21", "-20", "-21",
                           "2147483648", "-2147483648", "4294967295", "-4294967295",
                           "4294967294", "65536", "-65537", "10", "1/2", "4294967296",
                           // small fractions: numerators of up to two digits over
                           // one-digit denominators, and just past them
                           "-3/7", "5/7", "1/4294967295", "-4294967294/4294967295",
                           "18446744073709551615", "-18446744073709551615/4294967291",
                           "12345678901234/3", "-12345678901235/6", "18446744073709551616/3",
                           "1/4294967296", "7/2"};
    struct {
        int op;
        NUMBER *(*q)(NUMBER *, NUMBER *);
    } ops[] = {{OP_ADD, qqadd}, {OP_SUB, qsub}, {OP_MUL, qmul}, {OP_DIV, qqdiv}};
    std::vector<NUMBER *> nums;
    for (const char *w : words)
        nums.push_back(toq(w));
    nums.push_back(qretain(&_qzero_));
    nums.push_back(qretain(&_qone_));
    for (auto &o : ops)
        for (NUMBER *a : nums)
            for (NUMBER *b : nums)
                if (o.op != OP_DIV || !qiszero(b))
                    expectsame(o.op, a, b, o.q(a, b),
                               std::string(opcodetable[o.op].name) + " " + velktest::qstr(a) +
                                   " " + velktest::qstr(b));
    // Entries that hold the only reference to their operand: a one-digit result
    // may take over that record; the values and shortcuts stay the same, and
    // nothing is lost or released twice.
    Live before = live();
    struct {
        int op;
        NUMBER *(*q)(NUMBER *, NUMBER *);
    } all[] = {{OP_ADD, qqadd}, {OP_SUB, qsub}, {OP_MUL, qmul}, {OP_DIV, qqdiv},
               {OP_MOD, [](NUMBER *a, NUMBER *b) { return qmod(a, b, 0); }},
               {OP_QUO, [](NUMBER *a, NUMBER *b) { return qquo(a, b, 2); }}};
    for (auto &o : all) {
        for (NUMBER *a : nums) {
            for (NUMBER *b : nums) {
                if ((o.op == OP_DIV || o.op == OP_MOD || o.op == OP_QUO) && qiszero(b))
                    continue;
                std::string what = std::string(opcodetable[o.op].name) + " of sole " +
                                   velktest::qstr(a) + " " + velktest::qstr(b);
                // The routine on copies of its own, the opcode on copies that only
                // its entries hold.
                NUMBER *wa = qcopy(a), *wb = qcopy(b);
                NUMBER *want = o.q(wa, wb);
                VALUE x{}, y{};
                x.type = y.type = V_RATIONAL;
                x.v_num = qcopy(a);
                y.v_num = qcopy(b);
                NUMBER *ca = x.v_num, *cb = y.v_num;
                VALUE r = run(o.op, {x, y});
                NUMBER *got = r.v_num;
                EXPECT_TRUE(velktest::qvalid(got)) << what;
                EXPECT_EQ(qcmp(got, want), 0) << what << " gave " << velktest::qstr(got);
                EXPECT_EQ(qisstatic(got), qisstatic(want)) << what;
                if (want == wa || want == wb) {   // a shortcut hands an operand back
                    EXPECT_TRUE(want == wa ? got == ca : got == cb) << what;
                }
                qrelease(want);
                qrelease(wa);
                qrelease(wb);
                qrelease(got);
            }
        }
    }
    EXPECT_EQ(live(), before);
    // Remainders and quotients in every rounding mode.
    velktest::ConfCopy cc;
    for (long rnd = -1; rnd <= 32; rnd++) {
        cc.c.mod = cc.c.quo = rnd;
        for (NUMBER *a : nums) {
            for (NUMBER *b : nums) {
                std::string what = std::to_string(rnd) + " " + velktest::qstr(a) + " " +
                                   velktest::qstr(b);
                expectsame(OP_MOD, a, b, qmod(a, b, rnd), "mod " + what);
                expectsame(OP_QUO, a, b, qquo(a, b, rnd), "quo " + what);
            }
        }
    }
    // The orders of the same pairs.
    for (NUMBER *a : nums) {
        for (NUMBER *b : nums) {
            int want = qrel(a, b);
            VALUE r = runpair(OP_CMP, a, b);
            EXPECT_EQ(qreli(r.v_num, 0), want) << velktest::qstr(a) << " " << velktest::qstr(b);
            EXPECT_TRUE(qisstatic(r.v_num));
            freevalue(&r);
        }
    }
    for (NUMBER *q : nums)
        qrelease(q);
}

// Bitwise operators and shifts on non-negative integers of many sizes.
TEST(OpValue, BitwiseOperatorsAndShiftsAgreeWithGmp) {
    Fresh f;
    velktest::Operands gen(2020);
    for (int i = 0; i < 400; i++) {
        long dx = 1 + (long)(gen.next() % 6), dy = 1 + (long)(gen.next() % 6);
        velktest::M x, y;
        gen.magnitude(x, dx);
        gen.magnitude(y, dy);
        if (i % 7 == 0)
            mpz_set(y, x);
        MQ qx, qy;
        mpq_set_z(qx, x);
        mpq_set_z(qy, y);
        struct {
            int op;
            void (*g)(mpz_ptr, mpz_srcptr, mpz_srcptr);
        } ops[] = {
            {OP_AND, mpz_and}, {OP_OR, mpz_ior}, {OP_XOR, mpz_xor},
            {OP_SETMINUS, [](mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
                 mpz_t nb;
                 mpz_init(nb);
                 mpz_com(nb, b);
                 mpz_and(r, a, nb);
                 mpz_clear(nb);
             }},
        };
        for (auto &o : ops) {
            VALUE a{}, b{};
            a.type = b.type = V_RATIONAL;
            a.v_num = toq(qx);
            b.v_num = toq(qy);
            VALUE r = run(o.op, {a, b});
            velktest::M want;
            o.g(want, x, y);
            MQ wq;
            mpq_set_z(wq, want);
            ASSERT_EQ(r.type, V_RATIONAL);
            EXPECT_TRUE(velktest::qeq(r.v_num, wq)) << opcodetable[o.op].name << " case " << i;
            freevalue(&r);
        }
        // Shifts by counts below, at and beyond the operand's length.
        long n = (long)(gen.next() % (unsigned long)(40 * dx + 2));
        for (int right = 0; right < 2; right++) {
            VALUE a{};
            a.type = V_RATIONAL;
            a.v_num = toq(qx);
            VALUE r = run(right ? OP_RIGHTSHIFT : OP_LEFTSHIFT, {a, etest::vnum(std::to_string(n).c_str())});
            velktest::M want;
            if (right)
                mpz_fdiv_q_2exp(want, x, (mp_bitcnt_t)n);
            else
                mpz_mul_2exp(want, x, (mp_bitcnt_t)n);
            MQ wq;
            mpq_set_z(wq, want);
            EXPECT_TRUE(velktest::qeq(r.v_num, wq)) << (right ? ">> " : "<< ") << n << " case " << i;
            freevalue(&r);
        }
    }
}

TEST(OpValue, ShiftCountsAreCheckedWhole) {
    Fresh f;
    errmax = -1;
    // 2^32 + 1 would narrow to 1; 2^31 is past the range either way.
    struct {
        const char *n;
        int type;
    } cases[] = {
        {"4294967297", -E_SHIFT2}, {"2147483648", -E_SHIFT2}, {"-2147483648", -E_SHIFT2},
        {"1/2", -E_SHIFT2}, {"2147483647", V_RATIONAL}, {"-5", V_RATIONAL},
    };
    for (auto &c : cases) {
        VALUE r = run(OP_RIGHTSHIFT, {etest::vnum("1"), etest::vnum(c.n)});
        EXPECT_EQ(r.type, c.type) << c.n;
        freevalue(&r);
    }
    errmax = 20;
}

// Operands through addresses are borrowed; the entries are freed; octets count as
// their values in arithmetic only.
TEST(OpValue, OperandsThroughAddressesAndOctets) {
    Fresh f;
    VALUE x = etest::vnum("7"), s = etest::vstr("A~");
    long links = x.v_num->links;
    EXPECT_EQ(textof(run(OP_MUL, {addr(&x), addr(&x)})), "49");
    EXPECT_EQ(textof(run(OP_SUB, {addr(&x), etest::vnum("10")})), "-3");
    EXPECT_EQ(x.v_num->links, links);
    EXPECT_EQ(textof(x), "7");

    VALUE oct{};
    oct.type = V_OCTET;
    oct.v_octet = (OCTET *)s.v_str->text;   // 'A', 65
    VALUE oct2 = oct;
    oct2.v_octet++;                          // '~', 126
    EXPECT_EQ(textof(run(OP_ADD, {oct, etest::vnum("1")})), "66");
    EXPECT_EQ(textof(run(OP_DIV, {etest::vnum("130"), oct})), "2");
    EXPECT_EQ(textof(run(OP_SUB, {oct2, oct})), "61");
    // The octet rows of the value layer stay octets: a one-character string.
    EXPECT_EQ(textof(run(OP_AND, {oct, oct2})), "\"@\"");
    // Comparisons read the octet against its value and its one-character string.
    EXPECT_EQ(textof(run(OP_EQ, {oct, etest::vnum("65")})), "1");
    EXPECT_EQ(textof(run(OP_EQ, {etest::vstr("A"), oct})), "1");
    EXPECT_EQ(textof(run(OP_LT, {oct, oct2})), "1");
    EXPECT_EQ(textof(s), "\"A~\"");   // nothing written
}

TEST(OpValue, ErrorValuesAndNulls) {
    Fresh f;
    errmax = -1;
    errcount = 0;
    struct {
        int op;
        VALUE a, b;
        int type;       // of the result
        int counted;    // errors counted
    } cases[] = {
        {OP_DIV, etest::vnum("1"), etest::vnum("0"), -E_DIVBYZERO, 1},
        {OP_DIV, etest::vnum("0"), etest::vnum("0"), -E_ZERODIVZERO, 1},
        {OP_DIV, etest::vnum("5"), verror(E_DIVBYZERO), V_RATIONAL, 0},   // 0
        {OP_ADD, etest::vnum("5"), etest::vstr("x"), -E_ADD, 1},
        {OP_ADD, vnull(), etest::vnum("5"), V_RATIONAL, 0},
        {OP_SUB, etest::vnum("5"), vnull(), V_NULL, 0},
        {OP_MUL, verror(E_SUB), etest::vnum("5"), -E_SUB, 0},
        {OP_POWER, verror(E_DIVBYZERO), etest::vnum("-2"), V_RATIONAL, 0},
        {OP_POWER, etest::vnum("0"), etest::vnum("-1"), -E_DIVBYZERO, 1},
        {OP_MOD, etest::vnum("5"), etest::vstr("x"), -E_MOD2, 1},
        {OP_QUO, etest::vstr("x"), etest::vnum("2"), -E_QUO1, 1},
        {OP_XOR, vnull(), etest::vnum("5"), -E_XOR, 1},
        {OP_AND, vnull(), etest::vnum("5"), V_RATIONAL, 0},
        {OP_HASHOP, etest::vnum("2"), etest::vnum("7"), V_RATIONAL, 0},
        {OP_SETMINUS, etest::vnum("2"), vnull(), -E_SETMINUS, 1},
        {OP_SCALE, etest::vnum("3"), etest::vnum("1/2"), -E_SCALE2, 1},
        {OP_EQ, verror(E_DIVBYZERO), verror(E_DIVBYZERO), V_RATIONAL, 0},
    };
    for (auto &c : cases) {
        int32_t before = errcount;
        VALUE r = run(c.op, {c.a, c.b});
        EXPECT_EQ(r.type, c.type) << opcodetable[c.op].name;
        EXPECT_EQ(r.subtype, 0);
        EXPECT_EQ(errcount - before, c.counted) << opcodetable[c.op].name;
        freevalue(&r);
    }
    errmax = 20;
}

// LE, GE, LT and GT: a rational order decides; a complex order gives 0; no order
// at all a null value. CMP pushes the order as it comes.
TEST(OpValue, ComparisonResults) {
    Fresh f;
    struct {
        int op;
        VALUE a, b;
        const char *result;
    } cases[] = {
        {OP_LE, etest::vnum("2"), etest::vnum("2"), "1"},
        {OP_LT, etest::vnum("2"), etest::vnum("2"), "0"},
        {OP_GE, etest::vnum("-1/3"), etest::vnum("-1/2"), "1"},
        {OP_GT, etest::vnum("4294967296"), etest::vnum("4294967295"), "1"},
        {OP_LT, etest::vstr("abc"), etest::vstr("abd"), "1"},
        {OP_LE, vcomplex("3", "2"), vcomplex("3", "1"), "0"},
        {OP_GT, vcomplex("3", "2"), etest::vnum("1"), "0"},
        {OP_LT, etest::vnum("1"), etest::vstr("1"), "NULL"},   // no order
        {OP_GE, vnull(), vnull(), "NULL"},
        {OP_CMP, vcomplex("3", "2"), vcomplex("3", "1"), "1i"},
        {OP_CMP, etest::vstr("b"), etest::vstr("a"), "1"},
        {OP_CMP, etest::vnum("1"), etest::vstr("a"), "NULL"},
        {OP_EQ, etest::vnum("1"), etest::vstr("1"), "0"},
        {OP_NE, vcomplex("1", "1"), vcomplex("1", "1"), "0"},
        {OP_ISTYPE, etest::vnum("1"), etest::vnum("1/2"), "1"},
        {OP_ISTYPE, etest::vnum("1"), vcomplex("1", "1"), "0"},
        {OP_ISTYPE, vnull(), vnull(), "1"},
    };
    for (auto &c : cases) {
        VALUE r = run(c.op, {c.a, c.b});
        EXPECT_EQ(etest::text(&r), c.result) << opcodetable[c.op].name;
        freevalue(&r);
    }
}

// Objects are of one type when they are of the same object type.
TEST(OpValue, IsTypeOfObjects) {
    velktest::ObjReg reg;
    Fresh f;
    long e = addelement("x");
    defineobject("a", &e, 1);
    defineobject("b", &e, 1);
    auto obj = [](const char *type) {
        VALUE v{};
        v.type = V_OBJECT;
        v.v_obj = objalloc(findobjtype(type));
        return v;
    };
    EXPECT_EQ(textof(run(OP_ISTYPE, {obj("a"), obj("a")})), "1");
    EXPECT_EQ(textof(run(OP_ISTYPE, {obj("a"), obj("b")})), "0");
    VALUE x = obj("b");
    EXPECT_EQ(textof(run(OP_ISTYPE, {addr(&x), obj("b")})), "1");
    EXPECT_EQ(textof(run(OP_ISTYPE, {obj("b"), etest::vnum("1")})), "0");
    freevalue(&x);
}

// abs(x, eps): a non-negative rational the entry holds stays as it is; one taken
// through an address becomes the entry's with one more reference.
TEST(OpValue, AbsKeepsWhatItCan) {
    Fresh f;
    VALUE held = etest::vnum("3/4");
    held.subtype = V_NOCHANGE;
    NUMBER *q = held.v_num;
    VALUE r = run(OP_ABS, {held, etest::vnum("1/100")});
    EXPECT_EQ(r.v_num, q);
    EXPECT_EQ(r.subtype, V_NOCHANGE);
    EXPECT_EQ(q->links, 1);
    VALUE var = r;
    r = run(OP_ABS, {addr(&var), etest::vnum("1")});
    EXPECT_EQ(r.v_num, q);
    EXPECT_EQ(r.subtype, 0);
    EXPECT_EQ(q->links, 2);
    freevalue(&r);
    freevalue(&var);
    EXPECT_EQ(textof(run(OP_ABS, {etest::vnum("-5/2"), etest::vnum("1")})), "2.5");
    // A bound that is not positive goes through the value layer: the same answer.
    EXPECT_EQ(textof(run(OP_ABS, {etest::vnum("-5/2"), etest::vnum("0")})), "2.5");
    EXPECT_EQ(textof(run(OP_ABS, {vcomplex("3", "4"), etest::vnum("1/1000")})), "5");
    errmax = -1;
    VALUE e = run(OP_ABS, {vcomplex("3", "4"), etest::vnum("0")});
    EXPECT_EQ(e.type, -E_ABS2);
    errmax = 20;
}

// A fatal error inside an operator (errmax passed) leaves the entries on the stack
// for the reset to free: nothing is freed twice or lost.
TEST(OpValue, AFatalErrorLeavesTheEntriesToTheReset) {
    Fresh f;
    Live before = live();
    errmax = 0;
    errcount = 0;
    std::string msg = etest::fatal([] {
        *pushentry() = etest::vnum("123456789012345678901234567890");
        *pushentry() = etest::vnum("0");
        opcodetable[OP_DIV].handler.none(nullptr);
    });
    EXPECT_EQ(msg, "Error 10001 caused errcount to exceed errmax");
    EXPECT_EQ(stackptr, valuestack + 2);
    resetvaluestack();
    errmax = 20;
    errcount = 0;
    EXPECT_EQ(live(), before);
}

} // namespace
