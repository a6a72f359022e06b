// The file builtins through the dispatcher: modes, the table's limits, reading
// rows, writing, positions and sizes, access and rm, and the failures that must
// never come back as the null value. Files' bytes, read back with POSIX calls, are
// the oracle.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <dirent.h>
#include <ftw.h>
#include <sstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bitest.h"
#include "support/alone.h"
#include "host/files.h"
#include "host/host.h"
#include "support/catch.h"
#include "values/str.h"

using namespace velk;
using namespace velktest;

namespace {

struct Dir {
    std::string path;
    Dir() {
        char t[] = "/tmp/velkbifileXXXXXX";
        path = mkdtemp(t);
    }
    ~Dir() {
        nftw(path.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); },
             16, FTW_DEPTH | FTW_PHYS);
    }
    std::string operator/(const std::string &n) const { return path + "/" + n; }
};

std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string &p, const std::string &bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string quoted(const std::string &s) {
    std::string q(1, '"');
    q.append(s).push_back('"');
    return q;
}

// The result of a call as text: "null", "error N", "file N", a number, or a string
// in quotes; the result is freed.
std::string shown(VALUE v) {
    std::string s;
    if (v.type == V_NULL)
        s = "null";
    else if (v.type < 0)
        s = "error " + std::to_string(-v.type);
    else if (v.type == V_FILE)
        s = "file " + std::to_string(v.v_file);
    else if (v.type == V_STRING)
        s = quoted(std::string(v.v_str->text, size_t(v.v_str->len)));
    else if (v.type == V_RATIONAL) {
        char *t = nullptr;
        math_divert();
        qprintnum(v.v_num, MODE_FRAC, 0);
        t = math_undivert();
        s = t;
        free(t);
    } else
        s = "type " + std::to_string(v.type);
    freevalue(&v);
    return s;
}

// shown, leaving v null for its next assignment.
std::string taken(VALUE &v) {
    std::string s = shown(v);
    v = VALUE{};
    return s;
}

VALUE vfile(long id) {
    VALUE v{};
    v.type = V_FILE;
    v.v_file = id;
    return v;
}

std::string run(const char *name, std::initializer_list<VALUE> l) {
    Args a(l);
    return shown(call(name, a));
}

long openfile(const std::string &path, const char *mode) {
    Args a{vstr(path.c_str()), vstr(mode)};
    VALUE r = call("fopen", a);
    EXPECT_EQ(r.type, V_FILE) << path << " " << mode << " " << shown(r);
    return r.type == V_FILE ? r.v_file : -1;
}

std::string closefile(long id) { return run("fclose", {vfile(id)}); }

TEST(FileBuiltins, TwelveModesAndNoOthers) {
    Dir d;
    const char *accepted[] = {"r", "r+", "rb", "r+b", "rb+", "w", "w+", "wb", "w+b", "wb+",
                              "a", "a+", "ab", "a+b", "ab+"};
    for (const char *m : accepted) {
        spit(d / "f", "old");
        long id = openfile(d / "f", m);
        EXPECT_EQ(closefile(id), "null");
        // w truncates, a and r keep
        EXPECT_EQ(slurp(d / "f"), m[0] == 'w' ? "" : "old") << m;
    }
    for (const char *m : {"rw", "r++", "rbb", "", "x", "R", "+r", "b", "r+b+", "wa", "r+bx"})
        EXPECT_EQ(run("fopen", {vstr((d / "f").c_str()), vstr(m)}), "error 10059") << m;
    // a NUL inside the mode is no accepted mode either
    VALUE m = vstr("r+");
    m.v_str->text[1] = '\0';
    EXPECT_EQ(run("fopen", {vstr((d / "f").c_str()), m}), "error 10059");
    EXPECT_EQ(run("fopen", {vnum("1"), vstr("r")}), "error 10058");
    EXPECT_EQ(run("fopen", {vstr("x"), vnull()}), "error 10058");
    EXPECT_EQ(run("fopen", {vstr((d / "missing").c_str()), vstr("r")}),
              "error " + std::to_string(ENOENT));
    EXPECT_EQ(run("freopen", {vfile(1), vstr("rw")}), "error 10061");
    EXPECT_EQ(run("freopen", {vnum("3"), vstr("r")}), "error 10060");
    EXPECT_EQ(run("freopen", {vfile(3), vstr("r"), vnum("1")}), "error 10062");
    EXPECT_EQ(run("fpathopen", {vstr("f"), vstr("r++"), vstr(d.path.c_str())}), "error 10411");
    EXPECT_EQ(run("fpathopen", {vstr("f"), vstr("r"), vnum("2")}), "error 10410");
}

