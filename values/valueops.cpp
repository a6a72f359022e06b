// Arithmetic operators on values: the operation is chosen by the operand types;
// numbers go to the rational and complex layers, strings to the string primitives,
// aggregates to their element-wise routines and objects to their routines, and any
// other combination becomes an error value.
#include "values/valueops.h"
#include "engine/engine.h"   // ptrderived
#include "values/matrix.h"

namespace velk {

// ---- results shared by the operator files

void setcomplex(VALUE *r, COMPLEX *c) {
    // Sets the result from c, taking over the caller's reference to c. A complex with a zero
    // imaginary part is stored as a rational. The subtype is cleared first, so both paths leave it
    // zero.
    r->subtype = 0;
    if (cisreal(c)) {
        // The real part is retained before comfree releases c, so the number outlives the complex
        // that held it; otherwise the last reference could go with c.
        r->v_num = qretain(c->real);
        r->type = V_RATIONAL;
        comfree(c);
        return;
    }
    // A true complex keeps the caller's reference as is; no retain is needed.
    r->v_com = c;
    r->type = V_COMPLEX;
}

// The operators below treat a type at or below zero as a null or error operand to hand on, so the
// type slot itself carries the error.
void seterror(VALUE *r, int e) {
    r->type = error_value(e);
    r->subtype = 0;
}

// A primitive returns null for a failed operation, and the caller's error code e then becomes the
// result instead of a string.
void setstring(VALUE *r, STRING *s, int e) {
    if (s == nullptr) {
        seterror(r, e);
        return;
    }
    r->v_str = s;
    r->type = V_STRING;
    r->subtype = 0;
}

// Script code may run while an operator holds the bound (an object routine, a hook)
// and replace the configuration's, so the operator takes its own reference.
NUMBER *defaultepsilon(void) {
    // There is no fallback: with no configuration or no epsilon, the operator cannot proceed and
    // the error is fatal.
    if (conf == nullptr || conf->epsilon == nullptr)
        math_error("bad CONFIG value");
    return qretain(conf->epsilon);
}

// A rounding operand: null means def, an integer gives its value; false otherwise.
bool roundingof(VALUE *v, long def, long *rnd) {
    // Both a missing argument pointer and an explicit null value select the default, so callers
    // may pass either.
    if (v == nullptr || v->type == V_NULL) {
        *rnd = def;
        return true;
    }
    // Only integers count as rounding modes; a fraction or non-number reports false and the caller
    // raises its own third-argument error.
    if (!isinteger(v))
        return false;
    *rnd = qtoi(v->v_num);
    return true;
}

static void setmatrix(VALUE *r, MATRIX *m) {
    r->v_mat = m;
    r->type = V_MATRIX;
    r->subtype = 0;
}

static void setlist(VALUE *r, LIST *l) {
    r->v_list = l;
    r->type = V_LIST;
    r->subtype = 0;
}

// Object routines take up to three operands; unused ones default to null for the unary and binary
// callers.
static void objop(VALUE *r, int action, VALUE *v1, VALUE *v2 = nullptr, VALUE *v3 = nullptr) {
    *r = objcall(action, v1, v2, v3);
}

static bool isobject(const VALUE *v1, const VALUE *v2) {
    return v1->type == V_OBJECT || v2->type == V_OBJECT;
}

static bool isnumber(const VALUE *v) {
    return v->type == V_RATIONAL || v->type == V_COMPLEX;
}

// A rational as a complex number, one reference to the caller.
static COMPLEX *tocomplex(VALUE *v) {
    // Either branch yields a complex the caller must comfree: an existing one is retained, and a
    // rational gets a fresh complex with a zero imaginary part.
    if (v->type == V_COMPLEX)
        return cretain(v->v_com);
    return qqtoc(v->v_num, &_qzero_);
}

// The rows a binary operator ends with: an object's routine, a null or error
// operand handed on (x before y), and else the operator's own error.
static void lastrows(int action, int err, VALUE *v1, VALUE *v2, VALUE *vres) {
    // An object on either side wins over any error operand. Next comes an error or null first
    // operand, then an error or null second operand. For example, an error on the left and 5 on
    // the right hand on the left error.
    if (isobject(v1, v2))
        objop(vres, action, v1, v2);
    else if (v1->type <= 0)
        passthrough(vres, v1);
    else if (v2->type <= 0)
        passthrough(vres, v2);
    else
        seterror(vres, err);
}

// A complex result from its two parts (references taken over), reduced.
static void setparts(VALUE *r, NUMBER *re, NUMBER *im) {
    // re and im are released after qqtoc builds the complex, so the caller's references are
    // consumed. setcomplex then reduces a zero imaginary part: rounding 1.5+0.4i to whole places
    // leaves 2 as a plain rational.
    COMPLEX *c = qqtoc(re, im);
    qrelease(re);
    qrelease(im);
    setcomplex(r, c);
}

// ---- pointer arithmetic

// The octets that an integer offset of n elements of unit octets moves a pointer,
// modulo 2^64 for a negative n; false for a fraction or a count beyond 64 bits.
static bool offsetoctets(NUMBER *q, FULL unit, FULL *octets) {
    // A pointer offset must fit in two HALF digits, combined into one FULL below. The overflow
    // test keeps m times unit within FULL. A negative count becomes the two's-complement offset: n
    // = -3 with a unit of 16 gives 2^64 - 48, so adding it moves the address back 48 octets.
    if (!qisint(q) || q->num.len > 2)
        return false;
    FULL m = q->num.digits[0];
    if (q->num.len == 2)
        m |= (FULL)q->num.digits[1] << 32;
    if (m > MAXUFULL / unit)
        return false;
    *octets = qisneg(q) ? (FULL)0 - m * unit : m * unit;
    return true;
}

// v moved by n elements (negated when back is set), in address arithmetic on the
// integer addresses: whether the result stays inside its aggregate is for the
// code that dereferences it.
static void movepointer(VALUE *v, NUMBER *n, bool back, VALUE *r) {
    // Value pointers step by whole VALUE slots, octet pointers by single octets.
    FULL unit = v->type == V_VPTR ? sizeof(VALUE) : 1;
    FULL off;
    if (!offsetoctets(n, unit, &off))
        math_error(back ? "Subtracting non-integer from address" : "Adding non-integer to address");
    // The move is done on uintptr_t, where unsigned wraparound is defined, and the offset from
    // offsetoctets relies on that wrap for negative counts.
    uintptr_t p = (uintptr_t)v->v_vptr;
    p = back ? p - off : p + off;
    r->v_vptr = (VALUE *)p;
    r->type = v->type;
    r->subtype = 0;
    // For an octet pointer, the source and the derived pointer are both handed to ptrderived once
    // the new address is set.
    if (v->type == V_OPTR)
        ptrderived(v->v_optr, r->v_optr);
}

// ---- binary operators

void addvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    int16_t t1 = v1->type, t2 = v2->type;
    // The common rational sum is taken before any list or null handling.
    if (t1 == V_RATIONAL && t2 == V_RATIONAL) {
        setnumber(vres, qqadd(v1->v_num, v2->v_num));
        return;
    }
    // The sums may run routines that fail: they are made in kept values.
    if (t1 == V_LIST) {
        // The sum may run routines that release y: a copy of it is added.
        VALUE *y = keep_copy(v2);
        // The two keep_end calls close the entries in reverse: sum is ended first, then the copy
        // y. A fatal error inside nestedlistsum or the recursive add instead leaves both for
        // keep_reset.
        VALUE *sum = keep_value();
        // sum starts empty and accumulates v1's elements. The recursive add then combines that
        // total with the copy of v2.
        nestedlistsum(v1->v_list, sum);
        addvalue(sum, y, vres);
        keep_end();
        keep_end();
        return;
    }
    // A list on the right is summed onto a copy of v1. keep_take moves the total out and nulls the
    // kept slot before closing it, so the result is not freed with the entry.
    if (t2 == V_LIST) {
        VALUE *sum = keep_value();
        copyvalue(v1, sum);
        nestedlistsum(v2->v_list, sum);
        *vres = keep_take(sum);
        return;
    }
    // Null acts as the additive identity. It is tested after the list rows, so null plus a list
    // yields the list's sum rather than a copy of the list.
    if (t1 == V_NULL) {
        copyvalue(v2, vres);
        return;
    }
    if (t2 == V_NULL) {
        copyvalue(v1, vres);
        return;
    }
    // Mixed and non-rational pairs are handled here; every break falls through to lastrows for
    // objects, errors and the type error.
    switch (t1) {
    case V_RATIONAL:
        if (t2 == V_COMPLEX) {
            setcomplex(vres, c_addq(v2->v_com, v1->v_num));
            return;
        }
        break;
    case V_COMPLEX:
        if (t2 == V_RATIONAL) {
            setcomplex(vres, c_addq(v1->v_com, v2->v_num));
            return;
        }
        if (t2 == V_COMPLEX) {
            setcomplex(vres, c_add(v1->v_com, v2->v_com));
            return;
        }
        break;
    case V_STRING:
        if (t2 == V_STRING) {
            setstring(vres, stringadd(v1->v_str, v2->v_str), E_STRADD);
            return;
        }
        break;
    case V_MATRIX:
        if (t2 == V_MATRIX) {
            setmatrix(vres, matadd(v1->v_mat, v2->v_mat));
            return;
        }
        break;
    case V_VPTR:
    case V_OPTR:
        if (t2 == V_RATIONAL) {
            movepointer(v1, v2->v_num, false, vres);
            return;
        }
        break;
    }
    // This also catches a rational with a string, a list-free aggregate mismatch and pointer plus
    // non-rational.
    lastrows(OBJ_ADD, E_ADD, v1, v2, vres);
}

void subvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    int16_t t1 = v1->type, t2 = v2->type;
    if (t1 == V_RATIONAL && t2 == V_RATIONAL) {
        setnumber(vres, qsub(v1->v_num, v2->v_num));
        return;
    }
    switch (t1) {
    case V_RATIONAL:
        if (t2 == V_COMPLEX) {
            // Rational minus complex is computed as the negation of complex minus rational, so
            // only c_subq is needed. For example, 1 - (3+2i) = -((3+2i) - 1) = -2-2i.
            COMPLEX *d = c_subq(v2->v_com, v1->v_num);
            COMPLEX *c = c_neg(d);
            comfree(d);
            setcomplex(vres, c);
            return;
        }
        break;
    case V_COMPLEX:
        if (t2 == V_RATIONAL) {
            setcomplex(vres, c_subq(v1->v_com, v2->v_num));
            return;
        }
        if (t2 == V_COMPLEX) {
            setcomplex(vres, c_sub(v1->v_com, v2->v_com));
            return;
        }
        break;
    case V_STRING:
        if (t2 == V_STRING) {
            setstring(vres, stringsub(v1->v_str, v2->v_str), E_STRSUB);
            return;
        }
        break;
    case V_MATRIX:
        if (t2 == V_MATRIX) {
            setmatrix(vres, matsub(v1->v_mat, v2->v_mat));
            return;
        }
        break;
    case V_VPTR:
    case V_OPTR:
        if (t2 == V_RATIONAL) {
            movepointer(v1, v2->v_num, true, vres);
            return;
        }
        // Only two pointers of the same kind may be subtracted; a value pointer minus an octet
        // pointer goes on to lastrows.
        if (t2 == t1) {
            // Distance in elements, modulo 2^64 like the addresses themselves.
            SFULL d = (SFULL)((uintptr_t)v1->v_vptr - (uintptr_t)v2->v_vptr);
            setnumber(vres, stoq(t1 == V_VPTR ? d / (SFULL)sizeof(VALUE) : d));
            return;
        }
        break;
    }
    lastrows(OBJ_SUB, E_SUB, v1, v2, vres);
}

void mulvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    int16_t t1 = v1->type, t2 = v2->type;
    if (t1 == V_RATIONAL && t2 == V_RATIONAL) {
        setnumber(vres, qmul(v1->v_num, v2->v_num));
        return;
    }
    switch (t1) {
    case V_RATIONAL:
        if (t2 == V_COMPLEX) {
            setcomplex(vres, c_mulq(v2->v_com, v1->v_num));
            return;
        }
        if (t2 == V_STRING) {
            // Both orders of a number and a string reach stringmul with the number first; a null
            // string from it becomes E_STRMUL.
            setstring(vres, stringmul(v1->v_num, v2->v_str), E_STRMUL);
            return;
        }
        break;
    case V_COMPLEX:
        if (t2 == V_RATIONAL) {
            setcomplex(vres, c_mulq(v1->v_com, v2->v_num));
            return;
        }
        if (t2 == V_COMPLEX) {
            setcomplex(vres, c_mul(v1->v_com, v2->v_com));
            return;
        }
        break;
    case V_STRING:
        if (t2 == V_RATIONAL) {
            setstring(vres, stringmul(v2->v_num, v1->v_str), E_STRMUL);
            return;
        }
        break;
    case V_MATRIX:
        if (t2 == V_MATRIX) {
            setmatrix(vres, matmul(v1->v_mat, v2->v_mat));
            return;
        }
        // A matrix times a rational or complex scales each element through matmulval.
        if (isnumber(v2)) {
            setmatrix(vres, matmulval(v1->v_mat, v2));
            return;
        }
        break;
    }
    // A number times a matrix lands here because the rational and complex cases break out of the
    // switch when the right operand is a matrix.
    if (t2 == V_MATRIX && isnumber(v1)) {
        setmatrix(vres, matmulval(v2->v_mat, v1));
        return;
    }
    lastrows(OBJ_MUL, E_MUL, v1, v2, vres);
}

static void divide(VALUE *v1, VALUE *v2, VALUE *vres) {
    int16_t t1 = v1->type, t2 = v2->type;
    // The fast path only takes a nonzero rational divisor. A zero rational falls through to the
    // test below, giving E_DIVBYZERO or E_ZERODIVZERO.
    if (t1 == V_RATIONAL && t2 == V_RATIONAL && !qiszero(v2->v_num)) {
        setnumber(vres, qqdiv(v1->v_num, v2->v_num));
        return;
    }
    if (t1 <= 0) {
        passthrough(vres, v1);
        return;
    }
    if (t2 <= 0) {
        // A division-by-zero error as divisor acts like infinity: any true dividend gives 0, as in
        // 5 / (1/0). A false dividend, or any other error, hands the divisor's error on.
        if (t2 == -E_DIVBYZERO && testvalue(v1))
            setnumber(vres, qretain(&_qzero_));
        else
            passthrough(vres, v2);
        return;
    }
    // A false divisor gives one of two errors: 5/0 gives E_DIVBYZERO and 0/0 gives E_ZERODIVZERO.
    // For an object or aggregate divisor this test runs its routines.
    if (!testvalue(v2)) {
        seterror(vres, testvalue(v1) ? E_DIVBYZERO : E_ZERODIVZERO);
        return;
    }
    switch (t1) {
    case V_RATIONAL:
        if (t2 == V_COMPLEX) {
            // Zero divided by any nonzero complex is the rational 0, with no complex arithmetic.
            if (qiszero(v1->v_num)) {
                setnumber(vres, qretain(&_qzero_));
                return;
            }
            COMPLEX *x = tocomplex(v1);
            // The quotient is stored as a complex directly, without setcomplex's reduction to a
            // rational.
            vres->v_com = c_div(x, v2->v_com);
            vres->type = V_COMPLEX;
            vres->subtype = 0;
            comfree(x);
            return;
        }
        break;
    case V_COMPLEX:
        if (t2 == V_RATIONAL) {
            setcomplex(vres, c_divq(v1->v_com, v2->v_num));
            return;
        }
        if (t2 == V_COMPLEX) {
            setcomplex(vres, c_div(v1->v_com, v2->v_com));
            return;
        }
        break;
    case V_MATRIX:
        if (isnumber(v2)) {
            // A matrix over a number is multiplied by the number's inverse. The inverse sits in a
            // kept value, so a fatal error inside matmulval still frees it at the reset.
            VALUE *inv = keep_value();   // the elements' routines may fail
            invertvalue(v2, inv);
            MATRIX *m = matmulval(v1->v_mat, inv);
            keep_end();
            setmatrix(vres, m);
            return;
        }
        break;
    case V_STRING:
        if (t2 == V_RATIONAL) {
            // A string divided by a rational is stringmul with the reciprocal. A zero divisor
            // never gets here, because the false-divisor test above has already returned an error.
            NUMBER *q = qinv(v2->v_num);
            STRING *s = stringmul(q, v1->v_str);
            qrelease(q);
            setstring(vres, s, E_DIV);
            return;
        }
        break;
    }
    // Objects are tried only after every built-in pair, and no error operand reaches here since
    // both were handed on above.
    if (isobject(v1, v2))
        objop(vres, OBJ_DIV, v1, v2);
    else
        seterror(vres, E_DIV);
}

void divvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    int16_t t2 = v2->type;
    // Copies are made only for divisors whose truth test can run script code: objects, lists and
    // matrices. An error dividend skips them, since divide hands it on before reading the divisor.
    if (v1->type <= 0 || (t2 != V_OBJECT && t2 != V_LIST && t2 != V_MATRIX)) {
        divide(v1, v2, vres);
        return;
    }
    // The divisor's test runs its routines (or its elements'), which may release
    // what either operand lies in, and the division reads both afterwards. Both
    // are copies: a routine's parameters are addresses of them, and one that
    // assigns to its parameter replaces the copy, never a value some variable
    // still owns (a shallow alias released that way would be freed twice).
    VALUE *a = keep_copy(v1);
    VALUE *b = keep_copy(v2);
    divide(a, b, vres);
    keep_end();
    keep_end();
}

// The power builtin's computation once both operands are numbers and eps is
// known: a non-negative rational base with a rational exponent stays rational,
// everything else goes through the complex power.
static void power(VALUE *v1, VALUE *v2, NUMBER *eps, VALUE *vres) {
    // A non-negative rational base with a rational exponent stays rational; a negative base needs
    // the complex power even for a rational result.
    if (v1->type == V_RATIONAL && !qisneg(v1->v_num) && v2->type == V_RATIONAL) {
        NUMBER *q = qpower(v1->v_num, v2->v_num, eps);
        if (q == nullptr)
            seterror(vres, E_POWER_BIG);
        else
            setnumber(vres, q);
        return;
    }
    // Both operands are converted to owned complexes and released after c_power. A null from
    // c_power means the result was too large.
    COMPLEX *x = tocomplex(v1), *y = tocomplex(v2);
    COMPLEX *c = c_power(x, y, eps);
    comfree(x);
    comfree(y);
    // A null result from c_power means the result was too large, so it becomes E_POWER_BIG.
    if (c == nullptr)
        seterror(vres, E_POWER_BIG);
    else
        setcomplex(vres, c);
}

// The power with the configuration's epsilon, as the ^ operator uses it.
static void defaultpower(VALUE *v1, VALUE *v2, VALUE *vres) {
    // A zero epsilon cannot bound the approximation, so it gives E_POWER3, the same error
    // powervalue reports for an explicit zero epsilon.
    NUMBER *eps = defaultepsilon();
    if (qiszero(eps))
        seterror(vres, E_POWER3);
    else
        power(v1, v2, eps, vres);
    qrelease(eps);
}

void powvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    int16_t t1 = v1->type, t2 = v2->type;
    // Objects take precedence over error operands on either side.
    if (isobject(v1, v2)) {
        objop(vres, OBJ_POW, v1, v2);
        return;
    }
    // Error bases are handed on, except the division-by-zero error, which the row below treats as
    // infinity.
    if (t1 <= 0 && t1 != -E_DIVBYZERO) {
        passthrough(vres, v1);
        return;
    }
    if (t2 <= 0) {
        passthrough(vres, v2);
        return;
    }
    // With a division-by-zero base, a negative rational exponent gives 0, as in (1/0)^-2. Any
    // other numeric exponent keeps the error, and a non-number exponent gives E_POWI2.
    if (t1 == -E_DIVBYZERO) {
        if (t2 == V_RATIONAL && qisneg(v2->v_num))
            setnumber(vres, qretain(&_qzero_));
        else if (isnumber(v2))
            passthrough(vres, v1);
        else
            seterror(vres, E_POWI2);
        return;
    }
    if (t2 == V_RATIONAL) {
        NUMBER *e = v2->v_num;
        switch (t1) {
        // Every rational exponent goes to matpowi for a matrix; whether a fraction or negative
        // exponent is allowed is left to it.
        case V_MATRIX:
            setmatrix(vres, matpowi(v1->v_mat, e));
            return;
        case V_COMPLEX:
            // An integer exponent uses exact repeated multiplication; a fractional one needs the
            // epsilon-bounded complex power.
            if (qisint(e))
                setcomplex(vres, c_powi(v1->v_com, e));
            else
                defaultpower(v1, v2, vres);
            return;
        case V_RATIONAL:
            // For a zero base, 0^-2 is E_DIVBYZERO, 0^0 is 1, and 0 to any positive exponent, even
            // a fraction, is 0.
            if (qiszero(v1->v_num)) {
                if (qisneg(e))
                    seterror(vres, E_DIVBYZERO);
                else
                    setnumber(vres, qretain(qiszero(e) ? &_qone_ : &_qzero_));
                return;
            }
            if (qisint(e))
                setnumber(vres, qpowi(v1->v_num, e));
            else
                defaultpower(v1, v2, vres);
            return;
        default:
            seterror(vres, E_POWI1);
            return;
        }
    }
    // A complex exponent requires a numeric base; a matrix or string base gives E_POWI1.
    if (t2 == V_COMPLEX) {
        if (isnumber(v1))
            defaultpower(v1, v2, vres);
        else
            seterror(vres, E_POWI1);
        return;
    }
    seterror(vres, E_POWI2);
}

void powervalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres) {
    // Only the base's error is handed on here; an error exponent fails the number test and becomes
    // E_POWER2.
    if (v1->type <= 0) {
        passthrough(vres, v1);
        return;
    }
    if (!isnumber(v1)) {
        seterror(vres, E_POWER1);
        return;
    }
    if (!isnumber(v2)) {
        seterror(vres, E_POWER2);
        return;
    }
    // An explicit epsilon must be a nonzero rational; a null or missing one selects the
    // configuration's.
    if (v3 != nullptr && v3->type != V_NULL) {
        if (v3->type != V_RATIONAL || qiszero(v3->v_num)) {
            seterror(vres, E_POWER3);
            return;
        }
        power(v1, v2, v3->v_num, vres);
        return;
    }
    defaultpower(v1, v2, vres);
}

