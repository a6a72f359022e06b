// Helpers of the association, hashing and block tests: values of the remaining
// types, output written straight to standard output, and digests as text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "values/vtest.h"
#include "values/assoc.h"
#include "values/block.h"
#include "values/hash.h"

namespace velktest {

VALUE vint(long n);                 // type 1, as an object routine returns it
VALUE vfile(long id);
VALUE voctet(int n);                // points into a static array of 0..255
VALUE vblk(const char *octets, long len);
// The named block of that name (made on first use) holding these octets.
VALUE vnblk(const char *name, const char *octets, long len);
// Synthetic generator states: every field set by a fixed rule.
VALUE vrand(int seeded);
VALUE vrandom(int seeded, int nbits, unsigned bitbuf, const char *residue, const char *modulus);
// A configuration with the numeric fields in record order (epsilon, the texts and
// allow_custom left out), the fixed texts of the reference generator, this
// epsilon, and allow_custom pointing at a set or a clear flag.
VALUE vconfig(std::vector<long> fields, int allow, const char *epsilon);
// A new SHA-1 state with the values fed in order (and freed).
VALUE vhash(std::vector<VALUE> fed);
struct APAIR {
    std::vector<VALUE> indices;
    VALUE value;
};
// An association with the elements added in order; takes over the values.
VALUE vassoc(std::vector<APAIR> elems);

// What fn writes to standard output (blocks print there, not to the channel).
std::string stdoutof(const std::function<void()> &fn);

// A digest integer in 40 hex digits; releases it.
std::string hex40(velk::ZVALUE z);

} // namespace velktest
