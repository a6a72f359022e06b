// The script cases of tests/scripts: each run in a child process as the command
// reader will run it (plain statements only until the reader lands), its standard
// output, standard error and exit status compared with the case's files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "compdrive.h"
#include "host/host.h"
#include "values/config.h"

using namespace velk;

namespace {

// Reads the whole file as binary. When found is given, it is set to whether the file opened. A
// file that is missing reads as an empty string, so a case with no .out file expects no standard
// output.
std::string slurp(const std::string &path, bool *found = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (found)
        *found = (bool)in;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One case. name is the file's base name without ".vlk". headers maps each header key to its value
// text, and a repeated key keeps its last value.
struct Case {
    std::string name;
    std::map<std::string, std::string> headers;
};

// Any header key outside this list fails the whole test in readheaders, so a misspelt key cannot
// be silently ignored.
const char *const knownkeys[] = {"status", "mode", "perm", "allow_custom", "keepgoing",
                                 "stoponerror", "maxscan", "args"};

// The header lines at the top: "## key: value".
bool readheaders(const std::string &text, Case *c, std::string *why) {
    std::istringstream in(text);
    std::string line;
    // The headers end at the first line that does not start with "## ", or at one that has no ":
    // ". For example, "## status: 2" gives the key "status" and the value "2".
    while (std::getline(in, line) && line.rfind("## ", 0) == 0) {
        size_t colon = line.find(": ");
        if (colon == std::string::npos)
            break;
        std::string key = line.substr(3, colon - 3), value = line.substr(colon + 2);
        bool known = false;
        for (const char *k : knownkeys)
            known |= key == k;
        if (!known) {
            *why = "unknown header key " + key;
            return false;
        }
        c->headers[key] = value;
    }
    return true;
}

// A missing key gives dflt. A value that is not a number makes std::stol throw, so such a value is
// no silent default.
long header(const Case &c, const char *key, long dflt) {
    auto it = c.headers.find(key);
    return it == c.headers.end() ? dflt : std::stol(it->second);
}

std::string readfd(int fd) {
    std::string t;
    // The child wrote through a copy of this descriptor that shares its file offset, so the offset
    // sits at the end. Reading starts again from 0 so that the text is not lost.
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        t.append(buf, (size_t)n);
    return t;
}

int tempfd() {
    // mkstemp replaces the X's and opens the file. Unlinking it at once leaves a file that lives
    // only as long as the descriptor.
    char name[] = "/tmp/velkscriptXXXXXX";
    int fd = mkstemp(name);
    unlink(name);
    return fd;
}

// What the child does: the settings of the headers, then every command compiled
// and, without errors, run.
[[noreturn]] void runcase(const Case &c) {
    // A configuration of its own that holds its references, as start-up's does: a
    // copy of the record's fields would share newstd's epsilon without a link.
    CONFIG *cf = config_copy(&newstd);
    // maxscan defaults to newstd's value, so a case changes it only through its header.
    cf->maxscan = header(c, "maxscan", newstd.maxscan);
    conf = cf;
    // The perm bits are 4 read, 2 write and 1 exec, and the default 7 allows all three. For
    // example, "## perm: 5" allows read and exec but not write.
    long perm = header(c, "perm", 7);
    perm_read = (perm & 4) != 0;
    perm_write = (perm & 2) != 0;
    perm_exec = (perm & 1) != 0;
    allow_custom = (int)header(c, "allow_custom", 0);
    keepgoing_flag = (int)header(c, "keepgoing", 0);
    stoponerror = header(c, "stoponerror", 0);
    // Both vectors are static so that the strings script_argv points into outlive this frame,
    // which never returns. args is filled completely before argv takes addresses, because a later
    // push_back could move the strings.
    static std::vector<std::string> args;
    static std::vector<char *> argv;
    std::istringstream words(c.headers.count("args") ? c.headers.at("args") : "");
    for (std::string w; words >> w;)
        args.push_back(w);
    for (std::string &a : args)
        argv.push_back(&a[0]);
    script_argc = (int)argv.size();
    script_argv = argv.data();
    std::string file = c.name + ".vlk";
    // In stdin mode the case file becomes descriptor 0 and is read as non-terminal standard input.
    // Otherwise it is opened as a file. A file that fails to open exits with 99, so the status
    // check fails unless the header expects 99.
    if (c.headers.count("mode") && c.headers.at("mode") == "stdin") {
        int fd = open(file.c_str(), O_RDONLY);
        dup2(fd, 0);
        close(fd);
        tty_input = 0;
        openinputtty();
    } else if (openinputfile(file.c_str()) != 0) {
        _exit(99);
    }
    long errors;
    // A negative count means the input has ended. A command that had compile errors is skipped
    // without running, and later commands still run.
    while ((errors = etest::compilecommand()) >= 0) {
        if (errors != 0)
            continue;
        // When execfunc reports success, keepoldvalue gets the function before freefunc releases
        // it.
        resetvaluestack();
        if (execfunc(curfunc, 0))
            keepoldvalue(curfunc);
        freefunc(curfunc);
    }
    // _exit does not flush stdio, so without these flushes buffered output would never reach the
    // temporary files.
    math_flush();
    fflush(stdout);
    fflush(stderr);
    _exit(0);
}

// Lists every ".vlk" file as its base name, sorted so that cases run in a stable order. A file
// named just ".vlk" is skipped by the size check. A missing folder gives an empty list, which the
// test then rejects.
std::vector<std::string> casenames() {
    std::vector<std::string> names;
    DIR *d = opendir(VELK_SCRIPTS_DIR);
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".vlk") == 0)
            names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Scripts, EveryCaseRunsAsItsFilesSay) {
    std::vector<std::string> names = casenames();
    ASSERT_FALSE(names.empty()) << "no cases in " << VELK_SCRIPTS_DIR;
    for (const std::string &name : names) {
        std::string dir = VELK_SCRIPTS_DIR;
        std::string base = dir + "/" + name;
        Case c;
        c.name = name;
        std::string why;
        ASSERT_TRUE(readheaders(slurp(base + ".vlk"), &c, &why)) << name << ": " << why;
        int out = tempfd(), err = tempfd();
        // Flushing before fork keeps the parent's buffered output from being written a second time
        // by the child.
        fflush(stdout);
        fflush(stderr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child works in the cases folder so that relative names in scripts resolve there.
            // If it cannot enter the folder it exits with 98.
            if (chdir(dir.c_str()) != 0)
                _exit(98);
            dup2(out, 1);
            dup2(err, 2);
            runcase(c);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        // A case killed by a signal ends the loop through ASSERT, so no later case runs after it.
        ASSERT_TRUE(WIFEXITED(st)) << name << " ended by signal " << WTERMSIG(st);
        EXPECT_EQ(WEXITSTATUS(st), header(c, "status", 0)) << name;
        EXPECT_EQ(readfd(out), slurp(base + ".out")) << name << ": standard output";
        bool haserr = false;
        // Standard error is compared only when a .err file exists. Standard output is always
        // compared.
        std::string wanterr = slurp(base + ".err", &haserr);
        if (haserr) {
            EXPECT_EQ(readfd(err), wanterr) << name << ": standard error";
        }
        close(out);
        close(err);
    }
}

} // namespace
