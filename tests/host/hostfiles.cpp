// Temporary directories, POSIX file helpers and forked children for the host tests.
#include "hostfiles.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace velktest {

// Uses TMPDIR when it is set and not empty, else /tmp; mkdtemp fills in the six X's in place, so
// it gets the string's own writable buffer, and a failure aborts the test process.
TempDir::TempDir() {
    const char *t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/velkhost.XXXXXX";
    char *d = mkdtemp(tmpl.data());
    if (d == nullptr)
        abort();
    dir_ = d;
}

TempDir::~TempDir() {
    // FTW_DEPTH visits a directory's contents before the directory, so remove() finds each
    // directory empty; FTW_PHYS removes symbolic links themselves instead of following them; 16
    // caps the descriptors nftw holds open.
    nftw(dir_.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); },
         16, FTW_DEPTH | FTW_PHYS);
}

TempDir &keptdir() {
    // Removed at exit by this process only: a forked child that exits normally
    // runs the same exit handlers and must leave its parent's files alone.
    struct Kept {
        pid_t owner;
        std::vector<std::unique_ptr<TempDir>> dirs;
    };
    // Allocated once and never freed, so the list outlives static destructors; only the exit
    // handler empties it.
    static Kept *kept = nullptr;
    if (kept == nullptr) {
        kept = new Kept{getpid(), {}};
        atexit([] {
            if (getpid() == kept->owner)
                kept->dirs.clear();
        });
    }
    // The reference stays valid as the vector grows, since each TempDir lives behind its own
    // unique_ptr.
    kept->dirs.push_back(std::make_unique<TempDir>());
    return *kept->dirs.back();
}

std::string read_file(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    std::string s;
    char buf[65536];
    ssize_t n;
    // Stops at end of file or at a read error; after an error the bytes read so far are returned.
    while ((n = read(fd, buf, sizeof(buf))) > 0)
        s.append(buf, size_t(n));
    close(fd);
    return s;
}

void write_file(const std::string &path, const std::string &bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        abort();
    // An empty string skips write and leaves an empty, truncated file; a short write aborts.
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        abort();
    close(fd);
}

bool exists(const std::string &path) {
    struct stat st;
    // lstat, so a dangling symbolic link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

InDir::InDir(const std::string &dir) {
    char buf[4096];
    if (getcwd(buf, sizeof(buf)) == nullptr || chdir(dir.c_str()) != 0)
        abort();
    old_ = buf;
}

InDir::~InDir() {
    if (chdir(old_.c_str()) != 0)
        abort();
}

static std::string slurp(FILE *f) {
    std::string s;
    // The child wrote through a descriptor it shares with this stream, so the stream is rewound to
    // read from the start.
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    return s;
}

ChildResult run_child(const std::function<int()> &fn, const std::string &input) {
    ChildResult r;
    FILE *in = tmpfile(), *out = tmpfile(), *err = tmpfile();
    if (in == nullptr || out == nullptr || err == nullptr)
        abort();
    fwrite(input.data(), 1, input.size(), in);
    fflush(in);
    // Flushed before fork so the child does not inherit and print the parent's pending buffered
    // output a second time.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        // The fwrite above left the shared offset at the end of the input, so it is moved back to
        // 0 before becoming standard input; any setup failure exits with 127.
        if (lseek(fileno(in), 0, SEEK_SET) != 0 || dup2(fileno(in), 0) < 0 ||
            dup2(fileno(out), 1) < 0 || dup2(fileno(err), 2) < 0)
            _exit(127);
        fclose(in);
        int status = fn();
        fflush(stdout);
        fflush(stderr);
        // _exit skips exit handlers and static destructors, so the child leaves the parent's kept
        // directories and buffers alone.
        _exit(status);
    }
    int wstatus = 0;
    // If fork or waitpid fails, status stays -1 and the captured streams are read as they are.
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
        if (WIFEXITED(wstatus))
            r.status = WEXITSTATUS(wstatus);
        else if (WIFSIGNALED(wstatus))
            r.status = 128 + WTERMSIG(wstatus);
    }
    r.out = slurp(out);
    r.err = slurp(err);
    fclose(in);
    fclose(out);
    fclose(err);
    return r;
}

} // namespace velktest
