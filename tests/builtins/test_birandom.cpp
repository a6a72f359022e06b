// Random builtins through the dispatcher: the draws of both generators against the
// integer layer on the same states and against published Blum vectors, saved states
// restoring a stream, bit skips, permutations with the generator's own exchanges,
// seeding by every kind of argument, and every fatal message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bioutcome.h"
#include "support/errstate.h"
#include "support/qgmp.h"
#include "support/zgmp.h"
#include "values/matrix.h"

using namespace velk;
using namespace velktest;

namespace {

class RandomBuiltins : public ::testing::Test {
  protected:
    ErrState es;   // the fatal refusals set the last error number
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        RAND blank{};
        randfree(zsetrand(&blank));
        random_libvelk_cleanup();
    }
};

// A call with rational arguments given as text.
std::string callq(const char *name, std::vector<const char *> args) {
    Args a;
    for (const char *t : args)
        a.v.push_back(vnum(t));
    return outcome(name, a);
}

std::string zdec(ZVALUE z) {
    MQ m;
    NUMBER *q = qfromz(z);
    tompq(m, q);
    qrelease(q);
    char *s = mpq_get_str(nullptr, 10, m);
    std::string r(s);
    free(s);
    return r;
}

std::string hexdec(const char *hex) {
    M m;
    mpz_set_str(m, hex, 16);
    char *s = mpz_get_str(nullptr, 10, m);
    std::string r(s);
    free(s);
    return r;
}

// Each form of the four drawing builtins equals the integer layer's draw from the
// same state, over a stream long enough to cross the generators' internal skips.
TEST_F(RandomBuiltins, DrawsAreTheIntegerLayers) {
    Args seed{vnum("12345678901234567")};
    VALUE old = call("srand", seed);
    freevalue(&old);
    old = call("srandom", seed);
    freevalue(&old);
    struct FORM {
        const char *name;
        std::vector<const char *> args;
        std::function<std::string()> direct;
    };
    auto range = [](void (*f)(ZVALUE, ZVALUE, ZVALUE *), const char *lo, const char *hi) {
        Q a(toq(lo)), b(toq(hi));
        ZVALUE r;
        f(a->num, b->num, &r);
        return zdec(r);
    };
    auto bits = [](void (*f)(long, ZVALUE *), long n) {
        ZVALUE r;
        f(n, &r);
        return zdec(r);
    };
    const FORM forms[] = {
        {"rand", {}, [&] { return bits(zrand, 64); }},
        {"rand", {"1000"}, [&] { return range(zrandrange, "0", "1000"); }},
        {"rand", {"340282366920938463463374607431768211457"},
         [&] { return range(zrandrange, "0", "340282366920938463463374607431768211457"); }},
        {"rand", {"-50", "-7"}, [&] { return range(zrandrange, "-50", "-7"); }},
        {"rand", {"3", "4"}, [&] { return range(zrandrange, "3", "4"); }},
        {"randbit", {}, [&] { return bits(zrand, 1); }},
        {"randbit", {"0"}, [&] { return bits(zrand, 0); }},
        {"randbit", {"77"}, [&] { return bits(zrand, 77); }},
        {"randbit", {"1000"}, [&] { return bits(zrand, 1000); }},
        {"random", {}, [&] { return bits(zrandom, 64); }},
        {"random", {"1000"}, [&] { return range(zrandomrange, "0", "1000"); }},
        {"random", {"-50", "-7"}, [&] { return range(zrandomrange, "-50", "-7"); }},
        {"randombit", {}, [&] { return bits(zrandom, 1); }},
        {"randombit", {"77"}, [&] { return bits(zrandom, 77); }},
    };
    for (int round = 0; round < 40; round++) {
        for (const FORM &f : forms) {
            RAND *r = randcopy(&randstate);
            RANDOM *b = randomcopy(&blum);
            std::string got = callq(f.name, f.args);
            RAND *r2 = zsetrand(r);
            RANDOM *b2 = zsetrandom(b);
            std::string want = f.direct();
            EXPECT_EQ(randcmp(r2, &randstate), FALSE) << f.name;
            EXPECT_EQ(randomcmp(b2, &blum), 0) << f.name;
            randfree(r);
            randfree(r2);
            randomfree(b);
            randomfree(b2);
            ASSERT_EQ(got, want) << f.name << " round " << round;
        }
    }
}

