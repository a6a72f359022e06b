// Random builtins: numbers and bits from the subtractive-100 and Blum-Blum-Shub
// generators, seeding and saving both, random permutations and fresh seed
// material. Misuse is fatal, naming the builtin.
#include "builtins/builtins.h"
#include "values/matrix.h"

namespace velk {

// What tells the two generators apart: their drawing calls and the builtins' texts.
struct GENERATOR {
    void (*draw)(long count, ZVALUE *res);
    void (*skip)(long count);
    void (*range)(ZVALUE low, ZVALUE beyond, ZVALUE *res);
    const char *name;   // "rand" or "random"
};

static const GENERATOR subtractive = {zrand, zrandskip, zrandrange, "rand"};
static const GENERATOR blumgen = {zrandom, zrandomskip, zrandomrange, "random"};

// rand(), rand(n) and rand(a, b), or the same of random.
static NUMBER *drawnumber(const GENERATOR &g, int count, NUMBER **vals) {
    ZVALUE res;
    switch (count) {
    case 0:
        g.draw(64, &res);
        break;
    case 1:
        if (qisfrac(vals[0]))
            math_error("%s limit must be an integer", g.name);
        if (!qispos(vals[0]))
            math_error("%s limit must > 0", g.name);
        g.range(_zero_, vals[0]->num, &res);
        break;
    case 2:
        if (qisfrac(vals[0]) || qisfrac(vals[1]))
            math_error("%s range must be integers", g.name);
        g.range(vals[0]->num, vals[1]->num, &res);
        break;
    default:
        math_error("invalid number of args passed to %s", g.name);
    }
    return qfromz(res);
}

// randbit() and randbit(n), or the same of randombit: a negative n skips |n| bits
// and answers |n|.
static NUMBER *drawbits(const GENERATOR &g, int count, NUMBER **vals) {
    long n = 1;
    if (count > 0) {
        NUMBER *q = vals[0];
        if (qisfrac(q))
            math_error("%s bit count must be an integer", g.name);
        if (zge31b(q->num))
            math_error("huge %s bit count", g.name);
        n = (long)q->num.digits[0];
        if (qisneg(q)) {
            g.skip(n);
            return itoq(n);
        }
    }
    ZVALUE res;
    g.draw(n, &res);
    return qfromz(res);
}

NUMBER *bi_rand(int count, NUMBER **vals) { return drawnumber(subtractive, count, vals); }
NUMBER *bi_random(int count, NUMBER **vals) { return drawnumber(blumgen, count, vals); }
NUMBER *bi_randbit(int count, NUMBER **vals) { return drawbits(subtractive, count, vals); }
NUMBER *bi_randombit(int count, NUMBER **vals) { return drawbits(blumgen, count, vals); }

NUMBER *bi_seed(void) { return entropy_seed(); }

// A randomly permuted copy of a list, as listcopy and then listrandperm make it: the
// same exchanges (positions i - 1 and irand(i), i from the count down to 2) are
// made on an array of the element pointers, and the copy is built in the order they
// end in. Each value is read once, in an order known ahead, instead of two
// scattered elements being touched per exchange.
static LIST *permutedcopy(LIST *lp) {
    long n = lp->count;
    LISTELEM **order = n > 1 ? (LISTELEM **)keep_scratch(n) : nullptr;
    if (order == nullptr) {
        LIST *r = listcopy(lp);
        listrandperm(r);
        return r;
    }
    long k = 0;
    for (LISTELEM *ep = lp->first; ep; ep = ep->next)
        order[k++] = ep;
    for (long i = n; i > 1; i--) {
        long j = irand(i);
        if (j < i - 1) {
            LISTELEM *t = order[i - 1];
            order[i - 1] = order[j];
            order[j] = t;
        }
    }
    LIST *res = listalloc();
    keep_result(V_LIST, res);
    constexpr long AHEAD = 8;
    for (long p = 0; p < n; p++) {
        if (p + AHEAD < n)
            __builtin_prefetch(&order[p + AHEAD]->value);
        VALUE v;
        copyvalue(&order[p]->value, &v);
        listappend(res, &v);
    }
    keep_end();   // the result, complete
    keep_end();   // the scratch array
    return res;
}

VALUE bi_randperm(VALUE *v) {
    VALUE r{};
    r.type = v->type;
    if (v->type == V_LIST) {
        r.v_list = permutedcopy(v->v_list);
    } else if (v->type == V_MATRIX) {
        r.v_mat = matcopy(v->v_mat);
        matrandperm(r.v_mat);
    } else {
        math_error("Bad argument type for randperm");
    }
    return r;
}

// ---- seeding; each result is the state before the call, which the caller owns

// The generator's view of a matrix seed: element i in storage order.
static int matseedelement(const void *ctx, long i, ZVALUE *num) {
    const VALUE *v = &((const MATRIX *)ctx)->table[i];
    if (!isinteger(v))
        return FALSE;
    *num = v->v_num->num;
    return TRUE;
}

VALUE bi_srand(int count, VALUE **vals) {
    VALUE r{};
    r.type = V_RAND_STATE;
    if (count == 0) {
        r.v_rand = zsrand(nullptr, nullptr);
        return r;
    }
    if (count > 1)
        math_error("bad arg count to srand()");
    VALUE *s = vals[0];
    switch (s->type) {
    case V_RAND_STATE:
        r.v_rand = zsetrand(s->v_rand);
        break;
    case V_MATRIX: {
        RANDMATSEED mat = {s->v_mat->size, matseedelement, s->v_mat};
        r.v_rand = zsrand(nullptr, &mat);
        break;
    }
    case V_RATIONAL:
        if (qisfrac(s->v_num))
            math_error("srand number seed must be an integer");
        r.v_rand = zsrand(&s->v_num->num, nullptr);
        break;
    default:
        math_error("illegal type of arg passed to srand()");
    }
    return r;
}

// The integer of argument i of srandom, or the fatal message.
static ZVALUE seedint(VALUE **vals, int i, const char *msg) {
    if (!isinteger(vals[i]))
        math_error("%s", msg);
    return vals[i]->v_num->num;
}

VALUE bi_srandom(int count, VALUE **vals) {
    VALUE r{};
    r.type = V_RANDOM_STATE;
    switch (count) {
    case 0:
        r.v_random = zsetrandom(nullptr);
        break;
    case 1: {
        VALUE *s = vals[0];
        if (s->type == V_RANDOM_STATE)
            r.v_random = zsetrandom(s->v_random);
        else if (s->type != V_RATIONAL)
            math_error("illegal type of arg passed to srandom()");
        else if (qisfrac(s->v_num))
            math_error("srandom number seed must be an integer");
        else
            r.v_random = zsrandom1(s->v_num->num, TRUE);
        break;
    }
    case 2: {
        ZVALUE seed = seedint(vals, 0, "srandom seed must be an integer");
        ZVALUE newn = seedint(vals, 1, "srandom Blum modulus must be an integer");
        r.v_random = zsrandom2(seed, newn);
        break;
    }
    case 4: {
        ZVALUE seed = seedint(vals, 0, "srandom seed must be an integer");
        ZVALUE ip = seedint(vals, 1, "srandom 2nd arg must be an integer");
        ZVALUE iq = seedint(vals, 2, "srandom 3rd arg must be an integer");
        seedint(vals, 3, "srandom 4th arg must be an integer");
        NUMBER *t = vals[3]->v_num;
        if (t->num.len > 1 || t->num.digits[0] >= (HALF(1) << 24))
            math_error("srandom trials count is excessive");
        long trials = t->num.sign ? -(long)t->num.digits[0] : (long)t->num.digits[0];
        r.v_random = zsrandom4(seed, ip, iq, trials);
        break;
    }
    default:
        math_error("bad arg count to srandom()");
    }
    return r;
}

} // namespace velk
