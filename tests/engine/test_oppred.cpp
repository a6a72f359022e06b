// The unary value opcodes, the bit opcodes and the predicates: each predicate over
// every value type, what the rational shortcuts keep of the entry, the error
// values and the fatal errors.
#include <gtest/gtest.h>

#include <cstring>

#include "builtins/builtins.h"
#include "etest.h"
#include "optest.h"
#include "support/objreg.h"
#include "support/qgmp.h"
#include "values/hash.h"
#include "values/matrix.h"
#include "values/object.h"
#include "values/str.h"

using namespace velk;
using namespace optest;
using etest::vnum;
using etest::vstr;

namespace {

// One value of every type, held as variables: the predicates see them through
// addresses, so records that only the later steps can free may be stand-ins.
struct EveryType {
    static constexpr int N = 21;
    VALUE v[N];
    STRING *octets;
    char dummy[8];
    EveryType() {
        memset(v, 0, sizeof v);
        octets = makenewstring("ab");
        v[1] = vnum("3");
        v[2] = vnum("1/2");
        v[3] = vcomplex("1", "2");
        v[4] = vstr("ab");
        v[5].type = V_MATRIX;
        v[5].v_mat = matalloc(1);
        v[6] = vlist({});
        int16_t stand[] = {V_ASSOC, V_OBJECT, V_FILE, V_RAND_STATE, V_RANDOM_STATE,
                           V_CONFIG_STATE, V_HASH_STATE, V_OCTET_BLOCK};
        for (int i = 0; i < 8; i++) {
            v[7 + i].type = stand[i];
            v[7 + i].v_vptr = (VALUE *)dummy;
        }
        v[9].v_file = 0;
        v[15].type = V_OCTET;
        v[15].v_octet = (OCTET *)octets->text;
        v[16].type = V_NBLK;
        v[16].v_vptr = (VALUE *)dummy;
        v[17].type = V_VPTR;
        v[17].v_vptr = &v[1];
        v[18].type = V_OPTR;
        v[18].v_optr = (OCTET *)octets->text;
        v[19].type = V_SPTR;
        v[19].v_sptr = octets;
        v[20].type = V_NPTR;
        v[20].v_nptr = v[1].v_num;
    }
    ~EveryType() {
        for (int i = 1; i <= 6; i++)
            freevalue(&v[i]);
        sfree(octets);
    }
};

TEST(OpPred, EveryPredicateOverEveryType) {
    Fresh f;
    EveryType t;
    HASH sha1{};
    sha1.hashtype = SHA1_HASH_TYPE;
    t.v[13].v_hash = &sha1;
    // Columns: null, 3, 1/2, complex, string, matrix, list, association, object,
    // file, subtractive-100 state, Blum state, configuration, hash state, block,
    // octet, named block, value, octet, string and number pointers.
    struct {
        int op;
        const char *results;
    } rows[] = {
        {OP_ISINT,     "010000000000000000000"},
        {OP_ISREAL,    "011000000000000000000"},
        {OP_ISNUM,     "011100000000000000000"},
        {OP_ISODD,     "010000000000000000000"},
        {OP_ISEVEN,    "000000000000000000000"},
        {OP_ISNULL,    "100000000000000000000"},
        {OP_ISSTR,     "000010000000000000000"},
        {OP_ISMAT,     "000001000000000000000"},
        {OP_ISLIST,    "000000100000000000000"},
        {OP_ISASSOC,   "000000010000000000000"},
        {OP_ISOBJ,     "000000001000000000000"},
        {OP_ISFILE,    "000000000100000000000"},
        {OP_ISRAND,    "000000000010000000000"},
        {OP_ISRANDOM,  "000000000001000000000"},
        {OP_ISCONFIG,  "000000000000100000000"},
        {OP_ISHASH,    "000000000000020000000"},
        {OP_ISSIMPLE,  "111110000000000000000"},
        {OP_ISOCTET,   "000000000000000100000"},
        {OP_ISPTR,     "000000000000000002134"},
        {OP_ISBLK,     "000000000000001020000"},
    };
    for (auto &r : rows) {
        for (int i = 0; i < EveryType::N; i++) {
            VALUE res = run(r.op, {addr(&t.v[i])});
            EXPECT_EQ(etest::text(&res), std::string(1, r.results[i]))
                << opcodetable[r.op].name << " of type " << t.v[i].type;
            EXPECT_EQ(res.type, V_RATIONAL);
            freevalue(&res);
        }
    }
    // Entries that hold the value itself, for the types whose records are real.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 9, 15, 17, 18, 19, 20}) {
        VALUE held;
        if (t.v[i].type == V_OCTET || t.v[i].type >= V_VPTR)
            held = t.v[i];
        else
            copyvalue(&t.v[i], &held);
        VALUE res = run(OP_ISSIMPLE, {held});
        EXPECT_EQ(etest::text(&res), std::string(1, "111110000000000000000"[i])) << i;
        freevalue(&res);
    }
    EXPECT_EQ(textof(run(OP_ISEVEN, {vnum("0")})), "1");
    EXPECT_EQ(textof(run(OP_ISODD, {vnum("-4294967297")})), "1");
    EXPECT_EQ(textof(run(OP_ISEVEN, {vnum("-4294967298")})), "1");
}

