// Memory that fatal errors unwind: operations that hold values while object
// routines, "accept" or "precedes" run, or while an interrupt may strike, keep them
// where the reset after the jump back frees them. Each path ends in a fatal error
// many times over, and the heap in use must not grow with the count.
#include <gtest/gtest.h>

#include <malloc.h>
#include <string>
#include <vector>

#include "aggtest.h"
#include "host/host.h"
#include "support/catch.h"
#include "support/errstate.h"
#include "values/matrix.h"

using namespace velk;
using namespace velktest;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

// Bytes the heap holds for the program (the sanitizer's count in its build).
size_t inuse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Runs text's commands as the command reader runs a script's, then resets the
// library as a host does after a jump back. The fatal error's message, or
// "<returned>".
std::string commands(const std::string &text) {
    std::string msg;
    auto run = [&] {
        openinputstring(text.c_str(), (long)text.size());
        readcommands(0);
    };
    bool returned = catching(run, &msg);
    reinit_library();
    return returned ? "<returned>" : msg;
}

// The routine named by F fails; the others make an object of their operand.
const char *const SETUP = R"(
global F = "", L
obj c {x}
obj c C = {list(6, 7, 8)}
define pick(a, b) { local r; if (isobj(a)) r = a; else r = b; r.x = list(1, 2, 3); return r; }
define c_add(a, b) { if (F == "add") return fact(-1); return pick(a, b); }
define c_sub(a, b) { if (F == "sub") return fact(-1); return pick(a, b); }
define c_mul(a, b) { if (F == "mul") return fact(-1); return pick(a, b); }
define c_div(a, b) { if (F == "div") return fact(-1); return pick(a, b); }
define c_inv(a) = pick(a, a);
define c_rel(a, b) { if (F == "rel") return fact(-1); return 0; }
define c_test(a) { if (F == "test") return fact(-1); return 1; }
define c_mod(a, b, c) { c = list(4, 5); if (F == "mod") return fact(-1); return pick(a, b); }
define c_root(a, b, c) { c = list(4, 5); if (F == "root") return fact(-1); return pick(a, b); }
define c_scale(a, b) { if (F == "scale") return fact(-1); return pick(a, b); }
define c_shift(a, b) { b = list(4, 5); if (F == "shift") return fact(-1); return pick(a, b); }
define c_inc(a) { local r; r = pick(a, a); if (F == "inc") L = 0; return r; }
define c_neg(a) { local p = &(str(F) + "n"), q = &(a.x[0] + 1/3); return eval("fact(-1);"); }
define accept(a, b) = C;
define precedes(a, b) = C;
mat M[2, 2] = {C, C, C, C}
mat M3[3, 3] = {C, C, C, C, C, C, C, C, C}
mat V[3] = {C, C, C}
)";

constexpr const char *FACT = "Negative argument for factorial";

