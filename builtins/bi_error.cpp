// Error-value builtins: reading and setting the error number, count and limits,
// making error values, user-defined errors and the texts of every error number.
#include "builtins/builtins.h"
#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {

int16_t nextusererror = E_USERDEF;
STRLIST usererrortexts;

// An integer argument from lo to hi (every range here lies within 32 bits).
static bool intarg(const VALUE *v, int64_t lo, int64_t hi, int64_t *n) {
    if (v->type != V_RATIONAL || !qisint(v->v_num) || zge32b(v->v_num->num))
        return false;
    int64_t x = v->v_num->num.digits[0];
    if (v->v_num->num.sign)
        x = -x;
    if (x < lo || x > hi)
        return false;
    *n = x;
    return true;
}

static VALUE numvalue(int64_t n) {
    VALUE r{};
    r.type = V_RATIONAL;
    r.v_num = itoq(long(n));
    return r;
}

// The error value of n, recorded and counted; 0 gives the null value.
static VALUE errorof(int n) {
    VALUE r{};
    r.type = error_value(n);
    return r;
}

// The number an error value carries; null counts as 0.
static int errnumber(const VALUE *v) {
    return v->type < 0 ? -int(v->type) : 0;
}

VALUE bi_errcount(int count, VALUE **vals) {
    int64_t n = -1;
    if (count > 0 && !intarg(vals[0], 0, INT32_MAX, &n))
        math_error("errcount argument out of range");
    return numvalue(exchange_errcount(int32_t(n)));
}

// errmax and stoponerror: an argument out of range leaves the setting as it is.
static VALUE setlimit(int count, VALUE **vals, int64_t *setting, const char *refusal) {
    int64_t old = *setting, n;
    if (count > 0) {
        if (intarg(vals[0], -1, INT32_MAX, &n))
            *setting = n;
        else
            fputs(refusal, stderr);
    }
    return numvalue(old);
}

VALUE bi_errmax(int count, VALUE **vals) {
    return setlimit(count, vals, &errmax, "Out-of-range arg for errmax ignored\n");
}

VALUE bi_stoponerror(int count, VALUE **vals) {
    int64_t s = stoponerror;
    VALUE r = setlimit(count, vals, &s, "Out-of-range arg for stoponerror ignored\n");
    stoponerror = long(s);
    return r;
}

VALUE bi_errno(int count, VALUE **vals) {
    if (count == 0)
        return numvalue(velk_errno);
    VALUE *v = vals[0];
    if (v->type <= 0) {
        velk_errno = errnumber(v);
        return numvalue(velk_errno);
    }
    int64_t n;
    if (!intarg(v, 0, 65535, &n))
        math_error("errno argument out of range");
    return numvalue(exchange_errno(int(n)));
}

// Every number above the largest an error value carries is refused alike, however
// it arrived: velk_errno may hold up to 65535, and an error value's type is 16 bits.
VALUE bi_error(int count, VALUE **vals) {
    int64_t n;
    if (count == 0)
        n = velk_errno;
    else if (vals[0]->type <= 0)
        n = errnumber(vals[0]);
    else if (!intarg(vals[0], INT32_MIN, INT32_MAX, &n))
        return errorof(isinteger(vals[0]) ? E_ERROR2 : E_ERROR1);
    if (n < 0 || n > E__MAXNUM)
        return errorof(E_ERROR2);
    return errorof(int(n));
}

VALUE bi_iserror(VALUE *v) {
    return numvalue(errnumber(v));
}

// A text already registered gives its number again; numbers are never reused, so
// the list's numbering and nextusererror move together.
VALUE bi_newerror(int count, VALUE **vals) {
    const char *text = "???";
    if (count > 0 && vals[0]->type == V_STRING && vals[0]->v_str->text[0] != '\0')
        text = vals[0]->v_str->text;
    if (nextusererror == E_USERDEF)
        initstr(&usererrortexts);
    long n = findstr(&usererrortexts, text);
    if (n >= 0)
        return errorof(int(E_USERDEF + n));
    if (nextusererror >= E__MAXNUM)
        math_error("Too many new error values");
    if (addstr(&usererrortexts, text) == nullptr)
        math_error("Out of memory for newerror");
    return errorof(nextusererror++);
}

// The platform's own text for a system error number, or null when it has none.
static const char *systemtext(int n) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
    return strerrordesc_np(n);
#else
    return strerror(n);
#endif
}

VALUE bi_strerror(int count, VALUE **vals) {
    int64_t n;
    if (count == 0)
        n = velk_errno;
    else if (vals[0]->type < 0)
        n = errnumber(vals[0]);
    else if (!intarg(vals[0], INT32_MIN, INT32_MAX, &n))
        return errorof(isinteger(vals[0]) ? E_STRERROR2 : E_STRERROR1);
    else if (n < 0 || n > E__MAXNUM)
        return errorof(E_STRERROR2);
    if (n == 0)
        n = E__BASE;
    const char *text = nullptr;
    if (n >= E__BASE && n <= E__HIGHEST)
        text = errortable[n - E__BASE];
    else if (n >= E_USERDEF && n < nextusererror)
        text = namestr(&usererrortexts, long(n - E_USERDEF));
    else if (n >= 1 && n < E__BASE)
        text = systemtext(int(n));
    VALUE r{};
    r.type = V_STRING;
    if (text != nullptr) {
        r.v_str = makenewstring(text);
        return r;
    }
    constexpr size_t UNKNOWNSIZE = 36;
    char *buf = (char *)malloc(UNKNOWNSIZE);
    if (buf == nullptr)
        math_error("Out of memory for strerror");
    snprintf(buf, UNKNOWNSIZE, "Unknown error %ld", long(n));
    r.v_str = makestring(buf);
    return r;
}

void listerrorvalues(void) {
    if (nextusererror == E_USERDEF) {
        puts("No new error-values created");
        return;
    }
    for (int n = E_USERDEF; n < nextusererror; n++)
        printf("%d: %s\n", n, namestr(&usererrortexts, n - E_USERDEF));
}

} // namespace velk