// Unary operators through the value layer and the rational shortcuts alike.
TEST(OpPred, UnaryOperators) {
    Fresh f;
    struct {
        int op;
        VALUE v;
        const char *result;
    } cases[] = {
        {OP_NEGATE, vnum("3/4"), "-0.75"},
        {OP_NEGATE, vnum("0"), "0"},
        {OP_NEGATE, vcomplex("1", "2"), "-1-2i"},
        {OP_NEGATE, vstr("ab"), "\"ba\""},
        {OP_NEGATE, vnull(), "NULL"},
        {OP_SQUARE, vnum("-4294967296"), "18446744073709551616"},
        {OP_SQUARE, vcomplex("0", "1"), "-1"},
        {OP_NORM, vcomplex("3", "4"), "25"},
        {OP_NORM, vnum("-2/3"), "~0.44444444444444444444"},
        {OP_SGN, vnum("-3/4"), "-1"},
        {OP_SGN, vcomplex("2", "-3"), "1-1i"},
        {OP_INVERT, vnum("4"), "0.25"},
        {OP_INVERT, vcomplex("0", "2"), "-0.5i"},
        {OP_INT, vnum("-7/2"), "-3"},
        {OP_FRAC, vnum("-7/2"), "-0.5"},
        {OP_CONJUGATE, vcomplex("1", "2"), "1-2i"},
        {OP_RE, vcomplex("1", "2"), "1"},
        {OP_IM, vcomplex("1", "2"), "2"},
        {OP_RE, vnum("5"), "5"},
        {OP_IM, vnum("5"), "0"},
        {OP_NUMERATOR, vnum("-6/4"), "-3"},
        {OP_DENOMINATOR, vnum("-6/4"), "2"},
        {OP_DENOMINATOR, vnum("5"), "1"},
        {OP_COMP, vnum("5"), "-6"},
        {OP_CONTENT, vnum("-7"), "3"},
        {OP_CONTENT, vstr("ab"), "6"},
        {OP_NOT, vnum("0"), "1"},
        {OP_NOT, vnum("1/2"), "0"},
        {OP_NOT, vstr(""), "1"},
        {OP_NOT, vlist({}), "1"},
        {OP_NOT, vnull(), "1"},
        {OP_NOT, verror(E_ADD), "0"},   // an error value tests true
        {OP_TEST, vcomplex("0", "1"), "1"},
        {OP_TEST, vlist({vnull(), vnum("0")}), "0"},
        {OP_TEST, vbytes(std::string("\0\0", 2)), "0"},
        {OP_PLUS, vnum("5"), "5"},
        {OP_PLUS, vstr("ab"), "\"ab\""},
        {OP_PLUS, vlist({vnum("1"), vlist({vnum("2"), vnum("3")}), vnum("4")}), "10"},
        {OP_PLUS, vlist({}), "NULL"},
        {OP_HIGHBIT, vnum("8"), "3"},
        {OP_HIGHBIT, vnum("-8"), "3"},
        {OP_HIGHBIT, vnum("0"), "-1"},
        {OP_LOWBIT, vnum("0"), "-1"},
        {OP_LOWBIT, vnum("12884901888"), "32"},
        {OP_HIGHBIT, vstr(""), "-1"},
        {OP_LOWBIT, vstr("\x80"), "7"},
    };
    for (auto &c : cases) {
        VALUE r = run(c.op, {c.v});
        EXPECT_EQ(etest::text(&r), c.result) << opcodetable[c.op].name;
        freevalue(&r);
    }
    // Octets: the highest and lowest set bit, -1 for 0.
    VALUE s = vbytes(std::string("\x28\0", 2));
    for (int i = 0; i < 2; i++) {
        VALUE o{};
        o.type = V_OCTET;
        o.v_octet = (OCTET *)s.v_str->text + i;
        EXPECT_EQ(textof(run(OP_HIGHBIT, {o})), i ? "-1" : "5");
        EXPECT_EQ(textof(run(OP_LOWBIT, {o})), i ? "-1" : "3");
    }
    freevalue(&s);
}