TEST(FileBuiltins, PathOpenSearchesThePath) {
    Dir d;
    spit(d / "f", "here\n");
    std::string path = "/nonexistent:" + d.path;
    Args a{vstr("f"), vstr("r"), vstr(path.c_str())};
    VALUE f = call("fpathopen", a);
    ASSERT_EQ(f.type, V_FILE);
    EXPECT_EQ(run("name", {f}), quoted(d / "f"));
    EXPECT_EQ(run("fgetline", {f}), "\"here\"");
    EXPECT_EQ(closefile(f.v_file), "null");
}

// The table holds 20 files with the standard three: 17 opens, then 10133 without
// touching the file system; a closed slot is reused under a new id.
TEST(FileBuiltins, FullTable) {
    if (!velktest::alone())   // file ids are numbered from a new process's table
        return;
    Dir d;
    spit(d / "f", "x");
    std::vector<long> ids;
    for (int i = 0; i < 17; i++)
        ids.push_back(openfile(d / "f", "r"));
    EXPECT_EQ(ids.front(), 3);
    EXPECT_EQ(ids.back(), 19);
    EXPECT_EQ(run("fopen", {vstr((d / "new").c_str()), vstr("w")}), "error 10133");
    EXPECT_FALSE(access((d / "new").c_str(), F_OK) == 0);
    // a reopen of a closed id needs a slot too; the full table is 10133, not null
    EXPECT_EQ(closefile(ids[4]), "null");
    EXPECT_EQ(openfile(d / "f", "r"), 20);
    EXPECT_EQ(run("freopen", {vfile(ids[4]), vstr("r"), vstr((d / "f").c_str())}), "error 10133");
    EXPECT_EQ(run("files", {}), "20");
    EXPECT_EQ(run("fclose", {}), "null");
    EXPECT_EQ(numopen, 3);
}

TEST(FileBuiltins, ClosingAndReopening) {
    Dir d;
    spit(d / "f", "abc");
    long id = openfile(d / "f", "r");
    // a bad argument anywhere closes nothing
    EXPECT_EQ(run("fclose", {vfile(id), vnum("5")}), "error 10063");
    EXPECT_EQ(isopenid(id), 1);
    EXPECT_EQ(closefile(id), "null");
    EXPECT_EQ(closefile(id), "null");   // already closed: no error
    // a closed file without a name cannot be reopened: a system number, never null
    EXPECT_EQ(run("freopen", {vfile(id), vstr("r")}), "error " + std::to_string(EBADF));
    EXPECT_EQ(run("freopen", {vfile(id), vstr("r"), vstr((d / "f").c_str())}), "null");
    EXPECT_EQ(run("fgetc", {vfile(id)}), "\"a\"");
    EXPECT_EQ(run("freopen", {vfile(id), vstr("a")}), "null");   // its own name
    EXPECT_EQ(run("fputs", {vfile(id), vstr("d")}), "null");
    EXPECT_EQ(run("fflush", {vfile(id)}), "null");
    EXPECT_EQ(slurp(d / "f"), "abcd");
    EXPECT_EQ(run("rewind", {vfile(id), vfile(99)}), "error 10134");
    EXPECT_EQ(run("rewind", {vfile(id), vnum("1")}), "error 10079");
    EXPECT_EQ(run("fflush", {vnum("1")}), "error 10064");
    Args one{vfile(1)};   // outside the call a fatal error leaves
    EXPECT_EQ(fatalof([&] { call("fclose", one); }), "Cannot close stdin, stdout, or stderr");
    EXPECT_EQ(closefile(id), "null");
}

