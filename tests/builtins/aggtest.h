// Helpers of the aggregate and block builtins' tests: lists and matrices made from
// values, a compact text of any value to compare with models, calls that recover
// from fatal errors, and user functions written in C++ that the builtins call
// through the engine.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bitest.h"
#include "custtest.h"

namespace velktest {

// A list or matrix taking the values over; a matrix's bounds are (lower, upper)
// per dimension, its elements in storage order.
VALUE vlist(std::vector<VALUE> elems);
VALUE vints(std::vector<long> elems);
VALUE vmat(std::vector<std::pair<long, long>> bounds, std::vector<VALUE> elems);

// A compact text of a value: 3, -1/2, "ab", null, err 10121, list(1,"a"),
// mat[0:1,0:2](...), assoc(2), nblk 0, blk(3:0a0b0c), and so on.
std::string txt(const VALUE *v);
// txt of the value, then frees it.
std::string take(VALUE v);

// Calls the named builtin with these arguments and gives the text of its result
// (the result freed), or "fatal: <message>" when it stopped with a fatal error,
// after which the value stack and the walks are reset as a host does.
std::string calltxt(const char *name, Args &args);
// The same, keeping the result.
VALUE callkeep(const char *name, Args &args, std::string *fatalmsg = nullptr);
// What the reset after a jump back does for the layers these builtins touch.
void afterjump();

// User functions in C++: defining one makes a function of that name in the
// engine's function table that runs it with the values its arguments designate.
// Removed, with the engine's hooks put back, when the scope ends.
struct UserFns {
    typedef std::function<VALUE(VALUE **args, int argc)> Fn;
    UserFns();
    ~UserFns();
    UserFns(const UserFns &) = delete;
    UserFns &operator=(const UserFns &) = delete;
    void define(const std::string &name, Fn fn);
    void undefine(const std::string &name);
    std::map<std::string, Fn> fns;
};

} // namespace velktest
