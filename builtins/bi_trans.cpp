// Transcendental builtins: the circular, hyperbolic, exponential and logarithmic
// functions and their inverses, for rational and complex arguments. Each handler
// takes the rational function where it has a result and the complex one
// otherwise; bad arguments give the row's own error values.
#include "builtins/bimath.h"

namespace velk {

typedef NUMBER *QFUNC(NUMBER *x, NUMBER *e);
typedef COMPLEX *CFUNC(COMPLEX *z, NUMBER *e);

// What a row does with a rational argument.
enum : int {
    T_RETRY,   // the real function; where it has no result, the complex one
    T_REAL,    // the real function; no result is the row's failure
    T_GD,      // zero gives zero; anything else goes to the complex function
};

struct TRANSROW {
    QFUNC *qf;
    CFUNC *cf;
    int kind;
    int ebad, abad, fail;   // bad bound, bad argument, no result
};

// The bound of a call whose bound, when given, is argument pos: borrowed, or null
// when the given one is not a rational, or is zero and zero is not allowed.
static NUMBER *boundof(int count, VALUE **vals, int pos, bool zerook) {
    if (count <= pos)
        return currentepsilon();
    VALUE *b = vals[pos];
    if (b->type != V_RATIONAL || (!zerook && qiszero(b->v_num)))
        return nullptr;
    return b->v_num;
}

// cf at z, normalised; no result is the error value fail.
static VALUE complexcall(CFUNC *cf, COMPLEX *z, NUMBER *e, int fail) {
    COMPLEX *c = cf(z, e);
    return c ? comresult(c) : errorresult(fail);
}

// The rational x as a temporary complex number. A fatal error in the function it
// is given to leaves it here, and the next temporary frees it.
static COMPLEX *pendingtemp;

static COMPLEX *tempcomplex(NUMBER *x) {
    if (pendingtemp != nullptr)
        comfree(pendingtemp);
    pendingtemp = qqtoc(x, &_qzero_);
    return pendingtemp;
}

static void droptemp(void) {
    comfree(pendingtemp);
    pendingtemp = nullptr;
}

// cf at the rational x as a complex number.
static VALUE complexofreal(CFUNC *cf, NUMBER *x, NUMBER *e, int fail) {
    VALUE r = complexcall(cf, tempcomplex(x), e, fail);
    droptemp();
    return r;
}

static VALUE transcall(const TRANSROW &t, int count, VALUE **vals) {
    NUMBER *e = boundof(count, vals, 1, false);
    if (e == nullptr)
        return errorresult(t.ebad);
    VALUE *x = vals[0];
    if (x->type == V_COMPLEX)
        return complexcall(t.cf, x->v_com, e, t.fail);
    if (x->type != V_RATIONAL)
        return errorresult(t.abad);
    NUMBER *q = x->v_num;
    if (t.kind == T_GD) {
        if (qiszero(q))
            return numberresult(qretain(&_qzero_));
    } else {
        NUMBER *r = t.qf(q, e);
        if (r != nullptr)
            return numberresult(r);
        if (t.kind == T_REAL)
            return errorresult(t.fail);
    }
    return complexofreal(t.cf, q, e, t.fail);
}

static const TRANSROW T_ACOS = {qacos, c_acos, T_RETRY, 10264, 10265, 10448};
static const TRANSROW T_ACOSH = {qacosh, c_acosh, T_RETRY, 10276, 10277, 10450};
static const TRANSROW T_ACOTH = {qacoth, c_acoth, T_RETRY, 10280, 10281, 10456};
static const TRANSROW T_ACSC = {qacsc, c_acsc, T_RETRY, 10272, 10273, 10454};
static const TRANSROW T_ACSCH = {qacsch, c_acsch, T_RETRY, 10284, 10285, 10458};
static const TRANSROW T_ASEC = {qasec, c_asec, T_RETRY, 10270, 10271, 10453};
static const TRANSROW T_ASECH = {qasech, c_asech, T_RETRY, 10282, 10283, 10457};
static const TRANSROW T_ASIN = {qasin, c_asin, T_RETRY, 10262, 10263, 10447};
static const TRANSROW T_ATANH = {qatanh, c_atanh, T_RETRY, 10278, 10279, 10455};
static const TRANSROW T_ACOT = {qacot, c_acot, T_REAL, 10268, 10269, 10452};
static const TRANSROW T_ASINH = {qasinh, c_asinh, T_REAL, 10274, 10275, 10449};
static const TRANSROW T_ATAN = {qatan, c_atan, T_REAL, 10266, 10267, 10451};
static const TRANSROW T_COS = {qcos, c_cos, T_REAL, 10137, 10138, 10339};
static const TRANSROW T_SIN = {qsin, c_sin, T_REAL, 10139, 10140, 10338};
static const TRANSROW T_COSH = {qcosh, c_cosh, T_REAL, 10252, 10253, 10337};
static const TRANSROW T_SINH = {qsinh, c_sinh, T_REAL, 10250, 10251, 10336};
static const TRANSROW T_EXP = {qexp, c_exp, T_REAL, 10051, 10052, 10335};
static const TRANSROW T_GDROW = {nullptr, c_gd, T_GD, 10286, 10287, 10340};
static const TRANSROW T_AGD = {nullptr, c_agd, T_GD, 10288, 10289, 10341};

VALUE bi_acos(int n, VALUE **v) { return transcall(T_ACOS, n, v); }
VALUE bi_acosh(int n, VALUE **v) { return transcall(T_ACOSH, n, v); }
VALUE bi_acot(int n, VALUE **v) { return transcall(T_ACOT, n, v); }
VALUE bi_acoth(int n, VALUE **v) { return transcall(T_ACOTH, n, v); }
VALUE bi_acsc(int n, VALUE **v) { return transcall(T_ACSC, n, v); }
VALUE bi_acsch(int n, VALUE **v) { return transcall(T_ACSCH, n, v); }
VALUE bi_agd(int n, VALUE **v) { return transcall(T_AGD, n, v); }
VALUE bi_asec(int n, VALUE **v) { return transcall(T_ASEC, n, v); }
VALUE bi_asech(int n, VALUE **v) { return transcall(T_ASECH, n, v); }
VALUE bi_asin(int n, VALUE **v) { return transcall(T_ASIN, n, v); }
VALUE bi_asinh(int n, VALUE **v) { return transcall(T_ASINH, n, v); }
VALUE bi_atan(int n, VALUE **v) { return transcall(T_ATAN, n, v); }
VALUE bi_atanh(int n, VALUE **v) { return transcall(T_ATANH, n, v); }
VALUE bi_cos(int n, VALUE **v) { return transcall(T_COS, n, v); }
VALUE bi_cosh(int n, VALUE **v) { return transcall(T_COSH, n, v); }
VALUE bi_exp(int n, VALUE **v) { return transcall(T_EXP, n, v); }
VALUE bi_gd(int n, VALUE **v) { return transcall(T_GDROW, n, v); }
VALUE bi_sin(int n, VALUE **v) { return transcall(T_SIN, n, v); }
VALUE bi_sinh(int n, VALUE **v) { return transcall(T_SINH, n, v); }

// ---- quotients and reciprocals

struct QUOROW {
    QFUNC *qf;
    CFUNC *num;      // null: the numerator is 1
    CFUNC *den;
    bool zeropole;   // the function has a pole at zero (its denominator is sin or sinh)
    int ebad, abad, failnum, failden;
};

static long floorhalf(long n) {
    return n >= 0 ? n / 2 : -((1 - n) / 2);
}

// The largest m such that numerator and denominator approximations n and d (null
// n: exactly 1), each part within 2^m of its true value, make n / d lie within
// 2^(k-1) of the true quotient. Each true value is off by r <= 2^(m+1) in modulus,
// and |N/D - n/d| <= r (|n| + |d|) / ((|d| - r) |d|); with r <= |d|/2 and r
// (1 + |n|/|d|) <= 2^(k-2) |d| that is at most 2^(k-1). *dzero: d is 0, so no m
// can be told yet.
static long quotientbits(COMPLEX *n, COMPLEX *d, long k, bool *dzero) {
    NUMBER *nd = cnorm(d);
    *dzero = qiszero(nd);
    if (*dzero) {
        qrelease(nd);
        return 0;
    }
    long ld = floorhalf(qilog2(nd));   // |d| >= 2^ld
    qrelease(nd);
    long un = 0;                       // |n| < 2^un
    if (n != nullptr) {
        NUMBER *nn = cnorm(n);
        un = qiszero(nn) ? ld : floorhalf(qilog2(nn) + 2);
        qrelease(nn);
    }
    long over = un > ld ? un - ld : 0;
    return std::min(k + ld - 4 - over, ld - 2);
}

// The quotient of the complex row functions at z, each part within |e|: numerator
// and denominator are taken to a bound that the quotient's error stays within
// half of |e| at, and the quotient's parts are rounded to multiples of |e|.
static VALUE complexquotient(const QUOROW &t, COMPLEX *z, NUMBER *e) {
    if (t.zeropole && ciszero(z))
        return errorresult(E_DIVBYZERO);
    NUMBER *ae = qqabs(e);
    long k = qilog2(ae);
    long m = k - 4;
    for (;;) {
        NUMBER *e1 = qbitvalue(m);
        COMPLEX *n = nullptr;
        if (t.num != nullptr && (n = t.num(z, e1)) == nullptr) {
            qrelease(e1);
            qrelease(ae);
            return errorresult(t.failnum);
        }
        COMPLEX *d = t.den(z, e1);
        qrelease(e1);
        if (d == nullptr) {
            if (n != nullptr)
                comfree(n);
            qrelease(ae);
            return errorresult(t.failden);
        }
        bool dzero;
        long need = quotientbits(n, d, k, &dzero);
        if (!dzero && m <= need) {
            COMPLEX *q = n ? c_div(n, d) : c_inv(d);
            if (n != nullptr)
                comfree(n);
            comfree(d);
            COMPLEX *r = comalloc();
            qrelease(r->real);
            qrelease(r->imag);
            r->real = qmappr(q->real, ae, 24);
            r->imag = qmappr(q->imag, ae, 24);
            comfree(q);
            qrelease(ae);
            return comresult(r);
        }
        if (n != nullptr)
            comfree(n);
        comfree(d);
        // The true denominator is not zero away from the poles, so a zero one only
        // wants more bits; a coarse bound's m (2^(2^20)) halves rather than creeps.
        if (dzero)
            m = m > 0 ? m / 2 - 64 : std::min(2 * m, m - 64);
        else
            m = need - 1;
    }
}

static VALUE quocall(const QUOROW &t, int count, VALUE **vals) {
    NUMBER *e = boundof(count, vals, 1, false);
    if (e == nullptr)
        return errorresult(t.ebad);
    VALUE *x = vals[0];
    if (x->type == V_COMPLEX)
        return complexquotient(t, x->v_com, e);
    if (x->type != V_RATIONAL)
        return errorresult(t.abad);
    if (t.zeropole && qiszero(x->v_num))
        return errorresult(E_DIVBYZERO);
    NUMBER *r = t.qf(x->v_num, e);
    return r ? numberresult(r) : errorresult(t.failden);
}

static const QUOROW Q_TAN = {qtan, c_sin, c_cos, false, 10242, 10243, 10435, 10436};
static const QUOROW Q_COT = {qcot, c_cos, c_sin, true, 10244, 10245, 10437, 10438};
static const QUOROW Q_TANH = {qtanh, c_sinh, c_cosh, false, 10254, 10255, 10441, 10442};
static const QUOROW Q_COTH = {qcoth, c_cosh, c_sinh, true, 10256, 10257, 10443, 10444};
static const QUOROW Q_SEC = {qsec, nullptr, c_cos, false, 10246, 10247, 0, 10439};
static const QUOROW Q_CSC = {qcsc, nullptr, c_sin, true, 10248, 10249, 0, 10440};
static const QUOROW Q_SECH = {qsech, nullptr, c_cosh, false, 10258, 10259, 0, 10445};
static const QUOROW Q_CSCH = {qcsch, nullptr, c_sinh, true, 10260, 10261, 0, 10446};

VALUE bi_tan(int n, VALUE **v) { return quocall(Q_TAN, n, v); }
VALUE bi_cot(int n, VALUE **v) { return quocall(Q_COT, n, v); }
VALUE bi_tanh(int n, VALUE **v) { return quocall(Q_TANH, n, v); }
VALUE bi_coth(int n, VALUE **v) { return quocall(Q_COTH, n, v); }
VALUE bi_sec(int n, VALUE **v) { return quocall(Q_SEC, n, v); }
VALUE bi_csc(int n, VALUE **v) { return quocall(Q_CSC, n, v); }
VALUE bi_sech(int n, VALUE **v) { return quocall(Q_SECH, n, v); }
VALUE bi_csch(int n, VALUE **v) { return quocall(Q_CSCH, n, v); }

// ---- logarithms

enum : int {
    E_LN1 = 10183, E_LN2 = 10184,
    E_LOG1 = 10412, E_LOG2 = 10413, E_LOG3 = 10414,
};

// A zero bound is handed on, for the logarithm functions to refuse by name.
static VALUE logcall(int count, VALUE **vals, bool ten) {
    NUMBER *e = boundof(count, vals, 1, true);
    if (e == nullptr)
        return errorresult(ten ? E_LOG1 : E_LN1);
    VALUE *x = vals[0];
    COMPLEX *z;
    if (x->type == V_RATIONAL) {
        if (qispos(x->v_num))
            return numberresult(ten ? qlog(x->v_num, e) : qln(x->v_num, e));
        z = tempcomplex(x->v_num);
    } else if (x->type == V_COMPLEX) {
        z = x->v_com;
    } else {
        return errorresult(ten ? E_LOG2 : E_LN2);
    }
    COMPLEX *c = ten ? c_log(z, e) : c_ln(z, e);
    if (z == pendingtemp)
        droptemp();
    return c ? comresult(c) : errorresult(ten ? E_LOG3 : E_LN2);
}

VALUE bi_ln(int n, VALUE **v) { return logcall(n, v, false); }
VALUE bi_log(int n, VALUE **v) { return logcall(n, v, true); }

// ---- angles and legs

enum : int { E_ARG1 = 10142, E_ARG2 = 10143, E_POLAR1 = 10144, E_POLAR2 = 10145 };

VALUE bi_arg(int count, VALUE **vals) {
    NUMBER *e = boundof(count, vals, 1, false);
    if (e == nullptr)
        return errorresult(E_ARG1);
    VALUE *x = vals[0];
    if (x->type == V_RATIONAL)
        return numberresult(qisneg(x->v_num) ? qpi(e) : qretain(&_qzero_));
    if (x->type != V_COMPLEX)
        return errorresult(E_ARG2);
    COMPLEX *c = x->v_com;
    if (ciszero(c))
        return numberresult(qretain(&_qzero_));
    return numberresult(qatan2(c->imag, c->real, e));
}

VALUE bi_polar(int count, VALUE **vals) {
    if (vals[0]->type != V_RATIONAL || vals[1]->type != V_RATIONAL)
        return errorresult(E_POLAR1);
    NUMBER *e = boundof(count, vals, 2, false);
    if (e == nullptr || !qispos(e))
        return errorresult(E_POLAR2);
    return comresult(c_polar(vals[0]->v_num, vals[1]->v_num, e));
}

NUMBER *bi_ltol(NUMBER *a, NUMBER *e) {
    return qlegtoleg(a, e, false);
}

} // namespace velk
