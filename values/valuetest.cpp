// Value tests, equality and ordering, and the script functions that take over
// matching ("accept") and ordering ("precedes").
#include "values/matrix.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/hash.h"
#include "values/object.h"
#include "values/str.h"
#include "host/files.h"
#include "engine/engine.h"

namespace velk {

// Stops at the first nonzero octet. A length of 0 gives false.
static bool anyoctet(const OCTET *data, long len) {
    for (long i = 0; i < len; i++)
        if (data[i])
            return true;
    return false;
}

// The integer an object routine of integer result hands back.
static long objint(int action, VALUE *v1, VALUE *v2) {
    nest_enter();
    VALUE r = objcall(action, v1, v2, nullptr);
    nest_leave();
    // A result that is not an integer is freed and read as 0, so an object routine returning
    // anything else counts as false or equal.
    if (r.type == V_INT)
        return r.v_int;
    freevalue(&r);
    return 0;
}

// Gives the truth of a value. Types not listed are true.
int testvalue(VALUE *v) {
    switch (v->type) {
    case V_NULL:
        return 0;
    case V_RATIONAL:
        return !qiszero(v->v_num);
    case V_COMPLEX:
        return !ciszero(v->v_com);
    case V_STRING:
        return stringtest(v->v_str);
    case V_MATRIX: {
        nest_enter();
        int r = mattest(v->v_mat);
        nest_leave();
        return r != 0;
    }
    case V_LIST: {
        nest_enter();
        int r = listtest(v->v_list);
        nest_leave();
        return r;
    }
    case V_ASSOC:
        return v->v_assoc->count > 0;
    case V_OBJECT:
        return objint(OBJ_TEST, v, nullptr) != 0;
    case V_FILE:
        return isopenid(v->v_file) != 0;
    case V_OCTET_BLOCK:
        return anyoctet(v->v_block->data, v->v_block->datalen);
    case V_OCTET:
        return *v->v_octet != 0;
    case V_NBLK: {
        BLOCK *b = v->v_nblock->blk;
        // A named block with no data is false.
        return b->data != nullptr && anyoctet(b->data, b->datalen);
    }
    default:
        return 1;
    }
}

// Whether the octet o equals the value v of any type.
static bool octetequals(OCTET o, VALUE *v) {
    switch (v->type) {
    case V_RATIONAL:
        // Only an integral rational can equal an octet, as 65 does octet 65. A string equals it
        // only when it is exactly that one octet long.
        return qisint(v->v_num) && qcmpi(v->v_num, o) == 0;
    case V_STRING:
        return v->v_str->len == 1 && (OCTET)v->v_str->text[0] == o;
    case V_OCTET:
        return *v->v_octet == o;
    default:
        return false;
    }
}

// Returns 0 when equal and 1 otherwise. Objects are checked before the identity test, so their
// routine runs even when v1 and v2 are the same value. An octet is matched against a rational,
// string or octet of another type before differing types are called unequal.
int comparevalue_any(VALUE *v1, VALUE *v2) {
    int16_t t = v1->type;
    if (t == V_RATIONAL && v2->type == V_RATIONAL)
        return qcmp(v1->v_num, v2->v_num) != 0;
    if (t == V_OBJECT || v2->type == V_OBJECT)
        return objint(OBJ_CMP, v1, v2) != 0;
    if (v1 == v2)
        return 0;
    if (t == V_OCTET)
        return !octetequals(*v1->v_octet, v2);
    if (v2->type == V_OCTET)
        return !octetequals(*v2->v_octet, v1);
    if (t != v2->type)
        return 1;
    // Matching types numbered zero or below compare equal without further inspection.
    if (t <= 0)
        return 0;
    int r;
    switch (t) {
    case V_COMPLEX:
        r = c_cmp(v1->v_com, v2->v_com);
        break;
    case V_STRING:
        r = stringcmp(v1->v_str, v2->v_str);
        break;
    case V_MATRIX:
        nest_enter();
        r = matcmp(v1->v_mat, v2->v_mat);
        nest_leave();
        break;
    case V_LIST:
        nest_enter();
        r = listcmp(v1->v_list, v2->v_list);
        nest_leave();
        break;
    case V_ASSOC:
        nest_enter();
        r = assoccmp(v1->v_assoc, v2->v_assoc);
        nest_leave();
        break;
    case V_RAND_STATE:
        r = randcmp(v1->v_rand, v2->v_rand);
        break;
    case V_RANDOM_STATE:
        r = randomcmp(v1->v_random, v2->v_random);
        break;
    case V_CONFIG_STATE:
        r = config_cmp(v1->v_config, v2->v_config);
        break;
    case V_HASH_STATE:
        r = hash_cmp(v1->v_hash, v2->v_hash);
        break;
    case V_OCTET_BLOCK:
        r = blk_cmp(v1->v_block, v2->v_block);
        break;
    case V_FILE:
        r = v1->v_file != v2->v_file;
        break;
    case V_NBLK:
    case V_VPTR:
    case V_OPTR:
    case V_SPTR:
    case V_NPTR:
        // A named block and the pointer kinds are equal only when they hold the same address.
        r = v1->v_vptr != v2->v_vptr;
        break;
    default:
        math_error("Illegal values for comparevalue");
    }
    return r != 0;
}

VALUE signtovalue(int n) {
    VALUE v;
    v.type = V_RATIONAL;
    v.subtype = 0;
    // Returns a retained reference to the shared constant -1, 0 or 1.
    v.v_num = qretain(n < 0 ? &_qnegone_ : n > 0 ? &_qone_ : &_qzero_);
    return v;
}

static int sign(long n) {
    return (n > 0) - (n < 0);
}

// Order of a string against an octet: the first octet decides, then the length
// (an empty string orders before the octet, a longer one after it).
static int strrelocet(STRING *s, OCTET o) {
    // The first octet decides. For an equal first octet, the length breaks the tie. For example,
    // "A" against 'A' gives 0, "AB" against 'A' gives 1, and "B" against 'A' gives 1.
    int r = sign((long)(OCTET)s->text[0] - (long)o);
    if (r != 0)
        return r;
    return s->len == 0 ? -1 : s->len == 1 ? 0 : 1;
}

// Leaves vres V_NULL when the pair has no order. Otherwise it gives the sign of the real
// comparison, or a complex pair of signs when the imaginary parts differ.
void relvalue(VALUE *v1, VALUE *v2, VALUE *vres) {
    vres->type = V_NULL;
    vres->subtype = 0;
    int16_t t1 = v1->type, t2 = v2->type;
    if (t1 == V_OBJECT || t2 == V_OBJECT) {
        *vres = objcall(OBJ_REL, v1, v2, nullptr);
        return;
    }
    // Real and imaginary sign; the octet stands in as a rational of its value.
    int r = 0, s = 0;
    NUMBER *oct = nullptr;
    NUMBER *a = nullptr, *b = nullptr;   // the real parts, when both are numbers
    NUMBER *ai = &_qzero_, *bi = &_qzero_;
    bool numeric = true;
    switch (t1) {
    case V_RATIONAL: a = v1->v_num; break;
    case V_COMPLEX: a = v1->v_com->real; ai = v1->v_com->imag; break;
    case V_OCTET:
        if (t2 == V_OCTET) {
            *vres = signtovalue(sign((long)*v1->v_octet - (long)*v2->v_octet));
            return;
        }
        if (t2 == V_STRING) {
            *vres = signtovalue(-strrelocet(v2->v_str, *v1->v_octet));
            return;
        }
        // At most one side is converted, because octet against octet returned above. oct holds
        // that one rational for release.
        a = oct = itoq(*v1->v_octet);
        break;
    default: numeric = false; break;
    }
    if (numeric) {
        switch (t2) {
        case V_RATIONAL: b = v2->v_num; break;
        case V_COMPLEX: b = v2->v_com->real; bi = v2->v_com->imag; break;
        case V_OCTET:
            b = itoq(*v2->v_octet);
            if (oct == nullptr)
                oct = b;
            break;
        default: numeric = false; break;
        }
    }
    if (numeric) {
        r = qrel(a, b);
        s = qrel(ai, bi);
        if (oct)
            qrelease(oct);
    } else {
        // Releases a left octet's conversion when the right side turned out not to be a number.
        if (oct)
            qrelease(oct);
        if (t1 == V_STRING && t2 == V_STRING) {
            r = stringrel(v1->v_str, v2->v_str);
        } else if (t1 == V_STRING && t2 == V_OCTET) {
            r = strrelocet(v1->v_str, *v2->v_octet);
        } else if ((t1 == V_VPTR && t2 == V_VPTR) || (t1 == V_OPTR && t2 == V_OPTR)) {
            uintptr_t p1 = (uintptr_t)v1->v_vptr, p2 = (uintptr_t)v2->v_vptr;
            r = (p1 > p2) - (p1 < p2);
        } else {
            // An unordered pair of types leaves vres V_NULL.
            return;
        }
    }
    // For 1+2i against 1+i, r is 0 and s is 1, so the complex 0+1i results. With equal imaginary
    // parts the plain sign is returned.
    if (s == 0) {
        *vres = signtovalue(r);
        return;
    }
    COMPLEX *c = comalloc();
    // The parts comalloc supplied are released before the sign constants replace them.
    qrelease(c->real);
    qrelease(c->imag);
    c->real = signtovalue(r).v_num;
    c->imag = signtovalue(s).v_num;
    vres->type = V_COMPLEX;
    vres->v_com = c;
}

int acceptvalue(VALUE *v1, VALUE *v2) {
    VALUE *args[2] = {v1, v2};
    bool t;
    // A user-defined "accept" decides when it exists. If it does not, matching falls back to
    // equality by comparevalue.
    switch (callusertest("accept", 2, args, &t)) {
    case USERFUNC_DONE:
        return t;
    case USERFUNC_STOPPED:
        return 0;   // the caller's walk ends with the stop
    }
    return comparevalue(v1, v2) == 0;
}

int precvalue(VALUE *v1, VALUE *v2) {
    VALUE *args[2] = {v1, v2};
    bool t;
    switch (callusertest("precedes", 2, args, &t)) {
    case USERFUNC_DONE:
        return t;
    case USERFUNC_STOPPED:
        return 0;
    }
    return precorder(v1, v2);
}

// For a pair with no order, the lower type number precedes. For 1+i against 1+2i only the
// imaginary sign, -1, decides, so the result is true. A real sign is ignored when the result is
// complex.
int precorder(VALUE *v1, VALUE *v2) {
    VALUE r;
    relvalue(v1, v2, &r);
    int t = 0;
    if (r.type == V_NULL)
        t = v1->type < v2->type;
    else if (r.type == V_RATIONAL)
        t = qisnegone(r.v_num);
    else if (r.type == V_COMPLEX)
        t = qisnegone(r.v_com->imag);
    freevalue(&r);
    return t;
}

void sgnvalue(VALUE *v, VALUE *vres) {
    switch (v->type) {
    case V_RATIONAL:
        // A rational's sign keeps the operand's subtype. Other results get subtype 0.
        vres->v_num = qsign(v->v_num);
        vres->type = V_RATIONAL;
        vres->subtype = v->subtype;
        return;
    case V_COMPLEX: {
        NUMBER *re = qsign(v->v_com->real), *im = qsign(v->v_com->imag);
        COMPLEX *c = qqtoc(re, im);
        qrelease(re);
        qrelease(im);
        vres->v_com = c;
        vres->type = V_COMPLEX;
        vres->subtype = 0;
        return;
    }
    case V_OBJECT:
        *vres = objcall(OBJ_SGN, v, nullptr, nullptr);
        return;
    case V_OCTET:
        *vres = signtovalue(*v->v_octet != 0);
        return;
    default:
        vres->subtype = 0;
        // Types numbered zero or below pass through unchanged. Any other type yields the E_SGN
        // error value.
        if (v->type <= 0) {
            vres->type = v->type;
            return;
        }
        vres->type = error_value(E_SGN);
        return;
    }
}

int calluserprint(const char *name, VALUE *v) {
    VALUE *args[1] = {v};
    // True when a user function of that name ran, whatever it returned. No result is kept.
    return calluserfunc(name, 1, args, nullptr) != USERFUNC_NONE;
}

} // namespace velk
