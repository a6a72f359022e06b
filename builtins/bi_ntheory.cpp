// Number-theory builtins: divisibility, gcd and lcm, small primes with their
// error-return argument, factoring, probable-prime candidates and the
// combinatorial numbers. Misuse of the numeric ones is fatal, naming the builtin;
// the combinatorial value handlers answer with error values instead.
#include "builtins/biresult.h"
#include "values/object.h"

namespace velk {

// Error numbers of the combinatorial value handlers.
enum : int {
    E_COMB1 = 10355,      // second argument not an integer
    E_COMB2 = 10356,      // second argument too large, or no result
    E_CATALAN = 10357,
    E_BERN = 10358,
    E_EULER = 10359,
};

static NUMBER *truth(bool b) { return qretain(b ? &_qone_ : &_qzero_); }

// A one-digit count below 2^24 keeps its sign (a negative count has a meaning
// of its own in the primality test); false for anything larger.
static bool smallcount(NUMBER *q, long *n) {
    if (q->num.len > 1 || q->num.digits[0] >= (HALF(1) << 24))
        return false;
    *n = q->num.sign ? -(long)q->num.digits[0] : (long)q->num.digits[0];
    return true;
}

// ---- divisibility, gcd and lcm

NUMBER *bi_gcd(int count, NUMBER **vals) {
    NUMBER *r = qqabs(vals[0]);
    for (int i = 1; i < count; i++) {
        NUMBER *t = qgcd(r, vals[i]);
        qrelease(r);
        r = t;
    }
    return r;
}

NUMBER *bi_lcm(int count, NUMBER **vals) {
    NUMBER *r = qqabs(vals[0]);
    for (int i = 1; i < count; i++) {
        NUMBER *t = qlcm(r, vals[i]);
        qrelease(r);
        r = t;
    }
    return r;
}

NUMBER *bi_ismult(NUMBER *a, NUMBER *b) { return truth(qdivides(a, b)); }

static bool congruent(NUMBER *a, NUMBER *b, NUMBER *m) {
    NUMBER *d = qsub(a, b);
    bool r = qdivides(d, m);
    qrelease(d);
    return r;
}

NUMBER *bi_meq(NUMBER *a, NUMBER *b, NUMBER *m) { return truth(congruent(a, b, m)); }
NUMBER *bi_mne(NUMBER *a, NUMBER *b, NUMBER *m) { return truth(!congruent(a, b, m)); }
NUMBER *bi_issq(NUMBER *a) { return truth(qissquare(a)); }

NUMBER *bi_near(int count, NUMBER **vals) {
    return itoq(qnear(vals[0], vals[1], count > 2 ? vals[2] : curconf()->epsilon));
}

NUMBER *bi_fcnt(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integral argument for fcnt");
    return itoq(zdivcount(a->num, b->num));
}

NUMBER *bi_isrel(NUMBER *a, NUMBER *b) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integer for isrel");
    return truth(zrelprime(a->num, b->num));
}

NUMBER *bi_popcnt(int count, NUMBER **vals) {
    int bitval = count < 2 || !qiszero(vals[1]);
    NUMBER *a = vals[0];
    long n = zpopcnt(a->num, bitval);
    if (qisfrac(a))
        n += zpopcnt(a->den, bitval);
    return itoq(n);
}

NUMBER *bi_hnrmod(NUMBER *v, NUMBER *h, NUMBER *n, NUMBER *r) {
    if (qisfrac(v))
        math_error("1st arg of hnrmod (v) must be an integer");
    if (qisfrac(h) || !qispos(h))
        math_error("2nd arg of hnrmod (h) must be an integer > 0");
    if (qisfrac(n) || !qispos(n))
        math_error("3rd arg of hnrmod (n) must be an integer > 0");
    if (qisfrac(r) || r->num.len > 1 || r->num.digits[0] > 1)
        math_error("4th arg of hnrmod (r) must be -1, 0 or 1");
    ZVALUE res;
    zhnrmod(v->num, h->num, n->num, r->num, &res);
    return qfromz(res);
}

// ---- small primes, with the optional argument returned instead of a refusal