TEST(FileBuiltins, FilesTakesWholeIntegers) {
    if (!velktest::alone())   // id 3 is free only in a new process's table
        return;
    struct {
        const char *n;
        const char *want;
    } rows[] = {
        {"0", "file 0"}, {"2", "file 2"}, {"3", "null"}, {"-1", "null"},
        {"4294967297", "null"},             // 2^32 + 1, not id 1
        {"18446744073709551617", "null"},   // 2^64 + 1
        {"-18446744073709551615", "null"}, {"1/2", "error 10080"},
    };
    for (auto &r : rows)
        EXPECT_EQ(run("files", {vnum(r.n)}), r.want) << r.n;
    EXPECT_EQ(run("files", {vstr("1")}), "error 10080");
}

// Each reading row on the same text, at the end of the file, on a file open only
// for writing, and on a value that is not a file.
TEST(FileBuiltins, ReadingRows) {
    Dir d;
    std::string text("one two\n\tthree\0four\n", 20);
    spit(d / "f", text);
    struct {
        const char *name;
        std::vector<std::string> reads;
        int notfile, refused;
    } rows[] = {
        {"fgetline", {"one two", std::string("\tthree\0four", 11)}, 10075, 10076},
        {"fgets", {"one two\n", std::string("\tthree\0four\n", 12)}, 10068, 10069},
        {"fgetstr", {"one two\n\tthree", "four\n"}, 10073, 10074},
        {"fgetfield", {"one", "two", "three", "four"}, 10077, 10078},
        {"fgetfile", {text}, 10415, 10416},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.name);
        long id = openfile(d / "f", "r");
        for (auto &want : r.reads)
            EXPECT_EQ(run(r.name, {vfile(id)}), "\"" + want + "\"");
        EXPECT_EQ(run(r.name, {vfile(id)}), "null");
        EXPECT_EQ(run(r.name, {vfile(id)}), "null");
        closefile(id);
        long w = openfile(d / "g", "w");
        EXPECT_EQ(run(r.name, {vfile(w)}), "error " + std::to_string(r.refused));
        closefile(w);
        EXPECT_EQ(run(r.name, {vnum("1")}), "error " + std::to_string(r.notfile));
    }
    long id = openfile(d / "f", "r");
    EXPECT_EQ(run("fgetc", {vfile(id)}), "\"o\"");
    EXPECT_EQ(run("ungetc", {vfile(id), vstr("X")}), "null");
    EXPECT_EQ(run("fgetc", {vfile(id)}), "\"X\"");
    EXPECT_EQ(run("ungetc", {vfile(id), vnum("-89")}), "null");   // the magnitude's octet
    EXPECT_EQ(run("fgetc", {vfile(id)}), "\"Y\"");
    EXPECT_EQ(run("ungetc", {vfile(id), vnull()}), "error 10115");
    EXPECT_EQ(run("ungetc", {vnull(), vstr("a")}), "error 10113");
    EXPECT_EQ(run("fgetc", {vnull()}), "error 10056");
    closefile(id);
    long w = openfile(d / "g", "w");
    EXPECT_EQ(run("ungetc", {vfile(w), vstr("a")}), "error 10114");
    EXPECT_EQ(run("fgetc", {vfile(w)}), "error 10057");
    closefile(w);
    EXPECT_EQ(run("fgetc", {vfile(w)}), "error 10057");
}

