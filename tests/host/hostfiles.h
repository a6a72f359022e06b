// Helpers for the host tests that touch files and processes: a private temporary
// directory, whole-file reads and writes through POSIX calls (the oracle of the
// file-table tests), and a forked child with its streams captured.
#pragma once

#include <functional>
#include <string>

namespace velktest {

// A fresh directory made with mkdtemp, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return dir_; }
    std::string operator/(const std::string &name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// A fresh directory kept until the process ends, for files that the read-once set
// registers: the set knows a file by device and inode for the whole process, so a
// registered file deleted after one test could hand its inode to a new file of a
// later test, which the set would take as read already.
TempDir &keptdir();

// The file's bytes, or "<missing>" when it cannot be opened.
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
bool exists(const std::string &path);

// Changes the working directory for its lifetime.
class InDir {
public:
    explicit InDir(const std::string &dir);
    ~InDir();

private:
    std::string old_;
};

struct ChildResult {
    int status = -1;   // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs fn in a forked child whose standard input reads input and whose standard
// output and error are captured; the child exits with fn's result.
ChildResult run_child(const std::function<int()> &fn, const std::string &input = "");

} // namespace velktest