TEST(OpPred, ErrorValues) {
    Fresh f;
    errmax = -1;
    struct {
        int op;
        std::vector<VALUE> v;
        int type;
    } cases[] = {
        {OP_INVERT, {vnum("0")}, -E_DIVBYZERO},
        {OP_INVERT, {verror(E_DIVBYZERO)}, V_RATIONAL},
        {OP_SQUARE, {vstr("x")}, -E_SQUARE},
        {OP_FRAC, {vnull()}, -E_FRAC},
        {OP_INT, {vnull()}, V_NULL},
        {OP_COMP, {vnull()}, -E_COMP},
        {OP_BACKSLASH, {vnum("5")}, -E_BACKSLASH},
        {OP_SGN, {vstr("x")}, -E_SGN},
        {OP_HIGHBIT, {vnum("1/2")}, -10313},
        {OP_LOWBIT, {vnum("-1/2")}, -10315},
        {OP_HIGHBIT, {vnull()}, -10312},
        {OP_LOWBIT, {vlist({})}, -10314},
        // bit(value, index)
        {OP_BIT, {vnum("5"), vnum("1099511627776")}, -10296},   // 2^40
        {OP_BIT, {vnum("5"), vnum("4294967296")}, -10296},      // 2^32 does not narrow to 0
        {OP_BIT, {vnum("5"), vnum("1/2")}, -10295},
        {OP_BIT, {vnum("5"), vstr("1")}, -10295},
        {OP_BIT, {vnull(), vnum("0")}, -10295},
        {OP_BIT, {vlist({}), vnum("0")}, -10295},
        {OP_BIT, {vstr("a"), vnum("8")}, V_NULL},               // past the string
        {OP_BIT, {vstr("a"), vnum("-1")}, V_NULL},
    };
    for (auto &c : cases) {
        int32_t before = errcount;
        VALUE r = run(c.op, c.v);
        EXPECT_EQ(r.type, c.type) << opcodetable[c.op].name;
        EXPECT_EQ(r.subtype, 0);
        EXPECT_EQ(errcount - before, c.type < 0 ? 1 : 0) << opcodetable[c.op].name;
        freevalue(&r);
    }
}

// The numbers the bit opcodes raise name these texts in the message table.
TEST(OpPred, BitErrorNumbersNameTheirTexts) {
    struct {
        int e;
        const char *text;
    } rows[] = {
        {10295, "Bad argument type for bit"},
        {10296, "Index too large for bit"},
        {10312, "Bad argument type for highbit"},
        {10313, "Non-integer argument for highbit"},
        {10314, "Bad argument type for lowbit"},
        {10315, "Non-integer argument for lowbit"},
    };
    for (auto &r : rows)
        EXPECT_STREQ(errortable[r.e - E__BASE], r.text) << r.e;
}

TEST(OpPred, BitOfNumbersAndStrings) {
    Fresh f;
    struct {
        VALUE v;
        const char *n;
        const char *result;
    } cases[] = {
        {vnum("5"), "0", "1"},
        {vnum("5"), "1", "0"},
        {vnum("-5"), "2", "1"},                // of the magnitude
        {vnum("5"), "4294967295", "0"},        // the largest index of one digit
        {vnum("5"), "-1", "0"},                // an integer has no bits below the point
        {vnum("5"), "-4294967295", "0"},
        {vnum("1/2"), "-1", "1"},
        {vnum("3/4"), "-2", "1"},
        {vnum("3/4"), "0", "0"},
        {vnum("18446744073709551616"), "64", "1"},
        {vstr("a"), "0", "1"},                 // 0x61
        {vstr("a"), "1", "0"},
        {vstr("a"), "6", "1"},
    };
    for (auto &c : cases) {
        VALUE r = run(OP_BIT, {c.v, vnum(c.n)});
        EXPECT_EQ(textof(r), c.result) << c.n;
    }
}

// Bits after the point of fractions, against the scaling the rational layer does,
// and one far enough that scaling would build a number of 2^32 bits.
TEST(OpPred, BitsAfterThePoint) {
    Fresh f;
    velktest::QOperands gen(4103);
    for (int i = 0; i < 300; i++) {
        velktest::MQ m;
        gen.rational(m, 1 + i % 4);
        NUMBER *q = velktest::toq(m);
        long n = -1 - (long)(gen.gen.next() % 300);
        VALUE v{};
        v.type = V_RATIONAL;
        v.v_num = qretain(q);
        VALUE r = run(OP_BIT, {v, vnum(std::to_string(n).c_str())});
        EXPECT_EQ(etest::text(&r), qisset(q, n) ? "1" : "0") << velktest::qstr(q) << " " << n;
        freevalue(&r);
        qrelease(q);
    }
    // 1/3 = 0.010101... in binary: bit -k is set for even k.
    EXPECT_EQ(textof(run(OP_BIT, {vnum("1/3"), vnum("-4294967295")})), "0");
    EXPECT_EQ(textof(run(OP_BIT, {vnum("-1/3"), vnum("-4294967294")})), "1");
}

