// argprobe run as a child process: its exact header text, and a failed write
// reported as failure.
#include <gtest/gtest.h>

#include <string>

#include "support/subprocess.h"

using velktest::ProcResult;
using velktest::run_process;
using velktest::StdoutTo;

namespace {

// Both tests run this one executable as a child process through run_process.
const std::string tool = VELK_ARGPROBE_PATH;

// Byte for byte: tabs, the backslash continuation and the empty line before the
// second comment included.
const char expected_header[] =
    "/* what type of variable args do we have? */\n"
    "/*\n"
    " * SIMULATE_STDARG\n"
    " *\n"
    " * WARNING: This type of stdarg makes assumptions about the stack\n"
    " *\t    that may not be true on your system.  You may want to\n"
    " *\t    define STDARG (if using ANSI C) or VARARGS.\n"
    " */\n"
    "typedef char *va_list;\n"
    "#define va_start(ap,parmn) (void)((ap) = (char*)(&(parmn) + 1))\n"
    "#define va_end(ap) (void)((ap) = 0)\n"
    "#define va_arg(ap, type) \\\n"
    "\t      (((type*)((ap) = ((ap) + sizeof(type))))[-1])\n"
    "#define SIMULATE_STDARG /* use std_arg.h to simulate <stdarg.h> */\n"
    "\n"
    "/* should we use vsnprintf() and vsnprintf()? */\n"
    "/*\n"
    " * Hack aleart!!!\n"
    " *\n"
    " * Systems that do not have vsnprintf() need something. In some\n"
    " * cases the snprintf function will deal correctly with the\n"
    " * va_alist 4th arg.  Same gors for a lack of an vsnprintf()\n"
    " * function.  In either case we use the #defines below and\n"
    " * hope for the best!\n"
    " */\n"
    "#define vsnprintf snprintf\n"
    "#undef HAVE_VSNPRINTF\n";

// Two command lines, one with extra flags and operands, must give the same bytes, so arguments
// have no effect on the output.
TEST(Argprobe, WritesTheHeaderExactly) {
    // Arguments are not looked at.
    for (const std::vector<std::string> &argv :
         {std::vector<std::string>{"argprobe"}, {"argprobe", "-x", "ignored"}}) {
        ProcResult r = run_process(tool, argv);
        // The whole captured output is compared, so one extra, missing or changed byte anywhere in
        // the header fails.
        EXPECT_EQ(r.out, expected_header);
        // Nothing may go to standard error on success.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Argprobe, FailedWriteGivesStatus1) {
    // A full device makes the write fail with ENOSPC and a pipe whose reader is gone fails with
    // EPIPE, so both write errors are covered.
    for (StdoutTo to : {StdoutTo::DevFull, StdoutTo::ClosedPipe}) {
        ProcResult r = run_process(tool, {"argprobe"}, to);
        // Unlike success, the failure prints no message, so standard error stays empty.
        EXPECT_EQ(r.err, "");
        // Status 1 separates a failed write from the normal exit status 0.
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace
