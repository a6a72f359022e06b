// The value-operator opcode tests' helpers.
#include "optest.h"

#include <gtest/gtest.h>

#include <cstring>

#include "etest.h"
#include "support/qgmp.h"
#include "values/str.h"

using namespace velk;

namespace optest {

// Binary operators push two entries and leave one, so for any op the stack must end exactly one
// above where it began. The handler is called with a null function pointer.
VALUE run(int op, std::vector<VALUE> entries) {
    VALUE *base = stackptr;
    for (VALUE &v : entries)
        *pushentry() = v;
    opcodetable[op].handler.none(nullptr);
    EXPECT_EQ(stackptr, base + 1) << opcodetable[op].name;
    // The result is popped without freeing; its ownership passes to the caller.
    VALUE r = *stackptr--;
    return r;
}

VALUE addr(VALUE *v) {
    VALUE a{};
    a.type = V_ADDRESS;
    a.v_addr = v;
    return a;
}

VALUE vnull() {
    return VALUE{};
}

VALUE verror(int e) {
    VALUE v{};
    // Error values are held as a negated type: verror(3) has type -3.
    v.type = (int16_t)-e;
    return v;
}

VALUE vcomplex(const char *re, const char *im) {
    VALUE v{};
    NUMBER *r = velktest::toq(re), *i = velktest::toq(im);
    v.type = V_COMPLEX;
    v.v_com = qqtoc(r, i);
    qrelease(r);
    qrelease(i);
    return v;
}

VALUE vbytes(const std::string &s) {
    STRING *str = stralloc();
    // The length comes from s.size(), not a NUL search, so embedded NULs stay. A terminating NUL
    // is still added after them.
    str->text = (char *)malloc(s.size() + 1);
    memcpy(str->text, s.data(), s.size());
    str->text[s.size()] = '\0';
    str->len = (long)s.size();
    VALUE v{};
    v.type = V_STRING;
    v.v_str = str;
    return v;
}

LIST *tlist(std::vector<VALUE> elems) {
    LIST *l = listalloc();
    for (VALUE &v : elems)
        listappend(l, &v);
    return l;
}

VALUE vlist(std::vector<VALUE> elems) {
    VALUE v{};
    v.type = V_LIST;
    v.v_list = tlist(std::move(elems));
    return v;
}

std::string textof(VALUE v) {
    std::string s = etest::text(&v);
    freevalue(&v);
    return s;
}

// Walks every allocated block of both kinds and counts slots whose link count is positive.
// Comparing two calls around a test shows records left behind or released too often.
Live live() {
    Live l{0, 0};
    for (long i = 0; i < numblockcount; i++)
        for (long j = 0; j < NNALLOC; j++)
            l.numbers += numblocks[i][j].links > 0;
    for (long i = 0; i < strblockcount; i++)
        for (long j = 0; j < STRALLOC_BLOCK; j++)
            l.strings += strblocks[i][j].links > 0;
    return l;
}

} // namespace optest
