// Helpers of the custom function tests: argument values, calls through the
// dispatcher, and what a call printed or the fatal error it raised.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "builtins/custom/custom.h"

namespace velktest {

using velk::VALUE;

VALUE vnull();
VALUE vint(long n);
VALUE vnum(const char *text);   // through the number parser, e.g. "1/2", "0x100000000"
VALUE vstr(const char *text, long len = -1);

// callcustom(name, the arguments); the arguments stay the caller's.
VALUE call(const char *name, std::vector<VALUE> &args);

// Standard output written while fn ran.
std::string out_of(const std::function<void()> &fn);
// The message of the fatal error fn raised, or "<returned>".
std::string fatal(const std::function<void()> &fn);

// The value as text: "null", a number in decimal, a quoted string, "error N".
std::string text(const VALUE &v);

void freeall(std::vector<VALUE> &vals);

// A new temporary file holding bytes; the caller removes it.
std::string tempfile(const std::string &bytes);

} // namespace velktest
