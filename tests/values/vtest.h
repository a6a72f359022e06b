// Helpers of the value tests: values made from text, printed output, fatal
// messages, live record counts, and stand-ins for the seams of later steps (a
// list, a user-function table, an object routine) installed for a scope.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "values/value.h"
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

// A stand-in list: count values in a malloc'd array, reached only through the
// list seams. Freeing, copying, comparing, printing and summing behave as the
// list step's routines will.
velk::LIST *tlist(std::vector<VALUE> elems);   // takes over the values
VALUE vlist(std::vector<VALUE> elems);
long tlistcount(velk::LIST *l);
VALUE *tlistelem(velk::LIST *l, long i);
extern long tlistfrees;     // stand-in lists released so far
// Frees every stand-in list still allocated: those a fatal error left behind in a
// copy or release it interrupted. Values holding lists must be freed first.
void tlistsweep();

// Installs the stand-ins for the list seams, a user-function table and an
// object routine for the scope, and restores the default seams after it.
struct StandIns {
    // User-defined functions by name; absent names are "not defined". Each is
    // called with the designated argument values and returns its result.
    std::map<std::string, std::function<VALUE(VALUE **args, int argc)>> functions;
    std::vector<std::string> calls;   // names looked up, in order
    StandIns();
    ~StandIns();
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;
};

} // namespace velktest
