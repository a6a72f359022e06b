// Nesting of values: the depth guard of the recursive walks (a level count and a
// check of the C stack left, so that a deep nest ends in one fatal error, never a
// crash), and the work list through which freeing releases nested aggregates
// without recursing.
#include "values/matrix.h"
#include "values/assoc.h"
#include "values/object.h"

#include <pthread.h>
#include <cstdlib>

namespace velk {

long nestdepth = 0;

// Deepest frame address a walk may reach: the thread's stack bottom plus a margin
// for the frames below a level (printing a number, the fatal error itself). Null
// when the stack's extent is unknown; the count alone guards then.
static const char *nestlimit;
static bool nestlimitknown;
// Frame of the outermost open level; a level opened in it or above it means the
// walk that opened it was unwound by a fatal error (nested levels lie deeper).
static const char *nestouter;

constexpr size_t NEST_MARGIN = 256 * 1024;

static void findlimit() {
    nestlimitknown = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void *low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && size > 2 * NEST_MARGIN)
        nestlimit = (const char *)low + NEST_MARGIN;
    pthread_attr_destroy(&attr);
}

void nest_enter(void) {
    const char *frame = (const char *)__builtin_frame_address(0);
    if (nestdepth <= 0 || frame >= nestouter) {
        nestdepth = 0;
        nestouter = frame;
    }
    if (!nestlimitknown)
        findlimit();
    if (++nestdepth > MAXNEST || (nestlimit != nullptr && frame < nestlimit)) {
        nestdepth = 0;
        math_error("Values nested too deeply");
    }
}

// ---- releasing aggregates

static void release(int16_t type, void *agg) {
    switch (type) {
    case V_MATRIX:
        matfree((MATRIX *)agg);
        return;
    case V_LIST:
        listfree((LIST *)agg);
        return;
    case V_ASSOC:
        assocfree((ASSOC *)agg);
        return;
    case V_OBJECT:
        objfree((OBJECT *)agg);
        return;
    }
}

struct PENDING {
    int16_t type;
    void *agg;
};
static PENDING *pending;
static long pendingcount;
static long pendingmax;
static bool releasing;
// Frame of the release that drains the list; a release started above it (after a
// fatal error unwound the drain) takes the draining over.
static const char *releaseframe;

static bool defer(int16_t type, void *agg) {
    if (pendingcount == pendingmax) {
        long n = pendingmax ? 2 * pendingmax : 64;
        PENDING *p = (PENDING *)realloc(pending, (size_t)n * sizeof(PENDING));
        if (p == nullptr)
            return false;
        pending = p;
        pendingmax = n;
    }
    pending[pendingcount++] = PENDING{type, agg};
    return true;
}

// The aggregate's free routine frees its elements with freevalue, which lands here
// again for an element that is itself an aggregate: that one waits on the list
// until the outer release returns, so the C stack stays flat however deep the
// nest. Freeing must not fail: without room on the list it recurses instead.
void nest_free(int16_t type, void *agg) {
    const char *frame = (const char *)__builtin_frame_address(0);
    if (releasing && frame < releaseframe) {
        if (!defer(type, agg))
            release(type, agg);
        return;
    }
    releasing = true;
    releaseframe = frame;
    release(type, agg);
    while (pendingcount > 0) {
        PENDING p = pending[--pendingcount];
        release(p.type, p.agg);
    }
    releasing = false;
}

// Records queued by an interrupted release stay queued and are freed by the next;
// kept aggregates are released or let go.
void nest_reset(void) {
    nestdepth = 0;
    releasing = false;
    keep_reset();
}

} // namespace velk