// The error-return argument at position at, when the call has one: it must be an
// integer whatever else happens.
static NUMBER *errarg(int count, NUMBER **vals, int at, const char *msg) {
    if (count <= at)
        return nullptr;
    if (qisfrac(vals[at]))
        math_error("%s", msg);
    return vals[at];
}

// A refusal: the error-return argument when there is one, else the fatal message.
static NUMBER *refuse(NUMBER *err, const char *msg) {
    if (err == nullptr)
        math_error("%s", msg);
    return qretain(err);
}

NUMBER *bi_isprime(int count, NUMBER **vals) {
    NUMBER *err = errarg(count, vals, 1, "2nd isprime arg must be an integer");
    if (qisfrac(vals[0]))
        return refuse(err, "non-integral arg for builtin function isprime");
    int r = zisprime(vals[0]->num);
    if (r < 0)
        return refuse(err, "isprime argument is an odd value > 2^32");
    return truth(r);
}

NUMBER *bi_nextprime(int count, NUMBER **vals) {
    NUMBER *err = errarg(count, vals, 1, "2nd nextprime arg must be an integer");
    if (qisfrac(vals[0]))
        return refuse(err, "non-integral arg 1 for builtin function nextprime");
    FULL p = znextprime(vals[0]->num);
    if (p == 1)
        return refuse(err, "nextprime arg 1 is >= 2^32");
    // From the largest prime below 2^32 on, the next one is the first above it.
    return utoq(p == 0 ? 4294967311ULL : p);
}

NUMBER *bi_prevprime(int count, NUMBER **vals) {
    NUMBER *err = errarg(count, vals, 1, "2nd prevprime arg must be an integer");
    if (qisfrac(vals[0]))
        return refuse(err, "non-integral arg 1 for builtin function prevprime");
    FULL p = zprevprime(vals[0]->num);
    if (p == 1)
        return refuse(err, "prevprime arg 1 is >= 2^32");
    return utoq(p);
}

NUMBER *bi_pix(int count, NUMBER **vals) {
    NUMBER *err = errarg(count, vals, 1, "2nd pix arg must be an integer");
    if (qisfrac(vals[0]))
        return refuse(err, "non-integral arg 1 for builtin function pix");
    long n = zpix(vals[0]->num);
    if (n < 0)
        return refuse(err, "pix arg 1 is >= 2^32");
    return itoq(n);
}

NUMBER *bi_factor(int count, NUMBER **vals) {
    NUMBER *err = errarg(count, vals, 2, "3rd factor arg must be an integer");
    HALF maxdigit = MAX_SM_VAL;
    ZVALUE limit = {&maxdigit, 1, 0};
    if (count > 1) {
        if (qisfrac(vals[1]))
            return refuse(err, "non-integral arg 2 for builtin factor");
        limit = vals[1]->num;
    }
    if (qisfrac(vals[0]))
        return refuse(err, "non-integral arg 1 for builtin pfactor");
    ZVALUE f;
    switch (zfactor(vals[0]->num, limit, &f)) {
    case -1:
        return refuse(err, "limit >= 2^32 for builtin factor");
    case 0:
        return qretain(&_qone_);
    default:
        return qfromz(f);
    }
}

// ---- probable-prime candidates

static NUMBER *candidate(int count, NUMBER **vals, bool next) {
    const char *name = next ? "nextcand" : "prevcand";
    if (count < 1 || count > 5)
        math_error("invalid number of args passed to %s", name);
    for (int i = count - 1; i >= 0; i--) {
        if (!qisfrac(vals[i]))
            continue;
        switch (i) {
        case 4:
            math_error(next ? "nextcand 5th args must be integer"
                            : "prevcand 5th arg must both be integer");
        case 3:
            math_error(next ? "nextcand 5th args must be integer"
                            : "prevcand 4th arg must both be integer");
        case 2:
            math_error("%s skip arg (3rd) must be an integer or omitted", name);
        case 1:
            math_error("%s count arg (2nd) must be an integer or omitted", name);
        default:
            math_error("%s search arg (1st) must be an integer", name);
        }
    }
    long tries = 1;
    if (count > 1 && !smallcount(vals[1], &tries))
        math_error("prevcand count arg (2nd) must be < 2^24");
    ZVALUE skip = count > 2 ? vals[2]->num : _one_;
    ZVALUE res = count > 3 ? vals[3]->num : _zero_;
    ZVALUE mod = count > 4 ? vals[4]->num : _one_;
    ZVALUE cand;
    int found = next ? znextcand(vals[0]->num, tries, skip, res, mod, &cand)
                     : zprevcand(vals[0]->num, tries, skip, res, mod, &cand);
    return found ? qfromz(cand) : qretain(&_qzero_);
}