// The generators' published outputs: the unseeded subtractive-100 state's first
// word from its tables, and Blum sets 1 and 10 from seed 0.
TEST_F(RandomBuiltins, KnownVectors) {
    RAND s = init_randstate;
    s.j = (s.j + 1) % 100;
    s.k = (s.k + 1) % 100;
    s.table[s.k] -= s.table[s.j];
    FULL v = s.table[s.k];
    EXPECT_EQ(callq("rand", {}), std::to_string(s.shuffle[v >> 56]));

    EXPECT_EQ(callq("srandom", {"0", "1"}).substr(0, 5), "type ");
    EXPECT_EQ(callq("randombit", {"5"}), "19");
    EXPECT_EQ(callq("randombit", {"5"}), "7");
    callq("srandom", {"0", "1"});
    EXPECT_EQ(callq("random", {"340282366920938463463374607431768211456"}),
              hexdec("99f1068733f1065ab83d86be4012be01"));
    callq("srandom", {"0", "10"});
    EXPECT_EQ(callq("randombit", {"128"}), hexdec("938f59951e8c35a5dbe996eca3e31a63"));
    // srandom(0) brings back the default state, the same as no seeding at all
    callq("srandom", {"0"});
    std::string a = callq("random", {});
    random_libvelk_cleanup();
    EXPECT_EQ(callq("random", {}), a);
}

// srand(5); s = srand(); draws; srand(s): the same draws again. The same for
// srandom, and a state from srand(n) is the one before the seeding.
TEST_F(RandomBuiltins, SavedStatesRestoreTheStream) {
    for (const char *gen : {"srand", "srandom"}) {
        SCOPED_TRACE(gen);
        bool sub = gen[1] == 'r' && gen[5] == 0;
        const char *draw = sub ? "rand" : "random";
        const char *drawbit = sub ? "randbit" : "randombit";
        callq(gen, {sub ? "5" : "1099511627781"});
        Args none;
        VALUE saved = call(gen, none);
        ASSERT_EQ(saved.type, sub ? V_RAND_STATE : V_RANDOM_STATE);
        auto next = [&](int i) {
            return i % 3 ? callq(draw, {i % 2 ? "1000000007" : "13"}) : callq(drawbit, {"13"});
        };
        std::vector<std::string> first;
        for (int i = 0; i < 30; i++)
            first.push_back(next(i));
        Args back{saved};
        VALUE before = call(gen, back);
        for (int i = 0; i < 30; i++)
            EXPECT_EQ(next(i), first[i]) << i;
        // the restore handed back the state the first draws ended in, which the
        // second run ends in too
        if (sub)
            EXPECT_EQ(randcmp(before.v_rand, &randstate), FALSE);
        else
            EXPECT_EQ(randomcmp(before.v_random, &blum), 0);
        freevalue(&before);
    }
}

// randbit(-n) answers n and advances the stream by exactly n bits: the bits that
// follow are the low bits of one draw of the whole length.
TEST_F(RandomBuiltins, NegativeBitCountsSkip) {
    for (const char *name : {"randbit", "randombit"}) {
        SCOPED_TRACE(name);
        const char *seeder = name[4] == 'b' ? "srand" : "srandom";
        for (long skip : {1L, 10L, 63L, 64L, 65L, 200L}) {
            const char *seed = seeder[5] ? "77777777777" : "77";
            callq(seeder, {seed});
            long total = skip + 40;
            Q whole(toq(callq(name, {std::to_string(total).c_str()}).c_str()));
            callq(seeder, {seed});
            EXPECT_EQ(callq(name, {std::to_string(-skip).c_str()}), std::to_string(skip));
            Q tail(toq(callq(name, {"40"}).c_str()));
            MQ w = tompq(whole), t = tompq(tail);
            mpz_fdiv_r_2exp(mpq_numref(w), mpq_numref(w), 40);
            EXPECT_EQ(mpz_cmp(mpq_numref(w), mpq_numref(t)), 0) << skip;
        }
    }
}

VALUE listof(long n) {
    VALUE v{};
    v.type = V_LIST;
    v.v_list = listalloc();
    for (long i = 0; i < n; i++) {
        VALUE e{};
        e.type = V_RATIONAL;
        e.v_num = itoq(i);
        insertlistlast(v.v_list, &e);
        freevalue(&e);
    }
    return v;
}

VALUE matof(long n) {
    VALUE v{};
    v.type = V_MATRIX;
    v.v_mat = matalloc(n);
    v.v_mat->dim = 1;
    v.v_mat->max[0] = n - 1;
    for (long i = 0; i < n; i++) {
        v.v_mat->table[i].type = V_RATIONAL;
        v.v_mat->table[i].v_num = itoq(i);
    }
    return v;
}

