// Helpers of the builtin tests: the fixture of the table's rows, argument values, a
// stack of them that frees itself, and the message of a fatal error raised by a
// callable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "builtins/builtins.h"

namespace velktest {

using velk::VALUE;

// One row of the fixture (builtin_rows.inc), in row order.
struct ROW {
    const char *name;
    int min, max, flags, opcode;
    char kind;   // V value, N numeric, O opcode only, B opcode and numeric handler
    const char *desc;
};
extern const ROW rows[velk::NBUILTINS];

VALUE vnull();
VALUE vnum(const char *q);                 // a fresh rational from text such as "-3/4"
VALUE vcom(const char *re, const char *im);
VALUE vstr(const char *s);
VALUE vaddr(VALUE *target);

// Argument values in call order; freed at the end of the scope (addresses are not
// followed). top() is what callbuiltin takes.
struct Args {
    std::vector<VALUE> v;
    Args() = default;
    Args(std::initializer_list<VALUE> l) : v(l) {}
    Args(const Args &) = delete;
    Args &operator=(const Args &) = delete;
    ~Args();
    VALUE *top() { return v.empty() ? nullptr : &v.back(); }
    int count() const { return (int)v.size(); }
};

// The message of the fatal error fn raised, or "<returned>". fn must hold nothing
// with a destructor across the error.
std::string fatalof(const std::function<void()> &fn);

// Calls the named builtin on args and returns the result (the caller frees it).
VALUE call(const char *name, Args &args);

} // namespace velktest
