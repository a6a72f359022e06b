// Helpers of the builtin tests.
#include "bitest.h"

#include <gtest/gtest.h>

#include "support/catch.h"
#include "support/qgmp.h"
#include "engine/engine.h"
#include "host/host.h"
#include "values/str.h"

namespace velktest {

using namespace velk;

// Every builtin test starts as after a restart: the error count that the error
// values of earlier tests raised, the error limit, and input levels that a fatal
// error left open would otherwise carry over from test to test in one process.
namespace {
struct KnownState : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override {
        errcount = 0;
        errmax = 20;
        closeallinput();
    }
};
const bool knownstate = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new KnownState);
    return true;
}();
} // namespace

// Unbounded here, so that a fixture of another length conflicts with the header.
const ROW rows[] = {
#include "builtin_rows.inc"
};

VALUE vnull() {
    VALUE v{};
    v.type = V_NULL;
    return v;
}

VALUE vnum(const char *q) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = toq(q);
    return v;
}

VALUE vcom(const char *re, const char *im) {
    VALUE v{};
    v.type = V_COMPLEX;
    v.v_com = comalloc();
    qrelease(v.v_com->real);
    qrelease(v.v_com->imag);
    v.v_com->real = toq(re);
    v.v_com->imag = toq(im);
    return v;
}

VALUE vstr(const char *s) {
    VALUE v{};
    v.type = V_STRING;
    v.v_str = makenewstring(s);
    return v;
}

VALUE vaddr(VALUE *target) {
    VALUE v{};
    v.type = V_ADDRESS;
    v.v_addr = target;
    return v;
}

Args::~Args() {
    for (VALUE &x : v)
        if (x.type != V_ADDRESS)
            freevalue(&x);
}

std::string fatalof(const std::function<void()> &fn) {
    std::string msg;
    auto run = [&fn]() { fn(); };
    return catching(run, &msg) ? std::string("<returned>") : msg;
}

VALUE call(const char *name, Args &args) {
    long i = findbuiltin(name);
    EXPECT_GE(i, 0) << name;
    return callbuiltin(i, args.count(), args.top());
}

} // namespace velktest
