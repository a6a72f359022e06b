// Helpers of the custom function tests, besides the builtin tests' own: more
// argument values, calls through the custom dispatcher, what a call printed, and
// values as text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bitest.h"
#include "builtins/custom/custom.h"

namespace velktest {

using velk::VALUE;

VALUE vint(long n);
VALUE vstrn(const char *text, long len);   // len octets, NULs and all

// callcustom(name, the arguments); the arguments stay the caller's.
VALUE custcall(const char *name, std::vector<VALUE> &args);

// Standard output written while fn ran.
std::string out_of(const std::function<void()> &fn);

// The value as text: "null", a number in decimal, a quoted string, "error N".
std::string text(const VALUE &v);

void freeall(std::vector<VALUE> &vals);

// A new temporary file holding bytes; the caller removes it.
std::string tempfile(const std::string &bytes);

} // namespace velktest
