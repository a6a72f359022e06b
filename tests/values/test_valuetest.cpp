// Truth, equality and order of values: a cross-type sample set compared pair by
// pair, the order table, the script's "accept" and "precedes", and signs.
#include <gtest/gtest.h>

#include <set>

#include "values/vtest.h"
#include "support/confcopy.h"
#include "support/qgmp.h"
#include "support/errstate.h"

using namespace velk;
using namespace velktest;

namespace {

// Only their addresses matter here: "vptr 0" and "vptr 1" point at the two cells, so each equals
// its twin and the two are unequal to each other.
VALUE cells[2];
// octs[0] backs "octet 65", and octs[1] backs both "octet 0" and the "optr" pointer, so the two
// records a sample's make builds point at the same octet.
OCTET octs[3] = {65, 0, 65};

// Samples by name; each is made twice, and a sample equals its twin, and equals
// the samples listed in equalpairs, and nothing else.
struct Sample {
    const char *name;
    // Called twice per sample, so every comparison is between separately built records and never
    // between a record and itself.
    VALUE (*make)();
};
// The set covers several values per type so that both same-type and cross-type pairs appear; "65",
// "\"65\"", "\"A\"" and "octet 65" all share a text or an octet code, yet only some of them are
// meant to be equal.
const Sample samples[] = {
    {"null", vnull},
    {"0", [] { return vnum("0"); }},
    {"65", [] { return vnum("65"); }},
    {"65.5", [] { return vnum("131/2"); }},
    {"-1/2", [] { return vnum("-1/2"); }},
    {"big", [] { return vnum("340282366920938463463374607431768211457"); }},
    {"3+2i", [] { return vcom("3", "2"); }},
    {"3+i", [] { return vcom("3", "1"); }},
    {"\"A\"", [] { return vstr("A"); }},
    {"\"AB\"", [] { return vstr("AB"); }},
    {"\"65\"", [] { return vstr("65"); }},
    {"\"\"", [] { return vstr(""); }},
    {"octet 65", [] { return voct(&octs[0]); }},
    {"octet 0", [] { return voct(&octs[1]); }},
    {"error 10001", [] { return verr(10001); }},
    {"error 10002", [] { return verr(10002); }},
    {"file 3", [] { VALUE v = vnull(); v.type = V_FILE; v.v_file = 3; return v; }},
    {"file 4", [] { VALUE v = vnull(); v.type = V_FILE; v.v_file = 4; return v; }},
    {"rand", [] { return vtyped(V_RAND_STATE, randcopy(&randstate)); }},
    {"random", [] { return vtyped(V_RANDOM_STATE, randomcopy(&random_pregen[3])); }},
    {"oldstd", [] { return vtyped(V_CONFIG_STATE, config_copy(&oldstd)); }},
    {"newstd", [] { return vtyped(V_CONFIG_STATE, config_copy(&newstd)); }},
    {"vptr 0", [] { return vtyped(V_VPTR, &cells[0]); }},
    {"vptr 1", [] { return vtyped(V_VPTR, &cells[1]); }},
    {"optr", [] { return vtyped(V_OPTR, &octs[1]); }},
    {"nptr", [] { return vtyped(V_NPTR, &_qone_); }},
};
// Only octets equal values of another type. Octet 65 equals both the number 65 and the string "A",
// yet those two are not paired, so equality is not transitive through the octet; octet 0 equals
// neither "" nor null.
const std::set<std::pair<std::string, std::string>> equalpairs = {
    {"65", "octet 65"}, {"\"A\"", "octet 65"}, {"0", "octet 0"},
};

bool equalnames(const std::string &a, const std::string &b) {
    // The set holds each pair in one order only, so both orders are looked up.
    return a == b || equalpairs.count({a, b}) || equalpairs.count({b, a});
}

TEST(ValueCompare, EveryPairOfTheSampleSetIsSymmetric) {
    std::vector<VALUE> a, b;
    for (const Sample &s : samples) {
        a.push_back(s.make());
        b.push_back(s.make());
    }
    size_t n = a.size();
    for (size_t i = 0; i < n; i++) {
        for (size_t j = 0; j < n; j++) {
            // comparevalue gives 0 for equal and 1 for unequal, so want is the negation; for "65"
            // : "octet 65" the pair is listed and want is 0.
            int want = !equalnames(samples[i].name, samples[j].name);
            std::string pair = std::string(samples[i].name) + " : " + samples[j].name;
            // Comparing against the other record in both directions checks twin equality and
            // symmetry together.
            EXPECT_EQ(comparevalue(&a[i], &b[j]), want) << pair;
            EXPECT_EQ(comparevalue(&b[j], &a[i]), want) << pair << " swapped";
        }
        EXPECT_EQ(comparevalue(&a[i], &a[i]), 0);
    }
    for (size_t i = 0; i < n; i++) {
        freevalue(&a[i]);
        freevalue(&b[i]);
    }
}

TEST(ValueCompare, OctetsAgainstNumbersAndStrings) {
    // o and p hold the same octet at different addresses, so comparing them checks the content
    // rather than the address.
    OCTET o = 65, p = 65, z = 0;
    VALUE ov = voct(&o), pv = voct(&p), zv = voct(&z);
    struct {
        VALUE v;
        int want;
    } cases[] = {
        {vnum("65"), 0}, {vnum("131/2"), 1}, {vnum("321"), 1}, {vnum("-191"), 1},
        {vstr("A"), 0}, {vstr("AB"), 1}, {vstr(""), 1}, {vcom("65", "1"), 1},
        {verr(65), 1}, {vnull(), 1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(comparevalue(&ov, &c.v), c.want) << show(&c.v);
        EXPECT_EQ(comparevalue(&c.v, &ov), c.want) << show(&c.v);
        freevalue(&c.v);
    }
    EXPECT_EQ(comparevalue(&ov, &pv), 0);
    EXPECT_EQ(comparevalue(&ov, &zv), 1);
    // vstrn is needed because vstr measures with strlen and would build the empty string, which
    // does not equal octet 0.
    VALUE nul = vstrn("\0", 1);
    EXPECT_EQ(comparevalue(&zv, &nul), 0);
    freevalue(&nul);
}

TEST(ValueTest, TruthByType) {
    StandIns s;
    OCTET o0 = 0, o1 = 1;
    // Static so that its address stays valid as the payload of the "address" case.
    static RAND r;
    struct {
        const char *name;
        VALUE v;
        int want;
    } cases[] = {
        {"null", vnull(), 0},
        {"0", vnum("0"), 0},
        {"-1/3", vnum("-1/3"), 1},
        {"complex", vcom("0", "1"), 1},
        {"empty string", vstr(""), 0},
        {"NULs", vstrn("\0\0\0", 3), 0},
        {"NUL then x", vstrn("\0x", 2), 1},
        {"octet 0", voct(&o0), 0},
        {"octet 1", voct(&o1), 1},
        {"error", verr(10001), 1},
        {"system error", verr(1), 1},
        {"empty list", vlist({}), 0},
        {"list of falsehoods", vlist({vnum("0"), vstr(""), vnull()}), 0},
        {"list with a truth", vlist({vnum("0"), vnum("2")}), 1},
        {"list of an empty list", vlist({vlist({})}), 0},
        {"rand", vtyped(V_RAND_STATE, randcopy(&r)), 1},
        {"config", vtyped(V_CONFIG_STATE, config_copy(&newstd)), 1},
        {"address", vtyped(V_ADDRESS, &r), 1},
        {"pointer", vtyped(V_VPTR, nullptr), 1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(testvalue(&c.v), c.want) << c.name;
        // The V_ADDRESS value does not own &r, so it is not freed.
        if (c.v.type != V_ADDRESS)
            freevalue(&c.v);
    }
    VALUE f = vnull();
    f.type = V_FILE;
    f.v_file = 2;   // standard error is open from the start
    EXPECT_EQ(testvalue(&f), 1);
    f.v_file = 8;
    // A file value tests true only for an id that is open: id 2 gives 1, and id 8 gives 0 here.
    EXPECT_EQ(testvalue(&f), 0);
}

// relvalue's result as text: "null", a rational, or "r,s" for a complex result.
std::string rel(VALUE *a, VALUE *b) {
    VALUE r;
    // An impossible type, so a relvalue that never writes r shows up as "type 99" instead of as a
    // stale value.
    r.type = 99;
    relvalue(a, b, &r);
    std::string out;
    if (r.type == V_NULL)
        out = "null";
    else if (r.type == V_RATIONAL)
        out = qstr(r.v_num);
    else if (r.type == V_COMPLEX)
        out = qstr(r.v_com->real) + "," + qstr(r.v_com->imag);
    else
        out = "type " + std::to_string(r.type);
    // Every result, whatever its type, must come back with subtype 0.
    EXPECT_EQ(r.subtype, 0);
    freevalue(&r);
    return out;
}

TEST(ValueRel, OrderTable) {
    OCTET o65 = 65, o66 = 66, o0 = 0;
    // Local arrays give addresses in a known order for the pointer cases.
    OCTET block[4];
    VALUE cells2[3];
    struct {
        VALUE a, b;
        const char *want, *back;   // a against b, and b against a
    } cases[] = {
        {vnum("2"), vnum("3"), "-1", "1"},
        {vnum("-1/2"), vnum("-1/2"), "0", "0"},
        {vcom("3", "2"), vcom("3", "1"), "0,1", "0,-1"},
        {vcom("3", "2"), vcom("4", "2"), "-1", "1"},
        {vnum("1"), vcom("1", "1"), "0,-1", "0,1"},
        {vnum("2"), vcom("1", "-5"), "1,1", "-1,-1"},
        {vnum("65"), voct(&o65), "0", "0"},
        {vnum("131/2"), voct(&o65), "1", "-1"},
        {vcom("65", "-1"), voct(&o65), "0,-1", "0,1"},
        {voct(&o65), voct(&o66), "-1", "1"},
        {vstr("ab"), vstr("abc"), "-1", "1"},
        {vstr("\xff"), vstr("a"), "1", "-1"},
        {vstr("A"), voct(&o65), "0", "0"},
        {vstr("AB"), voct(&o65), "1", "-1"},
        {vstr(""), voct(&o0), "-1", "1"},
        {vstr("B"), voct(&o65), "1", "-1"},
        {vstr("@zz"), voct(&o65), "-1", "1"},
        {vtyped(V_VPTR, &cells2[0]), vtyped(V_VPTR, &cells2[2]), "-1", "1"},
        {vtyped(V_OPTR, &block[3]), vtyped(V_OPTR, &block[1]), "1", "-1"},
        {vnum("1"), vstr("1"), "null", "null"},
        {vnull(), vnull(), "null", "null"},
        {verr(10001), vnum("1"), "null", "null"},
        {vtyped(V_VPTR, &cells2[0]), vtyped(V_OPTR, &block[0]), "null", "null"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(rel(&c.a, &c.b), c.want) << show(&c.a) << " : " << show(&c.b);
        EXPECT_EQ(rel(&c.b, &c.a), c.back) << show(&c.b) << " : " << show(&c.a);
        for (VALUE *v : {&c.a, &c.b})
            if (v->type != V_VPTR && v->type != V_OPTR)
                freevalue(v);
    }
}

TEST(ValueRel, PrecedesWithoutAScriptFunction) {
    StandIns s;
    struct {
        VALUE a, b;
        int want;
    } cases[] = {
        {vnum("2"), vnum("3"), 1},
        {vnum("3"), vnum("2"), 0},
        {vnum("3"), vnum("3"), 0},
        {vnum("7"), vstr("1"), 1},      // unordered: type 2 before type 5
        {vstr("1"), vnum("7"), 0},
        {vnull(), verr(10001), 0},      // type 0 is not below a negative type
        {verr(10001), vnull(), 1},
        {vcom("9", "1"), vcom("1", "2"), 1},   // the imaginary part first
        {vcom("1", "2"), vcom("9", "1"), 0},
        {vcom("1", "2"), vcom("9", "2"), 1},   // equal imaginary parts: the real ones
    };
    for (auto &c : cases) {
        EXPECT_EQ(precvalue(&c.a, &c.b), c.want) << show(&c.a) << " : " << show(&c.b);
        freevalue(&c.a);
        freevalue(&c.b);
    }
    // precvalue may add the name "precedes" to the function table and nothing else; the name is
    // expected only if the table did not know it before.
    EXPECT_EQ(s.registered(), s.newamong({"precedes"}));
}

TEST(ValueRel, ScriptFunctionsDecideMatchAndOrder) {
    StandIns s;
    VALUE a = vnum("1"), b = vstr("x");
    // With no "accept" defined, the number 1 and the string "x" do not match.
    EXPECT_EQ(acceptvalue(&a, &b), 0);
    // Static so that the lambdas, which capture nothing, can record the argument pointers.
    static VALUE *seen[2];
    s.functions["accept"] = [](VALUE **args, int argc) {
        EXPECT_EQ(argc, 2);
        seen[0] = args[0];
        seen[1] = args[1];
        return vstr("yes");
    };
    Live before = live();
    EXPECT_EQ(acceptvalue(&a, &b), 1);
    EXPECT_TRUE(live() == before);   // the function's result was released
    // The function receives the caller's own records, not copies.
    EXPECT_EQ(seen[0], &a);
    EXPECT_EQ(seen[1], &b);
    // A result of a list holding only 0 tests false, so a does not precede b; an error result
    // tests true.
    s.functions["precedes"] = [](VALUE **, int) { return vlist({vnum("0")}); };
    EXPECT_EQ(precvalue(&a, &b), 0);
    s.functions["precedes"] = [](VALUE **, int) { return verr(10001); };
    EXPECT_EQ(precvalue(&b, &a), 1);
    freevalue(&a);
    freevalue(&b);
}

TEST(ValueRel, ObjectsUseTheirRoutines) {
    StandIns s;
    static std::vector<std::string> calls;
    s.functions["vt_cmp"] = [](VALUE **, int) { calls.push_back("cmp"); return vnum("5"); };
    s.functions["vt_test"] = [](VALUE **, int) { calls.push_back("test"); return vnum("0"); };
    s.functions["vt_rel"] = [](VALUE **, int) { calls.push_back("rel"); return vnum("1"); };
    VALUE o = vobj(tobjtype("vt", {"x"}), {}), n = vnum("2");
    // The cmp routine's 5 becomes 1 even for the same object, since the routine runs before any
    // same-value shortcut.
    EXPECT_EQ(comparevalue(&o, &o), 1);   // the routine comes before the same-value rule
    EXPECT_EQ(comparevalue(&n, &o), 1);
    EXPECT_EQ(testvalue(&o), 0);
    EXPECT_EQ(rel(&n, &o), "1");
    // Each operation called its type's routine exactly once, in this order.
    EXPECT_EQ(calls, (std::vector<std::string>{"cmp", "cmp", "test", "rel"}));
    freevalue(&n);
    freevalue(&o);
}

TEST(ValueSign, ByType) {
    ErrState saved;
    // A zero count means the final check counts only the errors raised in this test.
    errcount = 0;
    errmax = -1;
    OCTET o0 = 0, o9 = 9;
    struct {
        VALUE v;
        const char *want;   // "r" or "r,s"; "type n" for others
        uint16_t subtype;
    } cases[] = {
        {vnum("-3/4"), "-1", V_NOCHANGE},
        {vnum("0"), "0", V_NOCHANGE},
        {vcom("2", "-3"), "1,-1", 0},
        {vcom("0", "1/9"), "0,1", 0},
        {voct(&o0), "0", 0},
        {voct(&o9), "1", 0},
        {vnull(), "type 0", 0},
        {verr(10002), "type -10002", 0},
        {vstr("x"), "type -10046", 0},
    };
    for (auto &c : cases) {
        // Set on every input: a rational's sign keeps the input subtype, while the sign of every
        // other type comes out with subtype 0.
        c.v.subtype = V_NOCHANGE;
        VALUE r;
        sgnvalue(&c.v, &r);
        // An error input passes through as its own type without being raised; only the string
        // produces a new error.
        std::string got = r.type == V_RATIONAL  ? qstr(r.v_num)
                          : r.type == V_COMPLEX ? qstr(r.v_com->real) + "," + qstr(r.v_com->imag)
                                                : "type " + std::to_string(r.type);
        EXPECT_EQ(got, c.want) << show(&c.v);
        EXPECT_EQ(r.subtype, c.subtype) << show(&c.v);
        freevalue(&r);
        freevalue(&c.v);
    }
    EXPECT_EQ(errcount, 1);   // only the string raised; the error was passed on
    VALUE m = signtovalue(-7), z = signtovalue(0), p = signtovalue(3);
    // Any negative, zero or positive maps onto the shared constants -1, 0 or 1.
    EXPECT_EQ(m.v_num, &_qnegone_);
    EXPECT_EQ(z.v_num, &_qzero_);
    EXPECT_EQ(p.v_num, &_qone_);
    for (VALUE *v : {&m, &z, &p})
        freevalue(v);
}

} // namespace
