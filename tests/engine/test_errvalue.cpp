// Error values: the type a number gives, the last error recorded, and counting
// against errmax, at the edges of both.
#include <gtest/gtest.h>

#include <climits>

#include "engine/engine.h"
#include "support/qcheck.h"
#include "support/errstate.h"

using namespace velk;
using namespace velktest;

namespace {

// As the process starts, before any test made an error value.
struct AtLoad {
    int64_t max = errmax;
    int32_t count = errcount;
    int no = velk_errno;
};
const AtLoad at_load;

TEST(ErrorValue, StartValues) {
    EXPECT_EQ(at_load.max, 20);
    EXPECT_EQ(at_load.count, 0);
    EXPECT_EQ(at_load.no, 0);
}

TEST(ErrorValue, TypeAndRecordedNumber) {
    ErrState saved;
    errmax = -1;
    struct {
        int e;
        int16_t type;
        int recorded;
        int counted;
    } cases[] = {
        {1, -1, 1, 1},
        {9999, -9999, 9999, 1},
        {10001, -10001, 10001, 1},
        {32767, -32767, 32767, 1},
        {32768, -32767, 32768, 1},       // beyond the largest type: still an error
        {65536, -32767, 65536, 1},       // its low 16 bits are 0: still an error
        {INT_MAX, -32767, INT_MAX, 1},
        {0, 0, 0, 0},                    // a null value, not counted
        {-5, 0, 0, 0},
        {INT_MIN, 0, 0, 0},
    };
    for (auto &c : cases) {
        errcount = 10;
        velk_errno = 77;
        EXPECT_EQ(error_value(c.e), c.type) << c.e;
        EXPECT_EQ(velk_errno, c.recorded) << c.e;
        EXPECT_EQ(errcount, 10 + c.counted) << c.e;
    }
}

TEST(ErrorValue, CountSaturatesWithoutALimit) {
    ErrState saved;
    errmax = -1;
    errcount = INT32_MAX - 1;
    error_value(10003);
    EXPECT_EQ(errcount, INT32_MAX);
    error_value(10003);
    EXPECT_EQ(errcount, INT32_MAX);
    errmax = INT32_MAX;   // the saturated count never exceeds the largest limit
    EXPECT_EQ(error_value(10004), -10004);
    errmax = INT64_MAX;
    EXPECT_EQ(error_value(10004), -10004);
}

TEST(ErrorValue, ExceedingErrmaxIsFatal) {
    struct {
        int64_t max;
        int32_t count;
        int e;
        const char *text;
    } cases[] = {
        {0, 0, 5, "Error 5 caused errcount to exceed errmax"},
        {3, 3, 10001, "Error 10001 caused errcount to exceed errmax"},
        {3, 2, 10001, "<returned>"},
        {0, 0, 0, "<returned>"},
        {0, 5, -1, "<returned>"},
        {20, 20, 40000, "Error 40000 caused errcount to exceed errmax"},
    };
    ErrState saved;
    for (auto &c : cases) {
        errmax = c.max;
        errcount = c.count;
        static int e;
        e = c.e;
        EXPECT_EQ(fatal([](void *) { error_value(e); }), c.text) << c.max << " " << c.e;
    }
}

} // namespace
