// Running the current test again in a new process of the same test program.
#include "support/alone.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "support/subprocess.h"

namespace velktest {

bool alone() {
    const ::testing::UnitTest *u = ::testing::UnitTest::GetInstance();
    if (u->test_to_run_count() == 1)
        return true;
    const ::testing::TestInfo *t = u->current_test_info();
    std::string name = std::string(t->test_suite_name()) + "." + t->name();
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        ADD_FAILURE() << "cannot find this test program to run " << name << " alone";
        return false;
    }
    self[n] = '\0';
    ProcResult r = run_process(self, {self, "--gtest_filter=" + name});
    // A filter that matched nothing would pass too: the child must have run it.
    bool ran = r.out.find("[  PASSED  ] 1 test.") != std::string::npos;
    EXPECT_TRUE(r.status == 0 && ran) << name << " in a process of its own, status "
                                      << r.status << ":\n" << r.out << r.err;
    return false;
}

} // namespace velktest
