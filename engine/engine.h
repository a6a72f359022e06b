// Language engine: the interpreter's error values and their counting. The later
// engine steps (scanner, compiler, symbols, function table, value stack and the
// opcode handlers) add their interfaces here.
#pragma once

#include <cstdint>

namespace velk {

// ---- error values (engine/errvalue.cpp)
constexpr int E__BASE = 10000;      // first number of the library's message table
constexpr int E__HIGHEST = 10458;   // last number of the library's message table
constexpr int E_USERDEF = 20000;    // first user-defined number
constexpr int E__MAXNUM = 32767;    // largest number an error value can carry

extern int velk_errno;   // number of the last error recorded; 0 after a negative one
extern int32_t errcount; // error values made with a positive number; saturates at INT32_MAX
extern int64_t errmax;   // errcount limit; negative means none

// Records e and returns the type code of its error value: -e for a positive e
// (a number beyond the largest type gives the largest), 0 (null) otherwise. A
// positive e counts; a count past a non-negative errmax is a fatal error.
int16_t error_value(int e);

} // namespace velk
