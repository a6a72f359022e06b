// Compiling text in the test process as the command reader will, with the scanner's
// messages and any jump out of the compilation caught.
#pragma once

#include <string>
#include <vector>

#include "compdrive.h"
#include "etest.h"

namespace etest {

struct Compiled {
    // One entry per command: the listing of its code (static addresses shown as
    // ADDR), or "" when it had compile errors.
    std::vector<std::string> listings;
    std::string out;   // standard output while compiling (outside the listings)
    std::string err;   // standard error: the scanner's messages
    // 0 at the end of input; 60 or 61 for a jump to the scan-error context; 40 for
    // a fatal error, whose message is in fatal.
    int status = 0;
    std::string fatal;
};

// Compiles each command of text into "*". With recover set, compile errors recover
// (keepgoing_flag set, stoponerror 0); otherwise the test's settings hold.
Compiled compiletext(const std::string &text, bool recover = true);
// The listing of the one command of text, or the messages when it did not compile.
std::string code(const std::string &text);

// Compiles text as the body of a function of that name and parameters: what it
// wrote (the definition report), the messages, and its listing with the names of
// locals and parameters when it compiled.
std::string bodycode(const std::string &text, const std::vector<const char *> &params = {},
                     const char *name = "f");

// The tokens of text, read to its end in the given settokenmode bits: one per line,
// "NAME" or "NAME text" for symbols, strings (escaped) and numbers.
std::string tokens(const std::string &text, int mode = 0);

} // namespace etest
