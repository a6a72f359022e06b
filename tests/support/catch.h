// Running library code with velk_matherr_jmpbuf armed, so a fatal error comes back
// as a status instead of ending the test process.
#pragma once

#include <string>

namespace velktest {

// Calls fn(arg) with the math-error jump buffer armed. Returns true when fn
// returned normally; false when math_error jumped, with its message in *msg.
// fn must hold no object with a destructor across a fatal error.
bool run_catching(void (*fn)(void *), void *arg, std::string *msg = nullptr);

// Convenience for lambdas without captures that need destructors: wraps any
// callable by pointer. The callable must not own non-trivial locals that a
// fatal error would skip.
template <typename F>
bool catching(F &f, std::string *msg = nullptr) {
    return run_catching([](void *p) { (*static_cast<F *>(p))(); }, &f, msg);
}

} // namespace velktest