TEST(Unwind, HeapStaysFlatOverFatalErrors) {
    libvelk_call_me_first();
    ErrState es;
    long debug = conf->resource_debug;
    conf->resource_debug = 0;   // no definition reports
    ASSERT_EQ(commands(SETUP), "<returned>");
    const struct {
        const char *line, *message;
        // Runs before the count: pointers' records come from blocks that are kept,
        // whose high water the registry's first sweeps set.
        long warm = 20;
    } paths[] = {
        {"F = \"div\"; x = comb(C, 4)", FACT},
        {"F = \"sub\"; x = det(M)", FACT},
        {"F = \"mul\"; x = det(V)", FACT},
        {"F = \"sub\"; x = inverse(M3)", FACT},
        {"F = \"add\"; x = M * M", FACT},
        {"F = \"add\"; x = mattrace(M)", FACT},
        {"F = \"sub\"; x = cp(V, V)", FACT},
        {"F = \"add\"; x = dp(V, V)", FACT},
        {"F = \"mul\"; x = V / 3", FACT},
        {"F = \"scale\"; x = scale(V, 1000)", FACT},
        {"F = \"add\"; x = list(C, C) + C", FACT},
        {"F = \"add\"; x = C + list(C, C)", FACT},
        {"F = \"shift\"; x = C >> 3", FACT},
        {"F = \"mod\"; x = mmin(C, 3)", FACT},
        {"F = \"root\"; x = root(C, 2)", FACT},
        {"F = \"mod\"; x = C % 2", FACT},
        {"F = \"inc\"; L = list(C); L[0]++", "Address of released or foreign storage"},
        {"F = \"add\"; x = sum(list(C, C), C)", FACT},
        {"F = \"add\"; x = ssq(C, C)", FACT},
        {"F = \"rel\"; x = max(C, C)", FACT},
        {"F = \"rel\"; x = min(list(C, C))", FACT},
        {"F = \"div\"; x = avg(C, C)", FACT},
        {"F = \"add\"; x = hmean(C, C)", FACT},
        {"F = \"div\"; x = hmean(C, C)", FACT},
        {"F = \"test\"; x = search(list(1, 2), 1)", FACT},
        {"F = \"test\"; x = sort(list(1, 2, 3))", FACT},
        {"x = appr(list(C), 10^-5 + 0)", "Error 10015 caused errcount to exceed errmax"},
        {"x = sqrt(\"s\", 10^-5 + 0)", "Error 10024 caused errcount to exceed errmax"},
        {"x = strscanf(\"12345/0\", \"%i\", L)", "Error 10001 caused errcount to exceed errmax"},
        {"x = iroot(-7/2, 2^63)", "Even root of negative number"},
        {"x = acosh(0, 2^64 + 1)", "logarithm of zero"},
        // Pointers the routine made, and the functions of evaluations cut short.
        {"x = -C", FACT, 4000},
        {"x = eval(\"-C\")", FACT, 4000},
    };
    constexpr long RUNS = 1000;
    for (const auto &p : paths) {
        SCOPED_TRACE(p.line);
        errmax = 0;
        std::string line = std::string(p.line) + "\n";
        for (long i = 0; i < p.warm; i++)
            ASSERT_EQ(commands(line), p.message);
        size_t before = inuse();
        for (long i = 0; i < RUNS; i++)
            commands(line);
        size_t after = inuse();
        // A value left behind per error is 48 bytes at the least.
        EXPECT_LT(after, before + 16 * RUNS) << after - before << " bytes more";
    }
    // The routines stay defined and the globals set for the tests after in the
    // same process: "precedes" and "accept" would fail every sort and search.
    for (const char *f : {"pick", "c_add", "c_sub", "c_mul", "c_div", "c_inv", "c_rel",
                          "c_test", "c_mod", "c_root", "c_scale", "c_shift", "c_inc",
                          "c_neg", "accept", "precedes"})
        undefinefunc(f);
    EXPECT_EQ(commands("F = L = C = M = M3 = V = 0\n"), "<returned>");
    conf->resource_debug = debug;
}

// An interrupt strikes in the first allocation of the exact determinant or
// inverse: the integers they keep go with the reset, as a host's makes it.
TEST(Unwind, ExactEliminationInterrupted) {
    std::vector<VALUE> elems;
    for (long i = 0; i < 16; i++)
        elems.push_back(vnum(std::to_string(1000 + i * i).c_str()));
    VALUE m = vmat({{0, 3}, {0, 3}}, elems);
    const struct {
        const char *what;
        void (*run)(MATRIX *);
    } ops[] = {
        {"det", [](MATRIX *x) { matdet(x); }},
        {"inverse", [](MATRIX *x) { matinv(x); }},
    };
    for (const auto &op : ops) {
        SCOPED_TRACE(op.what);
        size_t before = 0;
        for (long i = 0; i < 200; i++) {
            if (i == 10)
                before = inuse();
            std::string msg;
            auto run = [&] {
                math_abort_request = 1;
                op.run(m.v_mat);
            };
            EXPECT_FALSE(catching(run, &msg));
            math_abort_request = 0;
            nest_reset();
            EXPECT_EQ(msg, "Calculation aborted");
        }
        EXPECT_LT(inuse(), before + 16 * 190) << inuse() - before << " bytes more";
    }
    freevalue(&m);
}

} // namespace