// quo and mod share their operand checks; div is the rational operation.
struct QUOMOD {
    // err1, err2 and err3 report a bad first operand, divisor and rounding argument; div takes the
    // rounding mode as its third argument.
    int action;
    LIST *(*listop)(LIST *, VALUE *, VALUE *);
    MATRIX *(*matop)(MATRIX *, VALUE *, VALUE *);
    int err1, err2, err3;
    NUMBER *(*div)(NUMBER *, NUMBER *, long);
};

// defrnd is the configuration's rounding for this operator. Lists, matrices and objects in v1 get
// v2 and v3 unchecked; only scalar dividends have their divisor and rounding validated here.
static void quomodvalue(const QUOMOD &op, long defrnd, VALUE *v1, VALUE *v2, VALUE *v3,
                        VALUE *vres) {
    int16_t t1 = v1->type;
    if (t1 <= 0) {
        passthrough(vres, v1);
        return;
    }
    if (t1 == V_OBJECT) {
        objop(vres, op.action, v1, v2, v3);
        return;
    }
    if (t1 == V_LIST) {
        setlist(vres, op.listop(v1->v_list, v2, v3));
        return;
    }
    if (t1 == V_MATRIX) {
        setmatrix(vres, op.matop(v1->v_mat, v2, v3));
        return;
    }
    // An object divisor is dispatched only once v1 is known to be a scalar, so an aggregate
    // dividend never reaches its routine here.
    if (v2->type == V_OBJECT) {
        objop(vres, op.action, v1, v2, v3);
        return;
    }
    if (v2->type <= 0) {
        passthrough(vres, v2);
        return;
    }
    if (v2->type != V_RATIONAL) {
        seterror(vres, op.err2);
        return;
    }
    long rnd;
    if (!roundingof(v3, defrnd, &rnd)) {
        seterror(vres, op.err3);
        return;
    }
    NUMBER *q = v2->v_num;
    if (t1 == V_RATIONAL) {
        setnumber(vres, op.div(v1->v_num, q, rnd));
        return;
    }
    if (t1 == V_COMPLEX) {
        // A complex dividend is divided part by part with the same rational divisor and rounding.
        // setparts then reduces the result, so (4+1i) quo 2 with a zero imaginary quotient becomes
        // the rational 2.
        setparts(vres, op.div(v1->v_com->real, q, rnd), op.div(v1->v_com->imag, q, rnd));
        return;
    }
    seterror(vres, op.err1);
}

void quovalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres) {
    static const QUOMOD op = {OBJ_QUO, listquo, matquoval,
                              E_QUO1, E_QUO2, E_QUO3, qquo};
    quomodvalue(op, curconf()->quo, v1, v2, v3, vres);
}

void modvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres) {
    static const QUOMOD op = {OBJ_MOD, listmod, matmodval,
                              E_MOD1, E_MOD2, E_MOD3, qmod};
    quomodvalue(op, curconf()->mod, v1, v2, v3, vres);
}

void apprvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres) {
    if (v1->type <= 0) {
        passthrough(vres, v1);
        return;
    }
    NUMBER *eps;
    // The epsilon is retained in both branches, so every exit below releases exactly one
    // reference.
    if (v2 == nullptr || v2->type == V_NULL) {
        eps = defaultepsilon();
    } else if (v2->type == V_RATIONAL) {
        eps = qretain(v2->v_num);
    } else {
        seterror(vres, E_APPR2);
        return;
    }
    long rnd;
    // The rounding check comes before the zero-epsilon test, so a bad rounding argument is
    // reported even when no rounding would happen.
    if (!roundingof(v3, curconf()->appr, &rnd)) {
        qrelease(eps);
        seterror(vres, E_APPR3);
        return;
    }
    // With a zero epsilon the value is returned unchanged, for any type of v1, including types
    // that would otherwise give E_APPR1.
    if (qiszero(eps)) {
        qrelease(eps);
        copyvalue(v1, vres);
        return;
    }
    // The elements take v2 themselves, and a fatal error in one of them must find
    // nothing held here.
    if (v1->type == V_LIST || v1->type == V_MATRIX) {
        qrelease(eps);
        if (v1->type == V_LIST)
            setlist(vres, listappr(v1->v_list, v2, v3));
        else
            setmatrix(vres, matappr(v1->v_mat, v2, v3));
        return;
    }
    switch (v1->type) {
    case V_RATIONAL:
        setnumber(vres, qmappr(v1->v_num, eps, rnd));
        break;
    case V_COMPLEX: {
        setparts(vres, qmappr(v1->v_com->real, eps, rnd), qmappr(v1->v_com->imag, eps, rnd));
        break;
    }
    default:
        qrelease(eps);   // first: counting the error may be fatal
        seterror(vres, E_APPR1);
        return;
    }
    qrelease(eps);
}

// round and bround: places and rounding to the given number of decimal or
// binary places.
struct ROUNDOP {
    // err1, err2 and err3 report a bad value, place count and rounding mode; round takes the
    // value, the places and the mode.
    int action;
    LIST *(*listop)(LIST *, VALUE *, VALUE *);
    MATRIX *(*matop)(MATRIX *, VALUE *, VALUE *);
    int err1, err2, err3;
    NUMBER *(*round)(NUMBER *, long, long);
};

