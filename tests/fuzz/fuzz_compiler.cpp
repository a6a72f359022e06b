// Fuzz target: the compiler, never running what it compiles. The first octet
// chooses between top-level commands (each into "*") and one function body with
// two parameters, and whether errors stop the compilation or recover. Every
// function compiled without errors must pass the code checker.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "engine/compdrive.h"
#include "engine/engine.h"
#include "fuzzsetup.h"
#include "host/host.h"

using namespace velk;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::setup();
    return 0;
}

static void check(const FUNCDEF *fp) {
    const char *bad = etest::checkcode(fp);
    if (bad != nullptr) {
        fprintf(stderr, "unsound code: %s\n", bad);
        abort();
    }
}

static const char *const params[] = {"a", "b"};

// Nothing with a destructor lives in this frame.
static bool compile(bool body) {
    velk_use_scanerr_jmpbuf = 1;
    velk_use_matherr_jmpbuf = 1;
    volatile bool jumped = true;
    if (setjmp(velk_scanerr_jmpbuf) == 0 && setjmp(velk_matherr_jmpbuf) == 0) {
        if (body) {
            if (etest::compilebody("f", params, 2) == 0) {
                FUNCDEF *fp = funcbyindex(funcindex("f"));
                check(fp);
                undefinefunc("f");
            }
        } else {
            long errors;
            while ((errors = etest::compilecommand()) >= 0)
                if (errors == 0)
                    check(curfunc);
        }
        jumped = false;
    }
    velk_use_scanerr_jmpbuf = 0;
    velk_use_matherr_jmpbuf = 0;
    return jumped;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    bool body = (data[0] & 1) != 0;
    keepgoing_flag = (data[0] & 2) == 0;
    int scope = funcscope;
    int depth = fuzz::pushinput(data + 1, size - 1);
    bool jumped = compile(body);
    while (funcscope > scope)
        popfuncscope();
    fuzz::cleanup(depth, jumped);
    return 0;
}