TEST(FileBuiltins, Writing) {
    Dir d;
    long id = openfile(d / "f", "w");
    struct {
        VALUE c;
        const char *want;
    } chars[] = {
        {vnum("18446744073709551681"), "null"},   // 2^64 + 65: A
        {vnum("-66"), "null"},                    // B
        {vstr("Cx"), "null"},
        {vnull(), "null"},                        // a NUL
        {vstr(""), "null"},                       // its NUL
        {vnum("1/2"), "error 10054"},
    };
    for (auto &c : chars)
        EXPECT_EQ(run("fputc", {vfile(id), c.c}), c.want);
    EXPECT_EQ(run("fputs", {vfile(id), vstr("de"), vstr("f")}), "null");
    // every string is examined before anything is written
    EXPECT_EQ(run("fputs", {vfile(id), vstr("no"), vnum("1")}), "error 10066");
    EXPECT_EQ(run("fputstr", {vfile(id), vstr("g"), vstr("h")}), "null");
    EXPECT_EQ(run("fputstr", {vfile(id), vstr("no"), vnum("1")}), "error 10071");
    EXPECT_EQ(run("fprintf", {vfile(id), vstr("[%d|%5s]"), vnum("12"), vstr("ab")}), "null");
    EXPECT_EQ(run("fprintf", {vfile(id), vnum("1")}), "error 10084");
    EXPECT_EQ(run("fprintf", {vnum("1"), vstr("")}), "error 10083");
    EXPECT_EQ(closefile(id), "null");
    EXPECT_EQ(slurp(d / "f"), std::string("ABC\0\0defg\0h\0[12|   ab]", 22));
    long r = openfile(d / "f", "r");
    EXPECT_EQ(run("fputc", {vfile(r), vstr("a")}), "error 10055");
    EXPECT_EQ(run("fputs", {vfile(r), vstr("a")}), "error 10067");
    EXPECT_EQ(run("fputstr", {vfile(r), vstr("a")}), "error 10072");
    EXPECT_EQ(run("fprintf", {vfile(r), vstr("a")}), "error 10085");
    EXPECT_EQ(run("fputc", {vnull(), vstr("a")}), "error 10053");
    EXPECT_EQ(run("fputs", {vnull(), vstr("a")}), "error 10065");
    EXPECT_EQ(run("fputstr", {vnull(), vstr("a")}), "error 10070");
    EXPECT_EQ(run("printf", {vnum("1")}), "error 10081");
    closefile(r);
}

// Writes not yet flushed count in the size and the end a seek goes to.
TEST(FileBuiltins, PositionsSeeUnflushedWrites) {
    Dir d;
    long id = openfile(d / "f", "w+");
    EXPECT_EQ(run("fputs", {vfile(id), vstr("hello")}), "null");
    EXPECT_EQ(run("fsize", {vfile(id)}), "5");
    EXPECT_EQ(run("fseek", {vfile(id), vnum("0")}), "null");
    EXPECT_EQ(run("fseek", {vfile(id), vnum("0"), vnum("2")}), "null");
    EXPECT_EQ(run("ftell", {vfile(id)}), "5");
    EXPECT_EQ(run("fputc", {vfile(id), vstr("X")}), "null");
    EXPECT_EQ(run("fsize", {vfile(id)}), "6");
    EXPECT_EQ(slurp(d / "f"), "helloX");
    struct {
        std::initializer_list<const char *> args;
        const char *want;
    } seeks[] = {
        {{"-1"}, "error 10106"},
        {{"-7", "2"}, "error 10106"},
        {{"9223372036854775808"}, "error 10106"},   // 2^63
        {{"2", "3"}, "error 10105"},
        {{"2", "-1"}, "error 10105"},
        {{"1/2"}, "error 10105"},
        {{"-2", "1"}, "null"},
    };
    for (auto &s : seeks) {
        Args a{vfile(id)};
        for (const char *x : s.args)
            a.v.push_back(vnum(x));
        EXPECT_EQ(shown(call("fseek", a)), s.want) << *s.args.begin();
    }
    EXPECT_EQ(run("ftell", {vfile(id)}), "4");
    EXPECT_EQ(run("feof", {vfile(id)}), "0");
    EXPECT_EQ(run("ferror", {vfile(id)}), "0");
    EXPECT_EQ(run("isatty", {vfile(id)}), "0");
    EXPECT_EQ(run("isatty", {vstr("x")}), "0");
    EXPECT_EQ(closefile(id), "null");
    for (const char *n : {"ftell", "fsize", "feof", "ferror"}) {
        std::string closed = run(n, {vfile(id)}), notfile = run(n, {vnull()});
        EXPECT_NE(closed, "null") << n;
        EXPECT_NE(notfile, "null") << n;
        EXPECT_NE(closed, notfile) << n;
    }
    EXPECT_EQ(run("fseek", {vfile(id), vnum("0")}), "error 10106");
}

