// Fuzz target: the scanner reads tokens to the end of the input. The first octet
// chooses the token mode (newline and all-symbols bits) and whether an error
// stops the scan (a jump) or recovers.
#include <csetjmp>

#include "engine/engine.h"
#include "fuzzsetup.h"
#include "host/host.h"

using namespace velk;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    int mode = data[0] & 3;
    keepgoing_flag = (data[0] & 4) == 0;
    int depth = fuzz::pushinput(data + 1, size - 1);
    settokenmode(mode);
    velk_use_scanerr_jmpbuf = 1;
    velk_use_matherr_jmpbuf = 1;
    volatile bool jumped = true;
    if (setjmp(velk_scanerr_jmpbuf) == 0 && setjmp(velk_matherr_jmpbuf) == 0) {
        while (nexttoken() != TOK_EOF)
            ;
        jumped = false;
    }
    velk_use_scanerr_jmpbuf = 0;
    velk_use_matherr_jmpbuf = 0;
    fuzz::cleanup(depth, jumped);
    return 0;
}
