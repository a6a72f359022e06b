// Operations stopped by "Calculation aborted" where they touch the process-wide
// caches (powers of ten, the reciprocal of the last modulus, the conversion scratch,
// the Blum stream): every later call must still be right.
#include <gtest/gtest.h>

#include <string>

#include "integer/zmath.h"
#include "support/catch.h"
#include "support/zgmp.h"
#include "support/zhunt.h"
#include "values/config.h"

using namespace velk;
using namespace velktest;

namespace {

// The operation under test and its operands; results stay in `out` so that a normal
// return leaves nothing behind.
struct Job {
    int op;
    ZVALUE a, b, c;
    const char *text;
    ZVALUE out;
};

void runjob(void *p) {
    Job *j = static_cast<Job *>(p);
    switch (j->op) {
    case 0: ztenpow(j->a.digits[0], &j->out); break;
    case 1: zpowermod(j->a, j->b, j->c, &j->out); break;
    case 2: {
        math_divert();
        zprintval(j->a, 0, 0);
        free(math_undivert());
        break;
    }
    case 3: atoz(j->text, &j->out); break;
    default: zrandom(j->a.digits[0], &j->out); break;
    }
}

// Runs the job with every allocation refused; it must stop with the abort message.
void aborted(Job *j) {
    j->out = _zero_;
    math_abort_request = 1;
    std::string msg;
    bool finished = run_catching(runjob, j, &msg);
    math_abort_request = 0;
    ASSERT_FALSE(finished) << "operation " << j->op;
    ASSERT_EQ(msg, "Calculation aborted") << "operation " << j->op;
    zrelease(j->out);
    j->out = _zero_;
}

struct OwnConf {
    CONFIG copy;
    CONFIG *saved;
    OwnConf() : copy(newstd), saved(conf) { conf = &copy; }
    ~OwnConf() {
        conf = saved;
        math_dropdiverts();
    }
};

} // namespace

TEST(ZHuntAbort, PowersOfTenStillRight) {
    for (long e : {5000L, 40000L}) {
        Z ze;
        itoz(e, ze.out());
        Job j{0, ze, _zero_, _zero_, nullptr, _zero_};
        aborted(&j);
        Z got;
        ztenpow(e, got.out());
        M want;
        mpz_ui_pow_ui(want, 10, e);
        ASSERT_TRUE(same(got, want)) << e;
        int exact = 0;
        ASSERT_EQ(zlog10(got, &exact), e);
        ASSERT_EQ(exact, 1);
    }
}

TEST(ZHuntAbort, ReciprocalOfTheLastModulusStillRight) {
    OwnConf oc;
    Operands ops(801);
    M m1, m2, base, e, w;
    ops.magnitude(m1, 30);
    ops.magnitude(m2, 31);
    ops.magnitude(base, 20);
    ops.magnitude(e, 3);
    Z z1(toz(m1)), z2(toz(m2)), zb(toz(base)), ze(toz(e));
    for (int round = 0; round < 3; round++) {
        Z r1, r2;
        zpowermod(zb, ze, z1, r1.out());  // caches m1
        mpz_powm(w, base, e, m1);
        ASSERT_TRUE(same(r1, w)) << round;
        Job j{1, zb, ze, z2, nullptr, _zero_};
        aborted(&j);  // dropped m1, stopped before m2 was cached
        zpowermod(zb, ze, z2, r2.out());
        mpz_powm(w, base, e, m2);
        ASSERT_TRUE(same(r2, w)) << round;
        zpowermod(zb, ze, z1, r1.out());
        mpz_powm(w, base, e, m1);
        ASSERT_TRUE(same(r1, w)) << round;
    }
}

TEST(ZHuntAbort, ConversionScratchStillRight) {
    OwnConf oc;
    Operands ops(802);
    for (long digits : {300L, 3000L}) {
        M m;
        ops.magnitude(m, digits);
        Z z(toz(m));
        std::string text = dec(m);
        Job print{2, z, _zero_, _zero_, nullptr, _zero_};
        aborted(&print);
        math_dropdiverts();
        Job parse{3, _zero_, _zero_, _zero_, text.c_str(), _zero_};
        aborted(&parse);
        math_divert();
        zprintval(z, 0, 0);
        char *t = math_undivert();
        EXPECT_EQ(std::string(t), text) << digits;
        free(t);
        Z back;
        atoz(text.c_str(), back.out());
        EXPECT_TRUE(same(back, m)) << digits;
    }
}

TEST(ZHuntAbort, BlumStreamUnmovedByARefusedDraw) {
    Z seed, set;
    itoz(0, seed.out());
    itoz(20, set.out());
    randomfree(zsrandom2(seed, set));
    Z burn;
    zrandom(13, burn.out());
    RANDOM *before = randomcopy(&blum);
    Z bits;
    itoz(500, bits.out());
    Job j{4, bits, _zero_, _zero_, nullptr, _zero_};
    aborted(&j);
    EXPECT_EQ(randomcmp(&blum, before), FALSE);
    randomfree(before);
}
