// The math_error catcher: a plain C-style frame around setjmp.
#include "support/catch.h"

#include <csetjmp>
#include <cstring>

#include "integer/zmath.h"

namespace velktest {

// Nests cleanly: the armed flag and the jump buffer are saved first and put back on both paths, so
// an outer catcher still works after this one returns or catches.
bool run_catching(void (*fn)(void *), void *arg, std::string *msg) {
    int saved = velk::velk_use_matherr_jmpbuf;
    jmp_buf saved_buf;
    memcpy(saved_buf, velk::velk_matherr_jmpbuf, sizeof(jmp_buf));
    bool ok;
    // setjmp gives 0 on the first pass; a math_error jump lands here again with a nonzero value
    // and takes the else branch.
    if (setjmp(velk::velk_matherr_jmpbuf) == 0) {
        velk::velk_use_matherr_jmpbuf = 1;
        fn(arg);
        ok = true;
    } else {
        ok = false;
    }
    velk::velk_use_matherr_jmpbuf = saved;
    memcpy(velk::velk_matherr_jmpbuf, saved_buf, sizeof(jmp_buf));
    if (!ok && msg)
        *msg = velk::velk_err_msg;
    return ok;
}

} // namespace velktest
