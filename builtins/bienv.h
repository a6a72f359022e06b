// What the environment, interpreter-state, eval and hashing builtins share: their
// error numbers and the string maker of their results.
#pragma once

#include "builtins/biresult.h"

namespace velk {

enum : int {
    E_EVAL = 10049,      // eval: the string did not compile
    E_EVAL2 = 10141,     // eval: not a string
    E_EVAL3 = 10187,     // eval: the input stack is full
    E_EVAL4 = 10188,     // eval: no memory for the input level
    E_CUSTOM_OFF = 10199,// custom: custom functions are not allowed
    E_SLEEP = 10360,     // sleep: negative, not rational, or too long
    E_TTY = 10361,       // velk_tty: the terminal cannot be switched
};

// A string value holding a copy of text, or the null value for a null text; nomem
// is the fatal error when the copy cannot be allocated.
VALUE textvalue(const char *text, const char *nomem);

} // namespace velk
