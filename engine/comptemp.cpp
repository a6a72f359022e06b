// What a compilation keeps beside its code: the nesting level of the recursive
// descent, bounded so that deep input ends in a compile error rather than a stack
// overflow, and a scratch stack for lists of unbounded length (declared names, the
// element names of an object type). Both live here, reachable, so that a jump out
// of a compilation leaks nothing; the next compilation starts them afresh.
#include "engine/engine.h"

#include <climits>
#include <cstdlib>

namespace velk {

static long compdepth;

bool compenter(void) {
    if (compdepth >= MAXCOMPNEST) {
        scanerror(TOK_SEMI, "Expression nested too deeply");
        return false;
    }
    nest_enter();
    compdepth++;
    return true;
}

void compleave(void) {
    compdepth--;
    nest_leave();
}

static char *scratch;
static long scratchsize;
static long scratchused;
constexpr long SCRATCH_FIRST = 4096;
constexpr long SCRATCH_KEEP = 1L << 20;   // more is given back between compilations

long comptemp_mark(void) {
    return scratchused;
}

long comptemp_take(long size, const char *nomem) {
    long at = (scratchused + 15) & ~15L;
    if (size < 0 || at > LONG_MAX / 2 - size)
        math_error("%s", nomem);
    if (at + size > scratchsize) {
        long n = scratchsize > 0 ? scratchsize : SCRATCH_FIRST;
        while (n < at + size)
            n *= 2;
        char *p = (char *)realloc(scratch, (size_t)n);
        if (p == nullptr)
            math_error("%s", nomem);
        scratch = p;
        scratchsize = n;
    }
    scratchused = at + size;
    return at;
}

void *comptemp_at(long offset) {
    return scratch + offset;
}

void comptemp_release(long mark) {
    scratchused = mark;
}

void comptemp_reset(void) {
    compdepth = 0;
    scratchused = 0;
    if (scratchsize > SCRATCH_KEEP) {
        free(scratch);
        scratch = nullptr;
        scratchsize = 0;
    }
}

} // namespace velk