TEST(FileBuiltins, Names) {
    Dir d;
    long id = openfile(d / "f", "w");
    EXPECT_EQ(run("name", {vfile(id)}), quoted(d / "f"));
    EXPECT_EQ(run("name", {vfile(1)}), "\"(stdout)\"");
    closefile(id);
    EXPECT_EQ(run("name", {vfile(id)}), "null");
    EXPECT_EQ(run("name", {vstr("x")}), "null");
}

// Refusals by the permission flags carry EACCES from the table; rm needs write.
TEST(FileBuiltins, Permissions) {
    Dir d;
    spit(d / "f", "x");
    struct {
        int r, w;
        const char *mode;
        bool opens;
    } rows[] = {
        {1, 0, "r", true},  {1, 0, "r+", false}, {1, 0, "w", false}, {1, 0, "a", false},
        {0, 1, "r", false}, {0, 1, "w", true},   {0, 1, "a", true},  {0, 1, "a+", false},
        {0, 1, "w+", true}, {0, 0, "r", false}, {1, 1, "r+", true}, {1, 1, "a+", true},
    };
    for (auto &r : rows) {
        perm_read = r.r;
        perm_write = r.w;
        Args a{vstr((d / "f").c_str()), vstr(r.mode)};
        std::string got = shown(call("fopen", a));
        if (r.opens) {
            EXPECT_EQ(got.rfind("file ", 0), 0u) << r.r << r.w << r.mode;
            fcloseid(std::stol(got.substr(5)));
        } else {
            EXPECT_EQ(got, "error " + std::to_string(EACCES)) << r.r << r.w << r.mode;
        }
    }
    // an open file asks again on reopening
    perm_read = perm_write = 1;
    spit(d / "f", "x");
    long id = openfile(d / "f", "r");
    perm_write = 0;
    EXPECT_EQ(run("freopen", {vfile(id), vstr("w")}), "error " + std::to_string(EACCES));
    EXPECT_EQ(slurp(d / "f"), "x");
    EXPECT_EQ(run("rm", {vstr((d / "f").c_str())}), "error 10192");
    EXPECT_EQ(slurp(d / "f"), "x");
    perm_write = 1;
    closefile(id);
}

TEST(FileBuiltins, Remove) {
    Dir d;
    for (const char *n : {"a", "b", "c"})
        spit(d / n, "x");
    EXPECT_EQ(run("rm", {vstr((d / "a").c_str()), vstr("")}), "error 10189");
    EXPECT_EQ(slurp(d / "a"), "x");   // every name is examined first
    EXPECT_EQ(run("rm", {vstr((d / "a").c_str()), vnum("1")}), "error 10189");
    EXPECT_EQ(run("rm", {vstr("")}), "error 10189");
    EXPECT_EQ(run("rm", {vstr((d / "a").c_str())}), "null");
    EXPECT_EQ(slurp(d / "a"), "<missing>");
    EXPECT_EQ(run("rm", {vstr((d / "a").c_str()), vstr((d / "b").c_str())}),
              "error " + std::to_string(ENOENT));
    EXPECT_EQ(slurp(d / "b"), "x");   // the first failure stops
    EXPECT_EQ(run("rm", {vstr("-f"), vstr((d / "a").c_str()), vstr((d / "b").c_str())}),
              "null");
    EXPECT_EQ(slurp(d / "b"), "<missing>");
    EXPECT_EQ(run("rm", {vstr("-f")}), "null");
    EXPECT_EQ(slurp(d / "c"), "x");
}

} // namespace