// What the rational shortcuts keep of the entry: the record and, where the entry
// holds it, the entry itself.
TEST(OpPred, RationalShortcutsKeepTheirRecords) {
    Fresh f;
    VALUE var = vnum("-12");
    var.subtype = V_NOCHANGE;
    NUMBER *q = var.v_num;
    struct {
        int op;
        bool viaaddress;
        bool same;          // the result is var's record
        uint16_t subtype;   // of the result
    } cases[] = {
        {OP_NUMERATOR, false, true, V_NOCHANGE},   // an integer is its own numerator
        {OP_NUMERATOR, true, true, 0},
        {OP_CONJUGATE, false, true, V_NOCHANGE},
        {OP_CONJUGATE, true, true, 0},
        {OP_RE, false, true, 0},
        {OP_RE, true, true, 0},
        {OP_SGN, false, false, V_NOCHANGE},        // as sgnvalue keeps it
        {OP_SGN, true, false, V_NOCHANGE},
        {OP_NEGATE, false, false, 0},
        {OP_INT, true, true, 0},
    };
    for (auto &c : cases) {
        long links = q->links;
        VALUE e = var;
        if (c.viaaddress)
            e = addr(&var);
        else
            qretain(q);   // the entry's own reference
        VALUE r = run(c.op, {e});
        EXPECT_EQ(r.v_num == q, c.same) << opcodetable[c.op].name << c.viaaddress;
        EXPECT_EQ(r.subtype, c.subtype) << opcodetable[c.op].name << c.viaaddress;
        freevalue(&r);
        EXPECT_EQ(q->links, links) << opcodetable[c.op].name << c.viaaddress;
    }
    freevalue(&var);
}

// The count of references less the one the entry holds; a temporary that nothing
// else holds counts 0.
TEST(OpPred, Links) {
    Fresh f;
    VALUE s = vstr("abc"), n = vnum("12345678901234567890"), c = vcomplex("1", "2");
    for (VALUE *v : {&s, &n, &c}) {
        VALUE copy;
        copyvalue(v, &copy);
        EXPECT_EQ(textof(run(OP_LINKS, {copy})), "1");
        EXPECT_EQ(textof(run(OP_LINKS, {addr(v)})), "1");
    }
    EXPECT_EQ(textof(run(OP_LINKS, {vnum("98765432109876543210")})), "0");
    EXPECT_EQ(textof(run(OP_LINKS, {vnull()})), "NULL");
    EXPECT_EQ(textof(run(OP_LINKS, {vlist({})})), "NULL");
    freevalue(&s);
    freevalue(&n);
    freevalue(&c);
}

TEST(OpPred, IsDefinedAndIsObjType) {
    velktest::ObjReg reg;
    Fresh f;
    etest::StandIns s;
    etest::definefunc("f20", {});
    long element = addelement("x");
    defineobject("point", &element, 1);
    struct {
        int op;
        VALUE v;
        const char *result;
    } cases[] = {
        {OP_ISDEFINED, vstr("abs"), "1"},
        {OP_ISDEFINED, vstr("f20"), "2"},
        {OP_ISDEFINED, vstr("nosuch"), "0"},
        {OP_ISDEFINED, vstr(""), "0"},
        {OP_ISOBJTYPE, vstr("point"), "1"},
        {OP_ISOBJTYPE, vstr("line"), "0"},
    };
    for (auto &c : cases)
        EXPECT_EQ(textof(run(c.op, {c.v})), c.result) << opcodetable[c.op].name;
    // A name with a NUL inside names nothing, though its text up to the NUL would.
    EXPECT_EQ(textof(run(OP_ISDEFINED, {vbytes(std::string("abs\0x", 5))})), "0");
    EXPECT_EQ(textof(run(OP_ISOBJTYPE, {vbytes(std::string("point\0", 6))})), "0");
    etest::stdoutof([] { undefinefunc("f20"); });
}

TEST(OpPred, FatalErrors) {
    Fresh f;
    struct {
        int op;
        VALUE v;
        const char *message;
    } cases[] = {
        {OP_NUMERATOR, vstr("x"), "Numerator of non-number"},
        {OP_DENOMINATOR, vcomplex("1", "1"), "Denominator of non-number"},
        {OP_RE, vstr("x"), "Taking real part of non-number"},
        {OP_IM, vnull(), "Taking imaginary part of non-number"},
        {OP_ISDEFINED, vnum("1"), "Non-string argument for isdefined"},
        {OP_ISOBJTYPE, vnull(), "Non-string argument for isobjtype"},
    };
    for (auto &c : cases) {
        VALUE v = c.v;
        std::string msg = etest::fatal([&] {
            *pushentry() = v;
            opcodetable[c.op].handler.none(nullptr);
        });
        EXPECT_EQ(msg, c.message);
        // The entry is left as it was, for the reset to free.
        EXPECT_EQ(stackptr->type, c.v.type);
        resetvaluestack();
    }
}

} // namespace
