// Seed material: a non-negative integer rational below 2^64 that changes from
// call to call.
#include <gtest/gtest.h>

#include "rational/qmath.h"
#include "support/qgmp.h"

using namespace velk;
using namespace velktest;

TEST(Seed, DiffersBetweenCallsAndFitsSixtyFourBits) {
    Q a(entropy_seed()), b(entropy_seed());
    for (NUMBER *q : {(NUMBER *)a, (NUMBER *)b}) {
        ASSERT_TRUE(qvalid(q));
        EXPECT_TRUE(qisint(q));
        EXPECT_FALSE(qisneg(q));
        EXPECT_LE(q->num.len, 2);
    }
    EXPECT_NE(qcmp(a, b), 0);
}