namespace {

bool emptydir(const std::string &p) {
    int n = 0;
    nftw(p.c_str(), [](const char *, const struct stat *, int, FTW *) { return 0; }, 4, 0);
    DIR *d = opendir(p.c_str());
    while (struct dirent *e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n == 0;
}

// Sets TMPDIR for a test and gives the old value back: later tests in the same
// process make their scan temporaries where it names.
struct TmpdirFor {
    std::optional<std::string> old;
    explicit TmpdirFor(const std::string &dir) {
        if (const char *t = getenv("TMPDIR"))
            old = t;
        set(dir);
    }
    void set(const std::string &dir) { setenv("TMPDIR", dir.c_str(), 1); }
    ~TmpdirFor() {
        if (old)
            setenv("TMPDIR", old->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
};

// The formatted scans' refusals and results; a string scan whose field is an
// exponent past the limit assigns 10116 and leaves no file behind.
TEST(ScanBuiltins, FormattedScans) {
    Dir d, tmp;
    TmpdirFor tmpdir(tmp.path);
    VALUE x = vnull(), y = vnull();
    EXPECT_EQ(run("strscanf", {vstr("12 abc"), vstr("%f %s"), vaddr(&x), vaddr(&y)}), "2");
    EXPECT_EQ(taken(x), "12");
    EXPECT_EQ(taken(y), "\"abc\"");
    x = vnull();
    EXPECT_EQ(run("strscanf", {vstr("1e99999999999999999999"), vstr("%f"), vaddr(&x)}), "1");
    EXPECT_EQ(x.type, -10116);
    EXPECT_TRUE(emptydir(tmp.path));
    // a string variable's text and format are reached through their addresses
    VALUE text = vstr("7"), fmt = vstr("%i");
    x = vnull();
    EXPECT_EQ(run("strscanf", {vaddr(&text), vaddr(&fmt), vaddr(&x)}), "1");
    EXPECT_EQ(taken(x), "7");
    freevalue(&text);
    freevalue(&fmt);
    x = vnull();
    EXPECT_EQ(run("strscanf", {vnum("1"), vstr("%i"), vaddr(&x)}), "error 10095");
    EXPECT_EQ(run("strscanf", {vstr("1"), vnum("1"), vaddr(&x)}), "error 10096");
    EXPECT_EQ(run("strscanf", {vstr("1"), vstr("%i"), vnum("1")}), "error 10097");
    // no temporary file can be made: the platform's reason, not null
    tmpdir.set(d / "missing");
    EXPECT_EQ(run("strscanf", {vstr("1"), vstr("%i"), vaddr(&x)}),
              "error " + std::to_string(ENOENT));
    EXPECT_EQ(x.type, V_NULL);

    spit(d / "f", "3/4+1 x");
    long id = openfile(d / "f", "r");
    EXPECT_EQ(run("fscanf", {vfile(id), vstr("%r %s"), vaddr(&x), vaddr(&y)}), "2");
    EXPECT_EQ(taken(x), "7/4");
    EXPECT_EQ(taken(y), "\"x\"");
    x = vnull();
    EXPECT_EQ(run("fscanf", {vfile(id), vstr("%i"), vaddr(&x)}), "null");   // end already met
    closefile(id);
    long w = openfile(d / "g", "w");
    EXPECT_EQ(run("fscanf", {vfile(w), vstr("%i"), vaddr(&x)}), "error 10094");
    EXPECT_EQ(run("fscanf", {vnull(), vstr("%i"), vaddr(&x)}), "error 10091");
    EXPECT_EQ(run("fscanf", {vfile(w), vnull(), vaddr(&x)}), "error 10092");
    EXPECT_EQ(run("fscanf", {vfile(w), vstr("%i"), vnum("1")}), "error 10093");
    closefile(w);

    spit(d / "in", "5 6\n");
    ASSERT_NE(freopen((d / "in").c_str(), "r", stdin), nullptr);
    EXPECT_EQ(run("scanf", {vstr("%i %i"), vaddr(&x), vaddr(&y)}), "2");
    EXPECT_EQ(taken(x), "5");
    EXPECT_EQ(taken(y), "6");
    x = vnull();
    EXPECT_EQ(run("scanf", {vnull(), vaddr(&x)}), "error 10099");
    EXPECT_EQ(run("scanf", {vstr("%i"), vnum("1")}), "error 10100");
}

// fscan reads nothing from a file it may not read: 10089, never null. Texts with
// no fields evaluate nothing.
TEST(ScanBuiltins, FieldScansWithoutFields) {
    Dir d;
    VALUE x = vnum("9");
    long w = openfile(d / "g", "w");
    EXPECT_EQ(run("fscan", {vfile(w), vaddr(&x)}), "error 10089");
    VALUE f = vfile(w);
    EXPECT_EQ(run("fscan", {vaddr(&f), vaddr(&x)}), "error 10089");
    closefile(w);
    EXPECT_EQ(run("fscan", {vfile(w), vaddr(&x)}), "error 10089");
    EXPECT_EQ(run("fscan", {vnull(), vaddr(&x)}), "error 10088");
    spit(d / "blank", " \n\t ");
    long id = openfile(d / "blank", "r");
    EXPECT_EQ(run("fscan", {vfile(id), vaddr(&x)}), "0");
    closefile(id);
    EXPECT_EQ(run("strscan", {vstr(""), vaddr(&x)}), "0");
    EXPECT_EQ(run("strscan", {vstr(" \t\n "), vaddr(&x)}), "0");
    EXPECT_EQ(run("strscan", {vnum("1"), vaddr(&x)}), "error 10090");
    EXPECT_EQ(taken(x), "9");
    EXPECT_EQ(perm_read + perm_write + perm_exec, 3);
}

// prompt reads one line through a terminal level of its own and pops only that.
TEST(ScanBuiltins, Prompt) {
    Dir d;
    spit(d / "in", "first\n\nlast");
    ASSERT_NE(freopen((d / "in").c_str(), "r", stdin), nullptr);
    tty_input = 0;
    ASSERT_EQ(openinputstring("below", 5), 0);
    EXPECT_EQ(run("prompt", {vstr("? ")}), "\"first\"");
    EXPECT_EQ(run("prompt", {vnum("12")}), "\"\"");
    EXPECT_EQ(run("prompt", {vstr("? ")}), "\"last\"");   // a last line needs no newline
    EXPECT_EQ(run("prompt", {vstr("? ")}), "null");
    EXPECT_EQ(inputdepth(), 0);
    EXPECT_EQ(nextinputchar(), 'b');
    // at the deepest level nothing is read and no level is closed
    while (openinputstring("s", 1) == 0) {
    }
    EXPECT_EQ(inputdepth(), MAXDEPTH - 1);
    EXPECT_EQ(run("prompt", {vstr("? ")}), "error 10187");
    EXPECT_EQ(inputdepth(), MAXDEPTH - 1);
    EXPECT_EQ(nextinputchar(), 's');
    closeallinput();
}

} // namespace

namespace {

// A descriptor the host handed over at start-up is its grant: usable whatever the
// permission flags, and never reopened under a made-up name.
TEST(FileBuiltins, AdoptedDescriptor) {
    if (!velktest::alone())   // descriptor 3 is adopted into a new process's table
        return;
    Dir d;
    spit(d / "f", "old\n");
    int fd = open((d / "f").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    if (fd != 3) {   // 3 is the lowest free number when the process has no others
        ASSERT_GE(dup2(fd, 3), 0);
        close(fd);
    }
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(d.path.c_str()), 0);
    init_file();
    perm_read = perm_write = 0;
    Args three{vnum("3")};
    VALUE f = call("files", three);
    ASSERT_EQ(f.type, V_FILE);
    EXPECT_EQ(run("name", {f}), "\"descriptor[3]\"");
    EXPECT_EQ(run("fgetline", {f}), "\"old\"");
    EXPECT_EQ(run("fputs", {f, vstr("new\n")}), "null");
    EXPECT_EQ(run("freopen", {f, vstr("w")}), "error " + std::to_string(EINVAL));
    EXPECT_EQ(run("fflush", {f}), "null");
    EXPECT_EQ(slurp(d / "f"), "old\nnew\n");
    EXPECT_EQ(slurp(d / "descriptor[3]"), "<missing>");
    EXPECT_EQ(chdir(cwd), 0);
    perm_read = perm_write = 1;
}

} // namespace

namespace {

// A fatal error in a field's code leaves through the host's jump buffer with the
// rights as they were before the scan, and nothing of the scan left allocated
// (the sanitizer build checks the leak).
TEST(ScanBuiltins, RightsComeBackAfterAFatalField) {
    libvelk_call_me_first();   // fields are compiled and run
    for (int rights = 0; rights < 8; rights++) {
        perm_read = rights & 4 ? 1 : 0;
        perm_write = rights & 2 ? 1 : 0;
        perm_exec = rights & 1;
        VALUE x = vnull();
        // the error strikes in the second field, once directly and once in a scan
        // that a field started
        for (const char *text : {"1 fclose(files(1)) 3", "1 strscan(\"fclose(files(1))\",1)"}) {
            Args a{vstr(text), vaddr(&x), vaddr(&x)};   // outside the call the error leaves
            std::string msg = fatalof([&] { call("strscan", a); });
            reinit_library();   // as a host does after each jump back
            EXPECT_EQ(msg, "Cannot close stdin, stdout, or stderr") << text;
            EXPECT_EQ(perm_read * 4 + perm_write * 2 + perm_exec, rights) << text;
            EXPECT_EQ(taken(x), "1");
        }
    }
}

// Inside a field nothing may be opened by name; an adopted or earlier file stays
// usable, and the rights are back for the next statement.
TEST(ScanBuiltins, FieldsRunWithoutRights) {
    libvelk_call_me_first();
    Dir d;
    spit(d / "f", "x");
    std::string field = "fopen(\"" + (d / "f") + "\",\"r\")";
    VALUE x = vnull(), y = vnull();
    EXPECT_EQ(run("strscan", {vstr((field + " files(2)").c_str()), vaddr(&x), vaddr(&y)}), "2");
    EXPECT_EQ(taken(x), "error " + std::to_string(EACCES));
    EXPECT_EQ(taken(y), "file 2");
    EXPECT_EQ(perm_read + perm_write + perm_exec, 3);
    long id = openfile(d / "f", "r");
    EXPECT_GE(id, 3);
    closefile(id);
}

} // namespace

namespace {

// Writes that fail when flushed or closed report the platform's number.
TEST(FileBuiltins, FailedFlushAndClose) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    long id = openfile("/dev/full", "w");
    EXPECT_EQ(run("fputs", {vfile(id), vstr("x")}), "null");
    EXPECT_EQ(run("fflush", {vfile(id)}), "error " + std::to_string(ENOSPC));
    EXPECT_EQ(run("fputs", {vfile(id), vstr("y")}), "null");
    long other = openfile("/dev/null", "w");
    EXPECT_EQ(run("fclose", {vfile(id), vfile(other)}), "error " + std::to_string(ENOSPC));
    EXPECT_EQ(isopenid(id) + isopenid(other), 0);   // both closed all the same
    id = openfile("/dev/full", "w");
    EXPECT_EQ(run("fputs", {vfile(id), vstr("x")}), "null");
    EXPECT_EQ(run("fclose", {}), "error " + std::to_string(ENOSPC));
    EXPECT_EQ(numopen, 3);
}

} // namespace