std::vector<long> elements(const VALUE &v) {
    std::vector<long> out;
    if (v.type == V_LIST) {
        for (LISTELEM *e = v.v_list->first; e; e = e->next)
            out.push_back(qtoi(e->value.v_num));
    } else {
        for (long i = 0; i < v.v_mat->size; i++)
            out.push_back(qtoi(v.v_mat->table[i].v_num));
    }
    return out;
}

// randperm of a list or a matrix: a permuted copy made by the generator's own
// draws (a list from its end, a matrix from its start), the argument untouched, and
// the same permutation again from the same seed.
TEST_F(RandomBuiltins, RandpermPermutes) {
    for (bool list : {true, false}) {
        for (long n : {0L, 1L, 2L, 3L, 10L, 1000L}) {
            SCOPED_TRACE((list ? "list " : "matrix ") + std::to_string(n));
            Args arg{list ? listof(n) : matof(n)};
            callq("srand", {"31"});
            RAND *start = randcopy(&randstate);
            VALUE p = call("randperm", arg);
            ASSERT_EQ(p.type, list ? V_LIST : V_MATRIX);
            std::vector<long> got = elements(p);
            freevalue(&p);

            std::vector<long> want(n);
            for (long i = 0; i < n; i++)
                want[i] = i;
            randfree(zsetrand(start));
            if (list) {
                for (long i = n; i > 1; i--)
                    std::swap(want[i - 1], want[irand(i)]);
            } else {
                for (long k = 0; n - k >= 2; k++)
                    std::swap(want[k], want[k + irand(n - k)]);
            }
            randfree(start);
            EXPECT_EQ(got, want);
            std::vector<long> ident(n);
            for (long i = 0; i < n; i++)
                ident[i] = i;
            EXPECT_EQ(elements(arg.v[0]), ident);

            callq("srand", {"31"});
            p = call("randperm", arg);
            EXPECT_EQ(elements(p), got);
            freevalue(&p);
        }
    }
}

// A list of mixed values permuted by the builtin equals listcopy and listrandperm
// from the same state, value for value; the argument keeps its values.
TEST_F(RandomBuiltins, RandpermOfAListIsTheListLayersPermutation) {
    for (long n : {2L, 5L, 64L, 3000L}) {
        VALUE l{};
        l.type = V_LIST;
        l.v_list = listalloc();
        for (long i = 0; i < n; i++) {
            VALUE e = i % 3 == 0 ? vstr(std::to_string(i).c_str())
                      : i % 3 == 1 ? vnum((std::to_string(i) + "/7").c_str())
                                   : listof(i % 5);
            insertlistlast(l.v_list, &e);
            freevalue(&e);
        }
        Args arg{l};
        callq("srand", {"4242"});
        RAND *start = randcopy(&randstate);
        VALUE got = call("randperm", arg);
        randfree(zsetrand(start));
        randfree(start);
        LIST *want = listcopy(l.v_list);
        listrandperm(want);
        ASSERT_EQ(got.type, V_LIST);
        ASSERT_EQ(got.v_list->count, n);
        LISTELEM *a = got.v_list->first, *b = want->first;
        for (long i = 0; i < n; i++, a = a->next, b = b->next)
            ASSERT_EQ(comparevalue(&a->value, &b->value), 0) << n << " at " << i;
        VALUE w{};
        w.type = V_LIST;
        w.v_list = want;
        freevalue(&w);
        freevalue(&got);
        LISTELEM *e = l.v_list->first;
        for (long i = 0; i < n; i++, e = e->next)
            if (i % 3 == 0) {
                ASSERT_EQ(std::string(e->value.v_str->text), std::to_string(i));
            }
    }
}

VALUE matwords(long n, bool allints) {
    VALUE v = matof(n);
    if (!allints) {
        qrelease(v.v_mat->table[n / 2].v_num);
        v.v_mat->table[n / 2].v_num = toq("1/2");
    }
    return v;
}

