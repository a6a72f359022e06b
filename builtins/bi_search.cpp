// search and rsearch: forward and backward searches of strings, lists, matrices,
// associations and files between a start and an end position, with negative
// positions counted from the end. Positions are worked out at full width, so an
// argument too large for any size still compares as it should.
#include "builtins/biagg.h"
#include "host/files.h"
#include "values/assoc.h"
#include "values/matrix.h"

#include <cerrno>

namespace velk {

typedef __int128 WIDE;
constexpr WIDE WIDEMAX = (WIDE)1 << 100;   // beyond every file position

// Error numbers of each direction (texts in the message table).
struct SEARCHERRS {
    int first, value, start, end, size, file;
};
static constexpr SEARCHERRS forward = {10121, 10122, 10123, 10124, 10125, 10126};
static constexpr SEARCHERRS backward = {10127, 10128, 10129, 10130, 10131, 10132};

// z saturated to -WIDEMAX..WIDEMAX.
static WIDE widez(ZVALUE z) {
    if (z.len > 3)
        return z.sign ? -WIDEMAX : WIDEMAX;
    WIDE w = 0;
    for (long i = z.len - 1; i >= 0; i--)
        w = (w << 32) | z.digits[i];
    return z.sign ? -w : w;
}

static VALUE positionvalue(ZVALUE z) {
    return valueof(qfromz(z));
}

static VALUE widevalue(WIDE w) {
    ZVALUE z;
    utoz((FULL)w, &z);
    return positionvalue(z);
}

static VALUE errnovalue(void) {
    return errorresult(errno);
}

// Strings and aggregates between start and end - 1. The searched value is pinned
// while an aggregate is walked: "accept" may release the variable it came from.
static VALUE searchmemory(VALUE *x, VALUE *v, long start, long end, bool back) {
    ZVALUE z;
    int rc;
    if (x->type == V_STRING) {
        rc = back ? stringrsearch(x->v_str, v->v_str, start, end, &z)
                  : stringsearch(x->v_str, v->v_str, start, end, &z);
        return rc == 0 ? positionvalue(z) : nullresult();
    }
    VALUE *pv = pincopy(v);
    switch (x->type) {
    case V_MATRIX:
        rc = back ? matrsearch(x->v_mat, pv, start, end, &z)
                  : matsearch(x->v_mat, pv, start, end, &z);
        break;
    case V_LIST:
        rc = back ? listrsearch(x->v_list, pv, start, end, &z)
                  : listsearch(x->v_list, pv, start, end, &z);
        break;
    default:
        rc = back ? assocrsearch(x->v_assoc, pv, start, end, &z)
                  : assocsearch(x->v_assoc, pv, start, end, &z);
        break;
    }
    unpin();
    return rc == 0 ? positionvalue(z) : nullresult();
}

// What a file search's code gives: the position found, null for none, the start
// for an empty text, the error value of errno, or efile for other failures.
static VALUE fileresult(int rc, ZVALUE res, WIDE start, int efile) {
    switch (rc) {
    case 0:
        return positionvalue(res);
    case 1:
        return nullresult();
    case 2:
        return widevalue(start);
    case -1:
        return errnovalue();
    default:
        return errorresult(efile);
    }
}

// Forward from from while a match can begin at or before bound, or backward from
// from down to bound.
static VALUE searchfile(long id, STRING *text, WIDE from, WIDE bound, bool back,
                        const SEARCHERRS &e) {
    if (back ? bound > from : bound < from)
        return nullresult();
    ZVALUE zf, zb, res;
    utoz((FULL)from, &zf);
    utoz((FULL)bound, &zb);
    errno = 0;
    int rc = back ? rsearchid(id, text, zf, zb, &res) : searchid(id, text, zf, zb, &res);
    zrelease(zf);
    zrelease(zb);
    return fileresult(rc, res, from, e.file);
}

static VALUE searchany(int count, VALUE **vals, bool back) {
    const SEARCHERRS &e = back ? backward : forward;
    VALUE *x = vals[0], *v = vals[1];
    VALUE *sv = count > 2 ? vals[2] : nullptr;
    VALUE *ev = count > 3 ? vals[3] : nullptr;
    int16_t type = x->type;
    if (type != V_STRING && type != V_FILE && type != V_LIST && type != V_MATRIX &&
        type != V_ASSOC)
        return errorresult(e.first);
    bool textual = type == V_STRING || type == V_FILE;
    if (textual && v->type != V_STRING)
        return errorresult(e.value);
    bool hasstart = sv != nullptr && sv->type != V_NULL;
    // A backward search takes no null end.
    bool hasend = ev != nullptr && (back || ev->type != V_NULL);
    if (hasstart && !isinteger(sv))
        return errorresult(e.start);
    if (hasend && !isinteger(ev))
        return errorresult(e.end);

    WIDE size;
    if (type == V_FILE) {
        ZVALUE z;
        if (getsize(x->v_file, &z) != 0)
            return errorresult(e.size);
        size = widez(z);
        zrelease(z);
    } else {
        size = elm_count(x);
    }
    WIDE start = 0, end = size;
    if (hasstart) {
        start = widez(sv->v_num->num);
        if (start < 0 && (start += size) < 0)
            start = 0;
    }
    if (hasend) {
        end = widez(ev->v_num->num);
        if (end > size)
            end = size;
        else if (end <= 0)
            end += size;
    }

    if (type != V_FILE) {
        if (back && count < 4) {
            end = hasstart ? (start + 1 < size ? start + 1 : size) : size;
            start = 0;
        }
        if (start >= end)
            return nullresult();
        return searchmemory(x, v, (long)start, (long)end, back);
    }

    // Files: a missing or null position is the current one.
    WIDE pos = 0;
    if (count == 2 || (count > 2 && !hasstart) || (count > 3 && !hasend)) {
        ZVALUE z;
        if (ftellid(x->v_file, &z) != 0)
            return errorresult(e.size);
        pos = widez(z);
        zrelease(z);
    }
    WIDE len = v->v_str->len;
    if (!back) {
        WIDE from = hasstart ? start : pos;
        WIDE to = count < 4 ? size : hasend ? end : pos;
        return searchfile(x->v_file, v->v_str, from, to - len, false, e);
    }
    WIDE from, first = 0;
    if (count < 4) {
        from = hasstart ? start : pos;
    } else {
        from = end - len;
        first = hasstart ? start : pos;
    }
    if (from > size - len)
        from = size - len;
    return searchfile(x->v_file, v->v_str, from, first, true, e);
}

VALUE bi_search(int count, VALUE **vals) {
    return searchany(count, vals, false);
}

VALUE bi_rsearch(int count, VALUE **vals) {
    return searchany(count, vals, true);
}

} // namespace velk
