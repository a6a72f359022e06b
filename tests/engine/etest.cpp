// The engine tests' helpers and stand-ins.
#include "etest.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"

#include "support/catch.h"
#include "support/qgmp.h"

using namespace velk;

namespace etest {

// Allocates the header and the code words as one block: for three words that is sizeof(FUNCDEF)
// plus 24 octets, the words copied into the trailing code array. The name goes through addliteral,
// and the saved value starts empty.
FUNCDEF *makefunc(const char *name, std::vector<int64_t> code, uint32_t nparams,
                  uint32_t nlocals) {
    FUNCDEF *fp = (FUNCDEF *)malloc(sizeof(FUNCDEF) + sizeof(int64_t) * code.size());
    fp->opcodecount = code.size();
    fp->nlocals = nlocals;
    fp->nparams = nparams;
    fp->name = addliteral(name);
    fp->saved = VALUE{};
    fp->active = 0;
    fp->dead = false;
    memcpy(fp->code, code.data(), sizeof(int64_t) * code.size());
    return fp;
}

// When catching reports that f returned normally, no fatal message exists, so the fixed text
// stands in its place. Otherwise msg holds what the fatal error carried.
std::string fatal(const std::function<void()> &fn) {
    std::string msg;
    std::function<void()> f = fn;
    if (velktest::catching(f, &msg))
        return "<returned>";
    return msg;
}

std::string stdoutof(const std::function<void()> &fn) {
    // Flushing before the capture starts keeps text buffered earlier out of the result.
    fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    // The output channel keeps its own buffer, so it is pushed out before the capture ends, or its
    // text would be lost to the result.
    math_flush();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

long definefunc(const char *name, std::vector<int64_t> code, uint32_t nparams,
                uint32_t nlocals) {
    // startfunction makes curfunc the function being built, and the words are appended straight
    // into its code. finishfunction then adds the closing opcodes, and funcindex finds the table
    // slot it was given.
    startfunction(name, 0);
    for (int64_t w : code)
        curfunc->code[curfunc->opcodecount++] = w;
    curfunc->nparams = nparams;
    curfunc->nlocals = nlocals;
    stdoutof(finishfunction);   // without its definition report
    return funcindex(name);
}

std::string listing(const FUNCDEF *fp) {
    return stdoutof([&] {
        // printopcode returns how many words the opcode and its operands take, so pc steps over
        // operands: a two-word opcode advances it by 2.
        dumpnames = 0;
        for (uint64_t pc = 0; pc < fp->opcodecount;)
            pc += (uint64_t)printopcode(fp->code + pc);
    });
}

// ---- stand-ins

static StandIns *current;

// Installed as seam_nop only while a StandIns lives, which is also when current is set. A NOP with
// no hook does nothing.
static void thook(FUNCDEF *, long, VALUE *) {
    if (current->hook)
        current->hook();
}

static void (*savednop)(FUNCDEF *, long, VALUE *);

StandIns::StandIns() {
    savednop = seam_nop;
    seam_nop = thook;
    current = this;
}

StandIns::~StandIns() {
    seam_nop = savednop;
    current = nullptr;
}

// ---- captured descriptors

FdCapture::FdCapture(int t) : target(t) {
    // Everything buffered is flushed while target still points at the old file, so none of it
    // lands in the capture.
    math_flush();
    fflush(stdout);
    fflush(stderr);
    saved = dup(target);
    // Unlinking right after mkstemp leaves a file with no name that lives only as long as fd stays
    // open.
    char name[] = "/tmp/velkcaptureXXXXXX";
    fd = mkstemp(name);
    unlink(name);
    dup2(fd, target);
}

FdCapture::~FdCapture() {
    math_flush();
    fflush(stdout);
    fflush(stderr);
    // Flushing first puts the captured text in the file, then the saved descriptor restores the
    // target and is closed.
    dup2(saved, target);
    close(saved);
    close(fd);
}

long FdCapture::size() const {
    math_flush();
    fflush(stdout);
    fflush(stderr);
    struct stat st;
    // Buffers are flushed before fstat so text still held in them is counted in the size.
    fstat(fd, &st);
    return (long)st.st_size;
}

std::string FdCapture::text(long from) const {
    // Reads from offset from to the current end. pread leaves the file offset alone, so later
    // writes through target keep appending. A short read yields an empty string.
    std::string t((size_t)(size() - from), '\0');
    if (!t.empty() && pread(fd, &t[0], t.size(), from) != (ssize_t)t.size())
        t.clear();
    return t;
}

// Captures descriptor 2, forces errors and warnings to be printed and zeroes the error count. The
// four settings it changes are saved for the destructor, and scanerrorcount is not among them.
ScanMessages::ScanMessages(bool recover) : capture(2), from(0) {
    savedkeepgoing = keepgoing_flag;
    savedprinterrors = printscanerrors;
    savedprintwarnings = printscanwarnings;
    savedstop = stoponerror;
    printscanerrors = 1;
    printscanwarnings = 1;
    scanerrorcount = 0;
    if (recover) {
        keepgoing_flag = 1;
        stoponerror = 0;
    }
}

ScanMessages::~ScanMessages() {
    keepgoing_flag = savedkeepgoing;
    printscanerrors = savedprinterrors;
    printscanwarnings = savedprintwarnings;
    stoponerror = savedstop;
}

std::string ScanMessages::text() const {
    return capture.text(from);
}

void ScanMessages::clear() {
    // Later calls to text and its parsers see only what was written after this point.
    from = capture.size();
}

// Errors are written as "%s\n\n", warnings as "Warning: %s\n".
static void messages(const std::string &t, std::vector<std::string> *errors,
                     std::vector<std::string> *warnings) {
    // Splits on '\n'; a final newline adds no empty last line. For example, "E\n\nWarning: w\n"
    // gives the lines "E", "", "Warning: w".
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < t.size()) {
        size_t nl = t.find('\n', at);
        if (nl == std::string::npos)
            nl = t.size();
        lines.push_back(t.substr(at, nl - at));
        at = nl + 1;
    }
    for (size_t i = 0; i < lines.size(); i++) {
        // The prefix test at position 0; substr(9) drops the nine characters of "Warning: ".
        if (lines[i].rfind("Warning: ", 0) == 0) {
            if (warnings)
                warnings->push_back(lines[i].substr(9));
        } else if (!lines[i].empty() && i + 1 < lines.size() && lines[i + 1].empty()) {
            // An error is a non-empty line followed by an empty one. i++ steps over that blank,
            // and lines matching neither pattern are ignored.
            if (errors)
                errors->push_back(lines[i]);
            i++;
        }
    }
}

std::vector<std::string> ScanMessages::errors() const {
    std::vector<std::string> e;
    messages(text(), &e, nullptr);
    return e;
}

std::vector<std::string> ScanMessages::warnings() const {
    std::vector<std::string> w;
    messages(text(), nullptr, &w);
    return w;
}

VALUE vnum(const char *q) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = velktest::toq(q);
    return v;
}

VALUE vstr(const char *s) {
    VALUE v{};
    v.type = V_STRING;
    v.v_str = makenewstring(s);
    return v;
}

std::string text(VALUE *v) {
    // The diverted text comes back from math_undivert as an allocated string, copied and then
    // freed.
    math_divert();
    printvalue(v, PRINT_QUOTED);
    char *s = math_undivert();
    std::string r(s);
    free(s);
    return r;
}

} // namespace etest
