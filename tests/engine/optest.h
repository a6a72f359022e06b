// Helpers of the value-operator opcode tests: running one handler on stack entries,
// values of every type, lists, and counts of live records.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "values/list.h"

namespace optest {

using velk::LIST;
using velk::VALUE;

// An empty value stack for the test's scope, and errmax back at its default after.
struct Fresh {
    Fresh() { velk::resetvaluestack(); }
    ~Fresh() {
        velk::resetvaluestack();
        velk::errmax = 20;
    }
};

// Pushes the entries (taken over; the last on top), runs the handler of op and
// takes the one entry it leaves off the stack for the caller, who frees it.
VALUE run(int op, std::vector<VALUE> entries);
// An address entry designating v.
VALUE addr(VALUE *v);
VALUE vnull();
VALUE verror(int e);
VALUE vcomplex(const char *re, const char *im);
// A string of these octets, NULs included.
VALUE vbytes(const std::string &s);
// A list taking over the values.
LIST *tlist(std::vector<VALUE> elems);
VALUE vlist(std::vector<VALUE> elems);
// The text printvalue gives, the value then freed.
std::string textof(VALUE v);

// Records with links among the NUMBER and STRING blocks.
struct Live {
    long numbers;
    long strings;
    bool operator==(const Live &o) const { return numbers == o.numbers && strings == o.strings; }
};
Live live();

} // namespace optest