// Objects, lists and matrices are dispatched before the place and rounding arguments are examined,
// so their routines validate those themselves.
static void roundop(const ROUNDOP &op, VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres) {
    switch (v1->type) {
    case V_OBJECT:
        objop(vres, op.action, v1, v2, v3);
        return;
    case V_LIST:
        setlist(vres, op.listop(v1->v_list, v2, v3));
        return;
    case V_MATRIX:
        setmatrix(vres, op.matop(v1->v_mat, v2, v3));
        return;
    }
    if (v2 != nullptr && v2->type == V_OBJECT) {
        objop(vres, op.action, v1, v2, v3);
        return;
    }
    long places, rnd;
    // Missing places default to 0, rounding to a whole number.
    if (!roundingof(v2, 0, &places)) {
        seterror(vres, op.err2);
        return;
    }
    if (!roundingof(v3, curconf()->round, &rnd)) {
        seterror(vres, op.err3);
        return;
    }
    switch (v1->type) {
    case V_RATIONAL:
        setnumber(vres, op.round(v1->v_num, places, rnd));
        return;
    case V_COMPLEX: {
        setparts(vres, op.round(v1->v_com->real, places, rnd),
                 op.round(v1->v_com->imag, places, rnd));
        return;
    }
    default:
        // An error value is handed on only after the arguments pass. A bad place count therefore
        // reports err2 even when v1 is already an error.
        if (v1->type <= 0)
            passthrough(vres, v1);
        else
            seterror(vres, op.err1);
        return;
    }
}

void roundvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres) {
    static const ROUNDOP op = {OBJ_ROUND, listround, matround,
                               E_ROUND1, E_ROUND2, E_ROUND3, qround};
    roundop(op, v1, v2, v3, vres);
}

void broundvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres) {
    static const ROUNDOP op = {OBJ_BROUND, listbround, matbround,
                               E_BROUND1, E_BROUND2, E_BROUND3, qbround};
    roundop(op, v1, v2, v3, vres);
}

void sqrtvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres) {
    // An object in the epsilon position also takes the call, but only a non-null v2 is inspected.
    if (v1->type == V_OBJECT || (v2 != nullptr && v2->type == V_OBJECT)) {
        objop(vres, OBJ_SQRT, v1, v2, v3);
        return;
    }
    if (v1->type <= 0) {
        passthrough(vres, v1);
        return;
    }
    NUMBER *eps;
    if (v2 == nullptr || v2->type == V_NULL) {
        eps = defaultepsilon();
    } else if (v2->type == V_RATIONAL && !qiszero(v2->v_num)) {
        eps = qretain(v2->v_num);
    } else {
        seterror(vres, E_SQRT2);
        return;
    }
    long rnd;
    if (!roundingof(v3, curconf()->sqrt, &rnd)) {
        qrelease(eps);
        seterror(vres, E_SQRT3);
        return;
    }
    switch (v1->type) {
    case V_COMPLEX:
        setcomplex(vres, c_sqrt(v1->v_com, eps, rnd));
        break;
    case V_RATIONAL:
        // A negative rational's root is taken from its negation and returned as a pure imaginary:
        // sqrt(-4) becomes 0+2i through qsqrt(4) and qqtoc(0, 2).
        if (!qisneg(v1->v_num)) {
            setnumber(vres, qsqrt(v1->v_num, eps, rnd));
        } else {
            NUMBER *m = qneg(v1->v_num);
            NUMBER *r = qsqrt(m, eps, rnd);
            qrelease(m);
            COMPLEX *c = qqtoc(&_qzero_, r);
            qrelease(r);
            setcomplex(vres, c);
        }
        break;
    default:
        qrelease(eps);   // first: counting the error may be fatal
        seterror(vres, E_SQRT1);
        return;
    }
    qrelease(eps);
}

void rootvalue(VALUE *v1, VALUE *v2, VALUE *v3, VALUE *vres) {
    if (v1->type <= 0) {
        passthrough(vres, v1);
        return;
    }
    // Root's degree and epsilon are checked before object dispatch. An object operand therefore
    // also needs a positive integer degree and a nonzero rational epsilon.
    if (!isinteger(v2) || !qispos(v2->v_num)) {
        seterror(vres, E_ROOT2);
        return;
    }
    if (v3 == nullptr || v3->type != V_RATIONAL || qiszero(v3->v_num)) {
        seterror(vres, E_ROOT3);
        return;
    }
    NUMBER *n = v2->v_num, *eps = v3->v_num;
    if (v1->type == V_OBJECT) {
        objop(vres, OBJ_ROOT, v1, v2, v3);
        return;
    }
    // Only a non-negative rational takes the real root. Negative rationals and complexes go
    // through c_root, where a null result again means too large.
    if (v1->type == V_RATIONAL && !qisneg(v1->v_num)) {
        NUMBER *q = qroot(v1->v_num, n, eps);
        if (q == nullptr)
            seterror(vres, E_ROOT_BIG);
        else
            setnumber(vres, q);
        return;
    }
    if (!isnumber(v1)) {
        seterror(vres, E_ROOT1);
        return;
    }
    COMPLEX *x = tocomplex(v1);
    COMPLEX *c = c_root(x, n, eps);
    comfree(x);
    if (c == nullptr)
        seterror(vres, E_ROOT_BIG);
    else
        setcomplex(vres, c);
}

void absvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    // isobject reads v2, so callers always pass a value here, even when it is null.
    if (isobject(v1, v2)) {
        objop(vres, OBJ_ABS, v1, v2);
        return;
    }
    switch (v1->type) {
    case V_RATIONAL:
        setnumber(vres, qqabs(v1->v_num));
        return;
    case V_COMPLEX:
        // Only a complex operand needs the epsilon: its modulus is a hypotenuse computed to within
        // v2, while a rational's absolute value is exact.
        if (v2->type != V_RATIONAL || qiszero(v2->v_num)) {
            seterror(vres, E_ABS2);
            return;
        }
        setnumber(vres, qhypot(v1->v_com->real, v1->v_com->imag, v2->v_num));
        return;
    default:
        if (v1->type <= 0)
            passthrough(vres, v1);
        else
            seterror(vres, E_ABS1);
        return;
    }
}

