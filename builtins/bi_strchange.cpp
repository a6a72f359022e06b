// String builtins that change the string value of their first argument: case
// changes, copies over its beginning and setting single bits. The change reaches
// that value only: a record it shares with other holders, a literal of compiled
// code or the static empty string is never written; the value is given a fresh
// copy first.
#include "builtins/biresult.h"
#include "values/strindex.h"   // strconstmark: constants are never written in place

namespace velk {

enum : int {
    E_SETBIT1 = 10297,        // index not an integer
    E_SETBIT2 = 10298,        // index out of range
    E_SETBIT3 = 10299,        // not a string
    E_STRCPY = 10329,
    E_STRNCPY = 10330,
    E_STRTOUPPER = 10433,
    E_STRTOLOWER = 10434,
};

// A string value's record is changed in place only when the value is its only
// holder; else the value gets a copy (ownstring). Callers change nothing in an
// empty string, so _nullstring_ never reaches this.
static bool soleholder(const STRING *s) {
    return s->links == 1 && s->next != strconstmark && s != &_nullstring_;
}

// Maps n octets from src to dst (the same place for a change in place): the 26
// letters from first on move by delta, every other octet stays. One pass that the
// compiler can run on many octets at once.
static void mapcase(unsigned char *dst, const unsigned char *src, long n, unsigned char first,
                    int delta) {
    for (long i = 0; i < n; i++) {
        unsigned char c = src[i];
        dst[i] = (unsigned char)(c + ((unsigned char)(c - first) < 26 ? delta : 0));
    }
}

// A shared record is not copied and then changed: the copy is made in the new case.
static VALUE changecase(VALUE *v, int err, unsigned char first, int delta) {
    if (v->type != V_STRING)
        return errorresult(err);
    STRING *s = v->v_str;
    if (s->len == 0)
        return stringresult(slink(s));
    if (soleholder(s)) {
        mapcase((unsigned char *)s->text, (const unsigned char *)s->text, s->len, first, delta);
        return stringresult(slink(s));
    }
    STRING *c = strnewtext(s->len);
    if (c == nullptr)
        math_error("Malloc failed for stringcopy");
    mapcase((unsigned char *)c->text, (const unsigned char *)s->text, s->len, first, delta);
    v->v_str = c;
    stringcopied(v, s, c);
    sfree(s);
    return stringresult(slink(c));
}

VALUE bi_strtoupper(VALUE *v) { return changecase(v, E_STRTOUPPER, 'a', 'A' - 'a'); }
VALUE bi_strtolower(VALUE *v) { return changecase(v, E_STRTOLOWER, 'A', 'a' - 'A'); }

// s2 is read after s1 is made its value's own: when both arguments are one value,
// the copy is also the source.
VALUE bi_strcpy(VALUE *v1, VALUE *v2) {
    if (v1->type != V_STRING || v2->type != V_STRING)
        return errorresult(E_STRCPY);
    if (v1->v_str->len == 0)
        return stringresult(slink(v1->v_str));
    STRING *s1 = ownstring(v1);
    return stringresult(stringcpy(s1, v2->v_str));
}

VALUE bi_strncpy(VALUE *v1, VALUE *v2, VALUE *n) {
    if (v1->type != V_STRING || v2->type != V_STRING || !isinteger(n) || qisneg(n->v_num))
        return errorresult(E_STRNCPY);
    size_t count = zge31b(n->v_num->num) ? (size_t)v2->v_str->len
                                          : (size_t)n->v_num->num.digits[0];
    if (v1->v_str->len == 0 || count == 0)
        return stringresult(slink(v1->v_str));
    STRING *s1 = ownstring(v1);
    return stringresult(stringncpy(s1, v2->v_str, count));
}

// The range check comes before the copy, so a refused index copies nothing. The
// test of the third argument may run an object's routine, which may release what
// the others lie in: they are read checked live.
VALUE bi_setbit(int count, VALUE **vals) {
    int set = count < 3 || testvalue(vals[2]);
    VALUE *n = livearg(vals, 1);
    if (!isinteger(n))
        return errorresult(E_SETBIT1);
    if (qisneg(n->v_num) || zge31b(n->v_num->num))
        return errorresult(E_SETBIT2);
    VALUE *v = livearg(vals, 0);
    if (v->type != V_STRING)
        return errorresult(E_SETBIT3);
    long index = (long)n->v_num->num.digits[0];
    if (index / 8 >= v->v_str->len)
        return errorresult(E_SETBIT2);
    stringsetbit(ownstring(v), index, set);
    VALUE r{};
    r.type = V_NULL;
    return r;
}

} // namespace velk
