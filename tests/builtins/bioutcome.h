// What a builtin call came to, as text a table can hold: the fatal message, the
// error number, a rational, or a string's octets, so that one comparison checks
// results and refusals alike.
#pragma once

#include <gmp.h>
#include <string>

#include "bitest.h"

namespace velktest {

// "!" and the fatal message; "#" and the error number; a rational as "p" or
// "p/q"; "s:" and a string's octets (NULs included); "null"; else "type N". The
// result is freed. A rational result must be valid, a string must end in a NUL.
std::string outcome(const char *name, Args &args);
std::string outcomeof(VALUE v);

// A rational value equal to q.
VALUE vmpq(mpq_srcptr q);

// A string value holding exactly the octets of s (NULs included).
VALUE vbytes(const std::string &s);

} // namespace velktest