// A shift or scale count: an integer within 31 bits either way.
static bool shiftcount(NUMBER *q, long *n) {
    // The count must fit one HALF digit no larger than INT32_MAX: -5 gives -5, and 2^31 is
    // rejected. Integrality is checked by the callers beforehand.
    if (q->num.len > 1 || q->num.digits[0] > (HALF)INT32_MAX)
        return false;
    *n = qisneg(q) ? -(long)q->num.digits[0] : (long)q->num.digits[0];
    return true;
}

void shiftvalue(VALUE *v1, VALUE *v2, int rightshift, VALUE *vres) {
    if (v1->type <= 0) {
        passthrough(vres, v1);
        return;
    }
    if (!isinteger(v2)) {
        seterror(vres, E_SHIFT2);
        return;
    }
    if (v1->type == V_OBJECT) {
        // An object's right shift is passed to its shift routine as a left shift by the negated
        // count.
        if (!rightshift) {
            objop(vres, OBJ_SHIFT, v1, v2);
            return;
        }
        // Kept, and freed whatever it has become: the routine may assign to its
        // argument, or fail.
        VALUE *neg = keep_value();
        neg->type = V_RATIONAL;
        neg->v_num = qneg(v2->v_num);
        objop(vres, OBJ_SHIFT, v1, neg);
        keep_end();
        return;
    }
    long n;
    if (!shiftcount(v2->v_num, &n)) {
        seterror(vres, E_SHIFT2);
        return;
    }
    // A right shift is a left shift by the negated count; the range check came first and is
    // symmetric, so the negation stays within 31 bits.
    if (rightshift)
        n = -n;
    switch (v1->type) {
    case V_RATIONAL:
        // Only integers shift; a fractional rational falls through to E_SHIFT1.
        if (qisint(v1->v_num)) {
            setnumber(vres, qshift(v1->v_num, n));
            return;
        }
        break;
    case V_COMPLEX:
        if (qisint(v1->v_com->real) && qisint(v1->v_com->imag)) {
            setcomplex(vres, c_shift(v1->v_com, n));
            return;
        }
        break;
    case V_STRING:
        setstring(vres, stringshift(v1->v_str, n), E_STRSHIFT);
        return;
    case V_MATRIX:
        setmatrix(vres, matshift(v1->v_mat, n));
        return;
    case V_OCTET: {
        unsigned o = *v1->v_octet;
        // An octet shifts within eight bits. Counts beyond 7 either way give 0, and the mask drops
        // bits shifted past the top: 0x81 shifted left by 1 is 0x102, leaving 0x02. The result is
        // a one-character string, not an octet.
        if (n < -7 || n > 7)
            o = 0;
        else
            o = n >= 0 ? o << n : o >> -n;
        setstring(vres, charstring((int)(o & 0xff)), 0);
        return;
    }
    }
    seterror(vres, E_SHIFT1);
}

void scalevalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    if (v1->type <= 0) {
        passthrough(vres, v1);
        return;
    }
    if (!isinteger(v2)) {
        seterror(vres, E_SCALE2);
        return;
    }
    if (v1->type == V_OBJECT) {
        objop(vres, OBJ_SCALE, v1, v2);
        return;
    }
    long n;
    if (!shiftcount(v2->v_num, &n)) {
        seterror(vres, E_SCALE2);
        return;
    }
    // Scaling multiplies by a power of two, so unlike shifting it accepts fractions and complex
    // numbers with fractional parts.
    switch (v1->type) {
    case V_RATIONAL:
        setnumber(vres, qscale(v1->v_num, n));
        return;
    case V_COMPLEX:
        setcomplex(vres, c_scale(v1->v_com, n));
        return;
    case V_MATRIX:
        setmatrix(vres, matscale(v1->v_mat, n));
        return;
    }
    seterror(vres, E_SCALE1);
}

// ---- unary operators

void negvalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        setnumber(vres, qneg(v->v_num));
        return;
    case V_COMPLEX:
        setcomplex(vres, c_neg(v->v_com));
        return;
    case V_STRING:
        setstring(vres, stringneg(v->v_str), E_STRNEG);
        return;
    case V_MATRIX:
        setmatrix(vres, matneg(v->v_mat));
        return;
    case V_OBJECT:
        objop(vres, OBJ_NEG, v);
        return;
    case V_OCTET:
        // Negating an octet yields a number, the negated octet value, rather than another octet.
        setnumber(vres, itoq(-(long)*v->v_octet));
        return;
    }
    if (v->type <= 0)
        passthrough(vres, v);
    else
        seterror(vres, E_NEG);
}

void squarevalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        setnumber(vres, qsquare(v->v_num));
        return;
    case V_COMPLEX:
        setcomplex(vres, c_square(v->v_com));
        return;
    case V_MATRIX:
        setmatrix(vres, matsquare(v->v_mat));
        return;
    case V_OBJECT:
        objop(vres, OBJ_SQUARE, v);
        return;
    }
    if (v->type <= 0)
        passthrough(vres, v);
    else
        seterror(vres, E_SQUARE);
}

void invertvalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        if (qiszero(v->v_num))
            seterror(vres, E_DIVBYZERO);
        else
            setnumber(vres, qinv(v->v_num));
        return;
    case V_COMPLEX:
        setcomplex(vres, c_inv(v->v_com));
        return;
    case V_MATRIX:
        setmatrix(vres, matinv(v->v_mat));
        return;
    case V_OBJECT:
        objop(vres, OBJ_INV, v);
        return;
    case V_OCTET:
        if (*v->v_octet == 0)
            seterror(vres, E_DIVBYZERO);
        else
            setnumber(vres, iitoq(1, *v->v_octet));
        return;
    }
    // The inverse of a division-by-zero error is 0, matching division by that error.
    if (v->type == -E_DIVBYZERO)
        setnumber(vres, qretain(&_qzero_));
    else if (v->type <= 0)
        passthrough(vres, v);
    else
        seterror(vres, E_INV);
}

void intvalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        // An integer is retained rather than recomputed, so the result shares the operand's
        // number.
        setnumber(vres, qisint(v->v_num) ? qretain(v->v_num) : qint(v->v_num));
        return;
    case V_COMPLEX:
        // A complex with integer parts is shared through cretain instead of being rebuilt by
        // c_int.
        if (qisint(v->v_com->real) && qisint(v->v_com->imag)) {
            vres->v_com = cretain(v->v_com);
            vres->type = V_COMPLEX;
            vres->subtype = 0;
        } else {
            setcomplex(vres, c_int(v->v_com));
        }
        return;
    case V_MATRIX:
        setmatrix(vres, matint(v->v_mat));
        return;
    case V_OBJECT:
        objop(vres, OBJ_INT, v);
        return;
    }
    if (v->type <= 0)
        passthrough(vres, v);
    else
        seterror(vres, E_INT);
}

void fracvalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        setnumber(vres, qisint(v->v_num) ? qretain(&_qzero_) : qfrac(v->v_num));
        return;
    case V_COMPLEX:
        if (qisint(v->v_com->real) && qisint(v->v_com->imag))
            setnumber(vres, qretain(&_qzero_));
        else
            setcomplex(vres, c_frac(v->v_com));
        return;
    case V_MATRIX:
        setmatrix(vres, matfrac(v->v_mat));
        return;
    case V_OBJECT:
        objop(vres, OBJ_FRAC, v);
        return;
    }
    // Only types below zero are handed on, so a null operand gets E_FRAC here, while the other
    // unary operators hand it on.
    if (v->type < 0)
        passthrough(vres, v);
    else
        seterror(vres, E_FRAC);
}

// Increment (step 1) and decrement (step -1). An octet changes in place: the
// operand's octet gets the new value and the result designates it like the
// operand; the opcodes pass the operand itself as the result.
static void stepvalue(VALUE *v, int step, VALUE *vres) {
    // The subtype is saved first because vres may be the operand itself, and the object branch
    // overwrites the whole of vres; it is restored at the end on every path.
    uint16_t subtype = v->subtype;
    switch (v->type) {
    case V_RATIONAL:
        vres->v_num = step > 0 ? qinc(v->v_num) : qdec(v->v_num);
        vres->type = V_RATIONAL;
        break;
    case V_COMPLEX: {
        COMPLEX *c = c_addq(v->v_com, step > 0 ? &_qone_ : &_qnegone_);
        setcomplex(vres, c);
        break;
    }
    case V_OBJECT:
        objop(vres, step > 0 ? OBJ_INC : OBJ_DEC, v);
        break;
    case V_OCTET: {
        OCTET *op = v->v_octet;
        *op = (OCTET)(*op + step);
        vres->v_octet = op;
        vres->type = V_OCTET;
        break;
    }
    case V_VPTR:
        // The step times the slot size is computed signed and then converted, so a decrement wraps
        // to subtracting one slot from the address.
        vres->v_vptr = (VALUE *)((uintptr_t)v->v_vptr + (uintptr_t)(step * (long)sizeof(VALUE)));
        vres->type = V_VPTR;
        break;
    case V_OPTR:
        vres->v_optr = (OCTET *)((uintptr_t)v->v_optr + (uintptr_t)(long)step);
        vres->type = V_OPTR;
        ptrderived(v->v_optr, vres->v_optr);
        break;
    default:
        // Incrementing a null leaves it null and errors keep their type; decrementing a null gives
        // E_DECV.
        if (v->type < 0 || (v->type == V_NULL && step > 0))
            vres->type = v->type;
        else
            vres->type = error_value(step > 0 ? E_INCV : E_DECV);
        break;
    }
    vres->subtype = subtype;
}

void incvalue(VALUE *v, VALUE *vres) {
    stepvalue(v, 1, vres);
}

void decvalue(VALUE *v, VALUE *vres) {
    stepvalue(v, -1, vres);
}

void conjvalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        setnumber(vres, qretain(v->v_num));
        return;
    case V_COMPLEX: {
        // The parts comalloc starts with are released before being replaced, so no references
        // leak. setcomplex then reduces a zero imaginary part.
        COMPLEX *c = comalloc();
        qrelease(c->real);
        qrelease(c->imag);
        c->real = qretain(v->v_com->real);
        c->imag = qneg(v->v_com->imag);
        setcomplex(vres, c);
        return;
    }
    case V_MATRIX:
        setmatrix(vres, matconj(v->v_mat));
        return;
    case V_OBJECT:
        objop(vres, OBJ_CONJ, v);
        return;
    }
    if (v->type <= 0)
        passthrough(vres, v);
    else
        seterror(vres, E_CONJ);
}

void normvalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        // A rational's norm is its square, consistent with the complex norm of real squared plus
        // imaginary squared.
        setnumber(vres, qsquare(v->v_num));
        return;
    case V_COMPLEX:
        setnumber(vres, cnorm(v->v_com));
        return;
    case V_OBJECT:
        objop(vres, OBJ_NORM, v);
        return;
    }
    if (v->type <= 0)
        passthrough(vres, v);
    else
        seterror(vres, E_NORM);
}

} // namespace velk
