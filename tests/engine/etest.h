// Helpers of the engine tests: functions built from code words, stand-ins for the
// opcode handlers not built yet, the scanner's messages caught, and listings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "values/str.h"

namespace etest {

using velk::FUNCDEF;
using velk::VALUE;

// A function of these code words, outside the function table; freed with free().
FUNCDEF *makefunc(const char *name, std::vector<int64_t> code, uint32_t nparams = 0,
                  uint32_t nlocals = 0);

// Defines name in the function table with these code words (the emitter adds
// UNDEF and RETURN behind them); returns its index.
long definefunc(const char *name, std::vector<int64_t> code, uint32_t nparams = 0,
                uint32_t nlocals = 0);

// The message of the fatal error fn raised, or "<returned>".
std::string fatal(const std::function<void()> &fn);
// What fn wrote to standard output, the output channel included.
std::string stdoutof(const std::function<void()> &fn);

// The code of fp as its listing, dumpnames clear, one line per opcode.
std::string listing(const FUNCDEF *fp);

// While it lives, what the process writes to descriptor target (1 or 2) goes to a
// file; captures nest.
struct FdCapture {
    explicit FdCapture(int target);
    ~FdCapture();
    FdCapture(const FdCapture &) = delete;
    FdCapture &operator=(const FdCapture &) = delete;
    long size() const;                       // octets written so far
    std::string text(long from = 0) const;   // what was written from that offset

  private:
    int target, saved, fd;
};

// While it lives, what the library writes to standard error goes to a file, from
// which errors and warnings are read back; the error count starts at 0. With recover set, a compile error
// recovers instead of ending the compilation (keepgoing_flag set, stoponerror 0).
struct ScanMessages {
    explicit ScanMessages(bool recover = true);
    ~ScanMessages();
    ScanMessages(const ScanMessages &) = delete;
    ScanMessages &operator=(const ScanMessages &) = delete;
    std::string text() const;                   // standard error since the last clear
    std::vector<std::string> errors() const;    // scanerror messages
    std::vector<std::string> warnings() const;  // scanwarning messages
    void clear();

  private:
    FdCapture capture;
    long from;
    int savedkeepgoing, savedprinterrors, savedprintwarnings;
    long savedstop;
};

// NOP calls the test's hook. The scanner's errors and warnings are recorded. The
// default seam comes back when the scope ends.
struct StandIns : ScanMessages {
    std::function<void()> hook;          // what NOP does
    StandIns();
    ~StandIns();
};

// Values.
VALUE vnum(const char *q);
VALUE vstr(const char *s);
std::string text(VALUE *v);   // printvalue's text

} // namespace etest