// srand of a matrix seeds from its elements; srand and srandom of a state install
// it; srandom of an integer seeds the residue; the results are the states before.
TEST_F(RandomBuiltins, SeedingByEveryKind) {
    Args m{matwords(100, true)};
    VALUE before = call("srand", m);
    EXPECT_EQ(before.type, V_RAND_STATE);
    EXPECT_EQ(randcmp(before.v_rand, &init_randstate), FALSE);   // unseeded before
    freevalue(&before);
    std::string a = callq("rand", {});
    callq("srand", {"9"});
    before = call("srand", m);
    freevalue(&before);
    EXPECT_EQ(callq("rand", {}), a);

    Args few{matwords(99, true)}, frac{matwords(100, false)};
    EXPECT_EQ(outcome("srand", few), "!matrix for srand has < 100 elements");
    EXPECT_EQ(outcome("srand", frac), "!matrix for srand must contain ints");
    EXPECT_EQ(callq("srand", {"-1"}), "!neg seeds for srand reserved for future use");

    callq("srandom", {"123456789012"});
    std::string r1 = callq("random", {});
    callq("srandom", {"123456789012"});
    EXPECT_EQ(callq("random", {}), r1);
    EXPECT_EQ(callq("srandom", {"0", "2", "3", "20"}).substr(0, 5), "type ");
    std::string blum4 = callq("random", {});
    callq("srandom", {"0", "2", "3", "-20"});   // a negative count skips the trial division
    EXPECT_EQ(callq("random", {}), blum4);
}

TEST_F(RandomBuiltins, FatalMessages) {
    struct CASE {
        const char *name;
        std::vector<const char *> args;
        const char *msg;
    };
    const CASE cases[] = {
        {"rand", {"0"}, "rand limit must > 0"},
        {"rand", {"-3"}, "rand limit must > 0"},
        {"rand", {"1/2"}, "rand limit must be an integer"},
        {"rand", {"1/2", "3"}, "rand range must be integers"},
        {"rand", {"1", "7/2"}, "rand range must be integers"},
        {"rand", {"5", "5"}, "srand low range >= beyond range"},
        {"randbit", {"2147483648"}, "huge rand bit count"},
        {"randbit", {"-2147483648"}, "huge rand bit count"},
        {"randbit", {"18446744073709551616"}, "huge rand bit count"},
        {"randbit", {"1/2"}, "rand bit count must be an integer"},
        {"random", {"0"}, "random limit must > 0"},
        {"random", {"1/2"}, "random limit must be an integer"},
        {"random", {"1/2", "3"}, "random range must be integers"},
        {"random", {"9", "5"}, "srand low range >= beyond range"},
        {"randombit", {"2147483648"}, "huge random bit count"},
        {"randombit", {"-1/2"}, "random bit count must be an integer"},
        {"srand", {"1/2"}, "srand number seed must be an integer"},
        {"srandom", {"1/2"}, "srandom number seed must be an integer"},
        {"srandom", {"1", "2", "3"}, "bad arg count to srandom()"},
        {"srandom", {"1/2", "2"}, "srandom seed must be an integer"},
        {"srandom", {"1", "1/2"}, "srandom Blum modulus must be an integer"},
        {"srandom", {"1/2", "1/2", "1/2", "1/2"}, "srandom seed must be an integer"},
        {"srandom", {"1", "1/2", "1/2", "1/2"}, "srandom 2nd arg must be an integer"},
        {"srandom", {"1", "2", "1/2", "1/2"}, "srandom 3rd arg must be an integer"},
        {"srandom", {"1", "2", "3", "1/2"}, "srandom 4th arg must be an integer"},
        {"srandom", {"1", "2", "3", "16777216"}, "srandom trials count is excessive"},
        {"srandom", {"1", "2", "3", "-16777216"}, "srandom trials count is excessive"},
        {"srandom", {"1", "0"}, "srandom newn == 0 reserved for future use"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(callq(c.name, c.args), std::string("!") + c.msg) << c.name;
    Args s{vstr("x")};
    EXPECT_EQ(outcome("srand", s), "!illegal type of arg passed to srand()");
    EXPECT_EQ(outcome("srandom", s), "!illegal type of arg passed to srandom()");
    EXPECT_EQ(outcome("randperm", s), "!Bad argument type for randperm");
    Args n{vnum("5")};
    EXPECT_EQ(outcome("randperm", n), "!Bad argument type for randperm");
    Args s2{vstr("x"), vnum("5")};
    EXPECT_EQ(outcome("srandom", s2), "!srandom seed must be an integer");
}

// seed() is fresh material below 2^64, and reading it touches neither generator.
TEST_F(RandomBuiltins, SeedIsBelow2To64) {
    RAND *r = randcopy(&randstate);
    for (int i = 0; i < 5; i++) {
        Args none;
        VALUE v = call("seed", none);
        ASSERT_EQ(v.type, V_RATIONAL);
        EXPECT_TRUE(qisint(v.v_num));
        EXPECT_FALSE(qisneg(v.v_num));
        EXPECT_LE(v.v_num->num.len, 2);
        freevalue(&v);
    }
    EXPECT_EQ(randcmp(r, &randstate), FALSE);
    randfree(r);
}

} // namespace
