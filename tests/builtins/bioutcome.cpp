// Outcomes of builtin calls as text.
#include "bioutcome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/qgmp.h"
#include "values/str.h"

namespace velktest {

using namespace velk;

// A negative type marks an error value whose number is the negated type, so a type of -10121 gives
// "#10121". The checks on rationals and strings run before freevalue, while the value is still
// whole; the copy passed in is owned here and freed on every path.
std::string outcomeof(VALUE v) {
    std::string out;
    if (v.type < 0) {
        char buf[32];
        snprintf(buf, sizeof buf, "#%d", -v.type);
        out = buf;
    } else if (v.type == V_RATIONAL) {
        EXPECT_TRUE(qvalid(v.v_num));
        out = qstr(v.v_num);
    } else if (v.type == V_STRING) {
        // The text must carry a NUL just past len and hold at least one link.
        EXPECT_EQ(v.v_str->text[v.v_str->len], '\0');
        EXPECT_GE(v.v_str->links, 1);
        out.push_back('s');
        out.push_back(':');
        // The explicit length keeps NULs inside the string, which a C-string append would cut off.
        out.append(v.v_str->text, (size_t)v.v_str->len);
    } else if (v.type == V_NULL) {
        out = "null";
    } else {
        char buf[32];
        snprintf(buf, sizeof buf, "type %d", (int)v.type);
        out = buf;
    }
    freevalue(&v);
    return out;
}

std::string outcome(const char *name, Args &args) {
    VALUE r{};
    // Any text other than "<returned>" is a fatal message, and r was then never assigned, so there
    // is nothing to free.
    std::string msg = fatalof([&] { r = call(name, args); });
    if (msg != "<returned>")
        return "!" + msg;
    return outcomeof(r);
}

VALUE vmpq(mpq_srcptr q) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = toq(q);
    return v;
}

VALUE vbytes(const std::string &s) {
    VALUE v{};
    v.type = V_STRING;
    if (s.empty()) {
        // The empty string links the engine's shared null string instead of allocating one.
        v.v_str = slink(&_nullstring_);
        return v;
    }
    // len+1 octets with a trailing NUL, the form outcomeof checks for.
    char *t = (char *)malloc(s.size() + 1);
    memcpy(t, s.data(), s.size());
    t[s.size()] = '\0';
    v.v_str = stralloc();
    v.v_str->text = t;
    v.v_str->len = (long)s.size();
    return v;
}

} // namespace velktest
