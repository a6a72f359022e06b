// Helpers of the value tests: values made from text, lists and matrices, printed
// output, fatal messages, live record counts, and stand-ins for the seams of later
// steps (a user-function table, the interpreter's list sum) installed for a scope.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "values/matrix.h"
#include "values/object.h"
#include "values/str.h"
#include "engine/engine.h"

namespace velktest {

using velk::VALUE;

VALUE vnull();
VALUE vnum(const char *q);          // a fresh record, never a shared constant
VALUE vcom(const char *re, const char *im);
VALUE vstr(const char *s);
VALUE vstrn(const char *s, long len);
VALUE verr(int e);
VALUE voct(velk::OCTET *o);
VALUE vtyped(int16_t type, void *payload);   // any type with a pointer payload

// What printvalue / printestr write through the output channel.
std::string printed(VALUE *v, int flags = 0);
std::string estr(VALUE *v);
// Text of a value for failure messages.
std::string show(VALUE *v);

// The message of the fatal error fn raised, or "<returned>".
std::string fatal(const std::function<void()> &fn);

// Records with links among the NUMBER and STRING blocks.
struct Live {
    long numbers;
    long strings;
    bool operator==(const Live &o) const { return numbers == o.numbers && strings == o.strings; }
};
Live live();

// Lists and matrices that take over the given values.
velk::LIST *tlist(std::vector<VALUE> elems);
VALUE vlist(std::vector<VALUE> elems);
long tlistcount(velk::LIST *l);
VALUE *tlistelem(velk::LIST *l, long i);
// A matrix with these bounds (lower, upper per dimension) and elements in storage
// order; missing elements stay null.
velk::MATRIX *tmat(std::initializer_list<std::pair<long, long>> bounds, std::vector<VALUE> elems);
VALUE vmat(std::initializer_list<std::pair<long, long>> bounds, std::vector<VALUE> elems);
// The index of object type name with these element names, declared when new (a
// redeclaration must match).
long tobjtype(const char *name, std::vector<const char *> elements);
// An object of type t whose first elements take over the given values; the rest
// stay 0.
VALUE vobj(long t, std::vector<VALUE> elems);
// Octets the heap holds now (the sanitizer's count under ASan).
long heapbytes();

// Installs a way to define user functions for the scope, and undefines them and
// restores the default seam after it.
struct StandIns {
    // User-defined functions by name: assigning one defines a function of that
    // name in the engine's function table, which runs it with the designated
    // argument values and returns its result.
    typedef std::function<VALUE(VALUE **args, int argc)> Function;
    struct Functions {
        std::map<std::string, Function> fns;
        Function &operator[](const std::string &name);
        void clear();   // undefines them all
    } functions;
    StandIns();
    ~StandIns();
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;
    // Names the function table learned since the stand-ins were installed, in order.
    std::vector<std::string> registered() const;
    // Those of names that the table did not know when the stand-ins were installed:
    // what registered() shows of them, since names stay for the process.
    std::vector<std::string> newamong(const std::vector<std::string> &names) const;
    long firstname;
};

} // namespace velktest