NUMBER *bi_nextcand(int count, NUMBER **vals) { return candidate(count, vals, true); }
NUMBER *bi_prevcand(int count, NUMBER **vals) { return candidate(count, vals, false); }

NUMBER *bi_ptest(int count, NUMBER **vals) {
    return truth(qprimetest(vals[0], count > 1 ? vals[1] : &_qone_,
                            count > 2 ? vals[2] : &_qone_));
}

// ---- combinatorial numbers

VALUE bi_bernoulli(VALUE *v) {
    if (!isinteger(v))
        return errorresult(E_BERN);
    NUMBER *q = qbern(v->v_num->num);
    return q ? numberresult(q) : errorresult(E_BERN);
}

VALUE bi_euler(VALUE *v) {
    if (!isinteger(v))
        return errorresult(E_EULER);
    NUMBER *q = qeuler(v->v_num->num);
    return q ? numberresult(q) : errorresult(E_EULER);
}

VALUE bi_catalan(VALUE *v) {
    if (!isinteger(v) || zge31b(v->v_num->num))
        return errorresult(E_CATALAN);
    NUMBER *q = qcatalan(v->v_num);
    return q ? numberresult(q) : errorresult(E_CATALAN);
}

VALUE bi_fact(VALUE *v) {
    if (v->type == V_RATIONAL)
        return numberresult(qfact(v->v_num));
    if (v->type == V_OBJECT)
        return objcall(OBJ_FACT, v, nullptr, nullptr);
    math_error("Non-real argument for fact()");
}

// *res = *t / n, *t released. The routines get addresses of the operands and may
// assign to them: the divisor is a value of its own, freed whatever it has become.
static void quotientby(VALUE *t, long n, VALUE *res) {
    VALUE *d = keep_value();
    *d = numberresult(itoq(n));
    divvalue(t, d, res);
    keep_end();
    freevalue(t);
}

// a(a-1)...(a-b+1)/b! with the value operators, for a that is no rational: the
// product stops early at a false or error value, and the loop never runs more
// than b - 2 times. Every operand handed to a routine is a value of its own, and
// every value is kept while routines run: one may end the call with a fatal error.
static VALUE combvalues(VALUE *a, long b) {
    VALUE *k = keep_value(), *t = keep_value(), *res = keep_value();
    *t = numberresult(qretain(&_qone_));
    subvalue(a, t, k);
    freevalue(t);
    mulvalue(a, k, t);
    quotientby(t, 2, res);
    for (long i = 2; i < b; i++) {
        if (iserrorvalue(res) || !testvalue(res))
            break;
        VALUE next;
        decvalue(k, &next);
        freevalue(k);
        *k = next;
        mulvalue(res, k, t);
        freevalue(res);
        quotientby(t, i + 1, res);
    }
    VALUE r = keep_take(res);
    keep_end();
    keep_end();
    return r;
}

VALUE bi_comb(VALUE *a, VALUE *b) {
    if (!isinteger(b))
        return errorresult(E_COMB1);
    NUMBER *k = b->v_num;
    if (qisneg(k))
        return numberresult(qretain(&_qzero_));
    if (qiszero(k))
        return numberresult(qretain(&_qone_));
    if (qisone(k)) {
        VALUE r;
        copyvalue(a, &r);
        return r;
    }
    if (a->type == V_RATIONAL) {
        NUMBER *q = qcomb(a->v_num, k);
        return q ? numberresult(q) : errorresult(E_COMB2);
    }
    long n;
    if (!smallcount(k, &n))
        return errorresult(E_COMB2);
    // a is read again after its routines ran, which may release it: a copy serves.
    VALUE r = combvalues(keep_copy(a), n);
    keep_end();
    return r;
}

} // namespace velk
