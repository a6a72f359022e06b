// Helpers of the tests of the variable, addressing and control opcodes: code run
// as a function and its result read back as text, constants and globals to name
// in that code, and a hook that pushes fresh values from inside the code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "etest.h"

namespace vartest {

using velk::GLOBALSYM;
using velk::VALUE;

// Runs code as a function of its own with nparams arguments (the values given,
// first deepest) and nlocals locals: the printed result (quoted strings, "Error n"
// for error values), or "fatal: " and the fatal error's text. The stack is reset
// afterwards.
std::string run(const std::vector<int64_t> &code, uint32_t nlocals = 0,
                std::vector<VALUE> args = {});
// The same with the function named name ("*" for a command line's).
std::string runas(const char *name, const std::vector<int64_t> &code, uint32_t nlocals = 0);
// What run's code wrote on standard output, the output channel included, and its
// result after a "=".
std::string runout(const std::vector<int64_t> &code, uint32_t nlocals = 0);

// Constants for NUMBER and STRING operands.
int64_t num(const char *text);
int64_t str(const char *text);
int64_t strn(const char *text, long len);   // len octets, NULs included
// A global variable for GLOBALADDR and GLOBALVALUE, emptied first; its text.
int64_t glob(const char *name);
GLOBALSYM *sym(const char *name);
std::string globtext(const char *name);

// Sets the global to v (taken over) with protection bits.
void setglob(const char *name, VALUE v, uint16_t bits = 0);
// Aggregates of these values (taken over): a matrix of the bounds given as
// (lower, upper) pairs, elements in storage order (the rest null); a list.
VALUE mkmat(std::vector<std::pair<long, long>> bounds, std::vector<VALUE> elems);
VALUE mklist(std::vector<VALUE> elems);
// The text of element i of a global matrix or list.
std::string elemtext(const char *name, long i);

// While alive, each NOP in running code pushes the next value of the queue (a
// fresh record, held by nothing else).
struct Pushes {
    explicit Pushes(std::vector<std::function<VALUE()>> values);
    ~Pushes();
    Pushes(const Pushes &) = delete;
    Pushes &operator=(const Pushes &) = delete;
};

// Fresh values: a string no one else holds, a rational likewise.
VALUE freshstr(const char *s);
VALUE freshnum(const char *q);

} // namespace vartest
