// The dispatcher: checks a call of a builtin against its row, prepares the argument
// pointers and calls the row's handler in the form the row gives it.
#include "builtins/builtins.h"

#include <cstdlib>
#include <cstring>

namespace velk {

void bi_unbuilt(const char *name) {
    math_error("Builtin function %s is not available", name);
}

// ---- the side stack of argument pointers
// A call of up to SMALLARGS pointers (every exact form, epsilon included) keeps
// them in its frame. Longer calls take slots from a side stack, so that a builtin
// nested through eval or a user function in another builtin's handler costs a few
// words of C stack, not two arrays of MAXBUILTINARGS. The stack is made of chunks
// that never move (a handler holds pointers into its slots while inner calls take
// more); the first is static, the others are allocated once and kept.

constexpr int SMALLARGS = 5;
constexpr long CHUNKSLOTS = 4 * (MAXBUILTINARGS + 1);

struct SIDECHUNK {
    VALUE *vals[CHUNKSLOTS];
    NUMBER *nums[CHUNKSLOTS];
};

struct SIDEPOS {
    long chunk;   // chunk of the first free slot
    long used;    // slots in use in that chunk
};

static SIDECHUNK firstchunk;
static SIDECHUNK *firstlist[1] = {&firstchunk};
static SIDECHUNK **chunks = firstlist;
static long chunkcount = 1;
static SIDEPOS sidepos;
// Frame of the outermost call that holds slots. A call entered in that frame or
// above it is nested in no holder, so any slot still in use belongs to calls that a
// fatal error unwound: the stack starts afresh.
static const char *sideframe;

static void addchunk(void) {
    SIDECHUNK *c = (SIDECHUNK *)malloc(sizeof(SIDECHUNK));
    SIDECHUNK **list = (SIDECHUNK **)malloc((size_t)(chunkcount + 1) * sizeof(SIDECHUNK *));
    if (c == nullptr || list == nullptr) {
        free(c);
        free(list);
        math_error("No memory for builtin arguments");
    }
    memcpy(list, chunks, (size_t)chunkcount * sizeof(SIDECHUNK *));
    list[chunkcount++] = c;
    if (chunks != firstlist)
        free(chunks);
    chunks = list;
}

// Takes n slots for the call whose frame is given; *saved is the position that
// the call gives back when it returns.
static void reserve(const char *frame, long n, SIDEPOS *saved, VALUE ***vals, NUMBER ***nums) {
    if ((sidepos.chunk == 0 && sidepos.used == 0) || frame >= sideframe) {
        sidepos = SIDEPOS{0, 0};
        sideframe = frame;
    }
    *saved = sidepos;
    if (sidepos.used + n > CHUNKSLOTS) {
        if (sidepos.chunk + 1 == chunkcount)
            addchunk();
        sidepos = SIDEPOS{sidepos.chunk + 1, 0};
    }
    SIDECHUNK *c = chunks[sidepos.chunk];
    *vals = c->vals + sidepos.used;
    *nums = c->nums + sidepos.used;
    sidepos.used += n;
}

// ---- arguments read after script code

// The running handler's argument pointers and the stack entries they came from.
// A call sets it and puts back the one it interrupted; a fatal error leaves it to
// the next call, and no handler that it unwound runs on.
struct RUNNINGCALL {
    VALUE **vals;
    VALUE *first;
    int count;
};
static RUNNINGCALL running;

VALUE *livearg(VALUE **vals, int i) {
    if (vals != running.vals || i < 0 || i >= running.count)
        return vals[i];
    VALUE *e = running.first + i;
    if (e->type == V_ADDRESS) {
        VALUE *v = liveaddress(e);
        if (vals[i] != e)   // a handler that follows addresses itself keeps the entry
            vals[i] = v;
    } else if (e->type == V_OCTET) {
        liveoctet(e);
    }
    return vals[i];
}

// ---- calling the handlers

static VALUE callvalue(const BUILTINENTRY &b, int argc, VALUE **vals) {
    const VALHANDLER &h = b.b_valfunc;
    switch (h.form) {
    case 1:
        return h.f1(vals[0]);
    case 2:
        return h.f2(vals[0], vals[1]);
    case 3:
        return h.f3(vals[0], vals[1], vals[2]);
    case 4:
        return h.f4(vals[0], vals[1], vals[2], vals[3]);
    default:
        return h.fa(argc, vals);
    }
}

static VALUE callnumeric(const BUILTINENTRY &b, int argc, VALUE **vals, NUMBER **nums) {
    for (int i = 0; i < argc; i++) {
        if (vals[i]->type != V_RATIONAL)
            math_error("Non-real argument for builtin function %s", b.b_name);
        nums[i] = vals[i]->v_num;
    }
    const NUMHANDLER &h = b.b_numfunc;
    if ((b.b_flags & BF_EPSILON) && argc < b.b_maxargs)
        nums[argc++] = curconf()->epsilon;
    NUMBER *q;
    switch (h.form) {
    case 0:
        q = h.f0();
        break;
    case 1:
        q = h.f1(nums[0]);
        break;
    case 2:
        q = h.f2(nums[0], nums[1]);
        break;
    case 3:
        q = h.f3(nums[0], nums[1], nums[2]);
        break;
    case 4:
        q = h.f4(nums[0], nums[1], nums[2], nums[3]);
        break;
    default:
        q = h.fa(argc, nums);
        break;
    }
    VALUE result;
    result.type = V_RATIONAL;
    result.subtype = 0;
    result.v_num = q;
    return result;
}

VALUE callbuiltin(long index, int argcount, VALUE *stck) {
    if ((unsigned long)index >= (unsigned long)NBUILTINS)
        math_error("Bad built-in function index");
    return callbuiltinentry(builtintable[index], argcount, stck);
}

VALUE callbuiltinentry(const BUILTINENTRY &b, int argcount, VALUE *stck) {
    if (argcount < b.b_minargs)
        math_error("Too few arguments for builtin function \"%s\"", b.b_name);
    if (argcount > MAXBUILTINARGS || argcount > b.b_maxargs)
        math_error("Too many arguments for builtin function \"%s\"", b.b_name);
    // A row without a handler compiles to its opcode. An exact form must get
    // exactly its count, epsilon included; the table is checked for it when it
    // compiles, a row given by a caller here.
    bool isnum = b.b_numfunc.form != HF_NONE;
    int form = isnum ? b.b_numfunc.form : b.b_valfunc.form;
    int given = argcount + (isnum && (b.b_flags & BF_EPSILON) && argcount < b.b_maxargs);
    if (form == HF_NONE || (form != HF_ARRAY && form != given))
        math_error("Bad builtin function call");

    nest_enter();
    VALUE *smallvals[SMALLARGS];
    NUMBER *smallnums[SMALLARGS];
    VALUE **vals = smallvals;
    NUMBER **nums = smallnums;
    SIDEPOS saved{};
    bool side = argcount + 1 > SMALLARGS;   // room for an appended epsilon
    if (side)
        reserve((const char *)__builtin_frame_address(0), argcount + 1, &saved, &vals, &nums);

    bool follow = !(b.b_flags & BF_ADDRESS);
    for (int i = 0; i < argcount; i++) {
        VALUE *v = stck - (argcount - 1 - i);
        if (follow && v->type == V_ADDRESS)
            v = v->v_addr;
        vals[i] = v;
    }
    RUNNINGCALL outer = running;
    running = RUNNINGCALL{vals, stck - (argcount - 1), argcount};
    VALUE result = isnum ? callnumeric(b, argcount, vals, nums) : callvalue(b, argcount, vals);
    running = outer;

    if (side)
        sidepos = saved;
    nest_leave();
    return result;
}

} // namespace velk
