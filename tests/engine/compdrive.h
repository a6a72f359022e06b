// Driving the compiler as the command reader does for plain statements, and
// checking the code it leaves. Plain C++ without the test framework, so that the
// fuzz targets use the same code.
#pragma once

#include "engine/engine.h"

namespace etest {

// Compiles the next command of the current input level into "*": a braced block,
// or the statements up to a newline. Returns -1 at the end of input, else the
// compile errors it counted (0: curfunc holds the command's code).
long compilecommand(void);

// Compiles the statements of the current input level, to its end, into a function
// of that name with those parameters and commits it. Returns the compile errors
// counted (the function is committed only when there were none).
long compilebody(const char *name, const char *const *params, int nparams);

// Checks code as the interpreter will walk it: every opcode and operand kind known,
// the walk by operand kinds ends exactly at the count, every jump operand is the
// start of an opcode inside the code, and every operand names something that
// exists (local, parameter, constant, string, global, function, builtin). Returns
// null when the code is sound, else what is wrong.
const char *checkcode(const velk::FUNCDEF *fp);

} // namespace etest
