// Running a built program as a child process and collecting what it wrote and how
// it ended.
#pragma once

#include <string>
#include <vector>

namespace velktest {

enum class StdoutTo {
    Capture,      // collected into ProcResult::out
    DevFull,      // /dev/full: every write fails with ENOSPC
    ClosedPipe,   // a pipe with no reader, SIGPIPE ignored: writes fail with EPIPE
};

struct ProcResult {
    int status = -1;   // exit status, or 128 + signal number when killed
    std::string out;
    std::string err;
};

// Runs path with the argument vector argv (argv[0] included) and standard input
// from /dev/null.
ProcResult run_process(const std::string &path, const std::vector<std::string> &argv,
                       StdoutTo to = StdoutTo::Capture);

} // namespace velktest
