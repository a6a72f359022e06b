// The file table: result codes of every operation by the state of the file,
// ids, reading by flag set, direction switching, positions and sizes, the
// output channel, adoption of inherited descriptors and the listing. The file's
// bytes, read back with POSIX calls, are the oracle.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/files.h"
#include "host/host.h"
#include "hostfiles.h"
#include "support/catch.h"
#include "values/str.h"

using namespace velk;
using velktest::TempDir;
using velktest::read_file;
using velktest::write_file;

namespace {

// Owners for the integers and strings the table hands out.
struct ZV {
    // The destructor releases this value with zrelease, so copying is deleted to keep exactly one
    // release per value. The default constructor starts from _zero_, and the calls under test then
    // fill it through &z.
    ZVALUE z;
    explicit ZV(int64_t v) { stoz(v, &z); }
    explicit ZV(const std::string &dec) { atoz(dec.c_str(), &z); }
    ZV() { z = _zero_; }
    ~ZV() { zrelease(z); }
    ZV(const ZV &) = delete;
    ZV &operator=(const ZV &) = delete;
    // Converts with ztos so the tests can compare table results with plain 64-bit numbers.
    int64_t v() const { return ztos(z); }
};

struct SV {
    // Stays null when default constructed, which is why the destructor checks before calling
    // sfree.
    STRING *s = nullptr;
    SV() = default;
    explicit SV(const std::string &t) {
        // Builds the text by hand with len set to the full octet count plus a terminator, so
        // embedded NULs survive. For example, "a\0b\xff" gives len 4, not 1.
        s = stralloc();
        s->text = static_cast<char *>(malloc(t.size() + 1));
        memcpy(s->text, t.data(), t.size());
        s->text[t.size()] = '\0';
        s->len = long(t.size());
    }
    ~SV() {
        if (s != nullptr)
            sfree(s);
    }
    SV(const SV &) = delete;
    SV &operator=(const SV &) = delete;
    // Reads len octets rather than stopping at the first NUL, so binary strings round-trip.
    std::string str() const { return std::string(s->text, size_t(s->len)); }
};

// Each test gets a fresh temporary directory and a file table that looks as it would at process
// start.
class FileTable : public ::testing::Test {
protected:
    TempDir d;
    // Captured at construction, before SetUp resets lastid, so TearDown can put back the counter
    // that earlier tests left.
    long firstid = lastid;
    // Ids start as in a process of their own, whatever earlier tests opened, and
    // every id given out here is closed again.
    void SetUp() override {
        // Closing everything first and setting lastid to 2 makes the first open in each test
        // receive id 3, as TooManyFilesAndIdReuse asserts.
        closeallfiles();
        lastid = 2;
    }
    void TearDown() override {
        closeallfiles();
        lastid = firstid;
    }
    // Modes starting with 'r' need an existing file, so content is written first; other modes
    // create or truncate the file through openid itself. Ids 0 to 2 are the standard streams, so a
    // good open is always above 2.
    long open(const std::string &name, const char *mode, const std::string &content = "") {
        if (mode[0] == 'r')
            write_file(d / name, content);
        long id = openid((d / name).c_str(), mode);
        EXPECT_GT(id, 2) << name;
        return id;
    }
    // A second argument of -1 is used throughout as a lookup that ignores direction; StandardIds
    // shows 0 and 1 selecting readable and writable records.
    FILE *fp(long id) { return findid(id, -1)->fp; }
};

// Returns the message that velktest::catching stores when it reports false, and an empty string
// when it reports true; StandardIds compares this against the table's refusal texts.
std::string fatal(const std::function<void()> &fn) {
    std::string msg;
    auto f = [&] { fn(); };
    return velktest::catching(f, &msg) ? "" : msg;
}

// ---- result codes by the state of the file

TEST_F(FileTable, CodesByFileState) {
    // Three live files, one per direction set, each holding "abc" where it is readable, so a first
    // read yields 'a'.
    long r = open("r", "r", "abc"), w = open("w", "w"), rw = open("rw", "r+", "abc");
    // Given out and then closed, so its id is known to the table but no longer open.
    long closed = open("c", "w");
    ASSERT_EQ(fcloseid(closed), 0);
    // One past the last id handed out, so the table never saw it; it and -1 are expected to answer
    // exactly as the closed id does.
    long never = lastid + 1;
    SV text("b"), key("c");
    // One row per operation, with the expected code for each file state.
    struct Op {
        const char *name;
        std::function<int(long)> run;
        int r, w, rw, closed;
    };
    const Op ops[] = {
        {"fgetcid", [](long id) { return fgetcid(id); }, 'a', -2, 'a', -2},
        {"ungetcid before a read", [](long id) { return ungetcid(id, 'z'); }, -2, -2, -2, -2},
        {"idfputc", [](long id) { return idfputc(id, 'x'); }, 1, 0, 0, 1},
        {"idfputs", [&](long id) { return idfputs(id, text.s); }, 1, 0, 0, 1},
        {"idfputstr", [](long id) { return idfputstr(id, "s"); }, 1, 0, 0, 1},
        {"readid",
         [](long id) {
             STRING *s = nullptr;
             // Flag set 0 reads the rest of the file; the string is freed only when one was
             // returned.
             int rc = readid(id, 0, &s);
             if (rc == 0)
                 sfree(s);
             return rc;
         },
         0, 1, 0, 1},
        {"rewindid", [](long id) { return rewindid(id); }, 0, 0, 0, 1},
        {"ftellid", [](long id) { ZV z; return ftellid(id, &z.z); }, 0, 0, 0, -2},
        {"getposid", [](long id) { ZV z; return getposid(id, &z.z); }, 0, 0, 0, -1},
        {"fseekid", [](long id) { ZV z(1); return fseekid(id, z.z, 0); }, 0, 0, 0, -2},
        {"fseekid bad whence", [](long id) { ZV z(1); return fseekid(id, z.z, 3); }, -5, -5, -5, -2},
        {"setposid", [](long id) { ZV z(1); return setposid(id, z.z); }, 0, 0, 0, -1},
        {"getsize", [](long id) { ZV z; return getsize(id, &z.z); }, 0, 0, 0, 1},
        {"getdevice", [](long id) { ZV z; return getdevice(id, &z.z); }, 0, 0, 0, -1},
        {"getinode", [](long id) { ZV z; return getinode(id, &z.z); }, 0, 0, 0, -1},
        {"ferrorid", [](long id) { return ferrorid(id); }, 0, 0, 0, -1},
        {"feofid", [](long id) { return feofid(id); }, 0, 0, 0, -1},
        {"isattyid", [](long id) { return isattyid(id); }, 0, 0, 0, -2},
        {"isopenid", [](long id) { return isopenid(id); }, 1, 1, 1, 0},
        {"fflushid", [](long id) { return fflushid(id); }, 0, 0, 0, 0},
        {"searchid",
         [&](long id) {
             // Searches "abc" for "c" over positions 0 to 5, so readable files find it at 2 and
             // return 0.
             ZV s(0), l(5), res;
             return searchid(id, key.s, s.z, l.z, &res.z);
         },
         0, -2, 0, -2},
        {"rsearchid",
         [&](long id) {
             // Searches backward from 2 to 0, which lands on the "c" at 2.
             ZV s(2), f(0), res;
             return rsearchid(id, key.s, s.z, f.z, &res.z);
         },
         0, -2, 0, -2},
    };
    // Every operation starts with all three streams rewound, so earlier writes and reads don't
    // shift what the next row sees.
    for (const Op &op : ops) {
        for (long id : {r, w, rw})
            ASSERT_EQ(rewindid(id), 0);
        SCOPED_TRACE(op.name);
        EXPECT_EQ(op.run(r), op.r);
        EXPECT_EQ(op.run(w), op.w);
        EXPECT_EQ(op.run(rw), op.rw);
        EXPECT_EQ(op.run(closed), op.closed);
        // Ids never handed out and negative ids share the closed file's code for every row.
        EXPECT_EQ(op.run(never), op.closed);
        EXPECT_EQ(op.run(-1), op.closed);
    }
    // Closing an id that is already closed or was never handed out returns 1, not an error.
    EXPECT_EQ(fcloseid(closed), 1);
    EXPECT_EQ(fcloseid(never), 1);
    EXPECT_EQ(idname(closed), nullptr);
    EXPECT_EQ(indexid(never), -1);
    EXPECT_EQ(indexid(-1), -1);
    // A closed id that was once handed out is still expected to map to itself, unlike ids the
    // table never gave.
    EXPECT_EQ(indexid(closed), closed);
}

TEST_F(FileTable, StandardIds) {
    // Looked up like any other, but never closed, reopened or given a position.
    EXPECT_STREQ(idname(0), "(stdin)");
    EXPECT_STREQ(idname(1), "(stdout)");
    EXPECT_STREQ(idname(2), "(stderr)");
    // Lookup by direction: stdin is found when reading is asked for and stderr when writing is
    // asked for, but not the other way round.
    EXPECT_NE(findid(0, 0), nullptr);
    EXPECT_EQ(findid(0, 1), nullptr);
    EXPECT_EQ(findid(1, 0), nullptr);
    EXPECT_NE(findid(2, 1), nullptr);
    // Writing to stdin and reading from stdout give the same codes as the read-only and write-only
    // files in CodesByFileState.
    EXPECT_EQ(idfputc(0, 'x'), 1);
    EXPECT_EQ(fgetcid(1), -2);
    for (long id : {0L, 1L, 2L}) {
        SCOPED_TRACE(id);
        ZV pos(0);
        // Each refusal raises a fatal error whose text names the operation.
        EXPECT_EQ(fatal([&] { fcloseid(id); }), "Cannot close stdin, stdout, or stderr");
        EXPECT_EQ(fatal([&] { reopenid(id, "r", "x"); }), "Cannot freopen stdin, stdout, or stderr");
        EXPECT_EQ(fatal([&] { setposid(id, pos.z); }), "Cannot fseek stdin, stdout, or stderr");
    }
    // The refused calls leave the count and the id counter where SetUp put them.
    EXPECT_EQ(numopen, 3);
    EXPECT_EQ(lastid, 2);
}

TEST_F(FileTable, TooManyFilesAndIdReuse) {
    std::vector<long> ids;
    // With the three standard records, MAXFILES - 3 opens fill the table completely.
    for (int i = 0; i < MAXFILES - 3; i++)
        ids.push_back(open(std::string("f").append(std::to_string(i)), "w"));
    for (int i = 0; i < MAXFILES - 3; i++)
        EXPECT_EQ(ids[i], 3 + i);
    EXPECT_EQ(numopen, MAXFILES);
    // Refused before the file system is touched: no file is created.
    errno = 0;
    // Both openid and openpathid report the same code once the table is full.
    EXPECT_EQ(openid((d / "extra").c_str(), "w"), -10133);
    EXPECT_EQ(openpathid("extra", "w", d.path().c_str()), -10133);
    // An untouched errno and the absence of the file show that the refusal happens before any open
    // is attempted.
    EXPECT_EQ(errno, 0);
    EXPECT_FALSE(velktest::exists(d / "extra"));

    // Closing id 5 frees its slot; the next open reuses the slot under a new id.
    int slot5 = int(findid(5, -1) - filetable);
    ASSERT_EQ(fcloseid(5), 0);
    EXPECT_FALSE(isopenid(5));
    long id = open("again", "w");
    // The id counter keeps climbing: the last id given was MAXFILES - 1, so the reused slot gets
    // MAXFILES.
    EXPECT_EQ(id, MAXFILES);
    EXPECT_EQ(findid(id, -1) - filetable, slot5);
    // fileorder lists slots by opening order, so the reused slot moves to the end rather than
    // keeping its old place.
    EXPECT_EQ(fileorder[numopen - 1], slot5);   // newest last in the opening order
    // The retired id is not handed out again by openid ...
    ASSERT_EQ(fcloseid(id), 0);
    // Closing MAXFILES does not make it available again; the next open takes MAXFILES + 1.
    EXPECT_EQ(open("third", "w"), MAXFILES + 1);
    // ... but reopenid gives it back to a new file, leaving lastid alone.
    ASSERT_EQ(fcloseid(6), 0);
    // Closing 6 first frees a slot, since the table was full again; reopenid then binds the
    // retired id 5 to a new file without advancing lastid.
    EXPECT_EQ(reopenid(5, "w", (d / "five").c_str()), 5);
    EXPECT_EQ(lastid, MAXFILES + 1);
    EXPECT_STREQ(idname(5), (d / "five").c_str());
    // ids the table never gave out stay out of reach.
    EXPECT_EQ(reopenid(lastid + 1, "w", (d / "x").c_str()), -1);
    EXPECT_EQ(reopenid(-4, "w", (d / "x").c_str()), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(velktest::exists(d / "x"));

    ::testing::internal::CaptureStderr();
    // Reopening a live id keeps its slot, so it succeeds even though the table is full.
    EXPECT_EQ(reopenid(7, "w", (d / "over").c_str()), 7);   // an open id: in place
    errno = 0;
    // Id 6 is closed and every slot is taken, so there is no room: -1, EMFILE, a message on
    // stderr, and no file.
    EXPECT_EQ(reopenid(6, "w", (d / "over2").c_str()), -1);
    EXPECT_EQ(errno, EMFILE);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Too many open files\n");
    EXPECT_FALSE(velktest::exists(d / "over2"));
}

TEST_F(FileTable, ModesAndFlags) {
    const struct {
        const char *mode;
        int reading, writing, appending;
        const char *text;
    } cases[] = {
        {"r", 1, 0, 0, "r"},   {"r+", 1, 1, 0, "r+"}, {"rb", 1, 0, 0, "rb"}, {"r+b", 1, 1, 0, "rb+"},
        {"rb+", 1, 1, 0, "rb+"}, {"w", 0, 1, 0, "w"}, {"w+b", 1, 1, 0, "wb+"}, {"a", 0, 1, 1, "a"},
        {"ab+", 1, 1, 1, "ab+"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        long id = open("m", c.mode);
        FILEIO *f = findid(id, -1);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->reading, c.reading);
        EXPECT_EQ(f->writing, c.writing);
        EXPECT_EQ(f->appending, c.appending);
        // binary and action both start at 0 for every mode.
        EXPECT_EQ(f->binary, 0);
        EXPECT_EQ(f->action, 0);
        EXPECT_STREQ(f->mode, c.text);
        struct stat st;
        // stat on the path is the oracle for the device and inode, checked both in the record and
        // through getdevice and getinode.
        ASSERT_EQ(stat((d / "m").c_str(), &st), 0);
        EXPECT_EQ(f->dev, uint64_t(st.st_dev));
        EXPECT_EQ(f->inode, uint64_t(st.st_ino));
        ZV dev, ino;
        ASSERT_EQ(getdevice(id, &dev.z), 0);
        ASSERT_EQ(getinode(id, &ino.z), 0);
        EXPECT_EQ(uint64_t(dev.v()), uint64_t(st.st_dev));
        EXPECT_EQ(uint64_t(ino.v()), uint64_t(st.st_ino));
        // Closed each round, so the next mode opens the same name afresh; the write modes truncate
        // it.
        fcloseid(id);
    }
}

TEST_F(FileTable, OpenAlongAPath) {
    ASSERT_EQ(mkdir((d / "lib").c_str(), 0700), 0);
    write_file(d / "lib/data", "found");
    // A colon-separated list whose first entry does not exist, so the lookup has to go on to the
    // second directory.
    std::string path = "/nonexistent:" + (d / "lib");
    long id = openpathid("data", "r", path.c_str());
    ASSERT_GT(id, 2);
    // The stored name is the directory joined with the file name, not the bare name passed in.
    EXPECT_EQ(idname(id), d / "lib/data");   // the name is the path that opened
    // A name found in no directory gives -1.
    EXPECT_EQ(openpathid("nothing", "r", path.c_str()), -1);
}

// ---- reopening

TEST_F(FileTable, Reopen) {
    long id = open("a", "r", "first");
    write_file(d / "b", "second");
    // A new name and mode, same id.
    ASSERT_EQ(reopenid(id, "r+", (d / "b").c_str()), id);
    EXPECT_STREQ(idname(id), (d / "b").c_str());
    EXPECT_STREQ(findid(id, -1)->mode, "r+");
    // Reading 's' shows the id now refers to file b.
    EXPECT_EQ(fgetcid(id), 's');
    // Without a name: the record's own, in the new mode.
    ASSERT_EQ(reopenid(id, "a", nullptr), id);
    EXPECT_STREQ(idname(id), (d / "b").c_str());
    EXPECT_EQ(idfputc(id, '!'), 0);
    EXPECT_EQ(fflushid(id), 0);
    EXPECT_EQ(read_file(d / "b"), "second!");

    // "~" is expanded as when opening.
    const char *saved = home;
    std::string h = d.path();
    home = h.c_str();
    ASSERT_EQ(reopenid(id, "r", "~/a"), id);
    // The stored name keeps the "~" form; it is expanded only when opening.
    EXPECT_STREQ(idname(id), "~/a");
    EXPECT_EQ(fgetcid(id), 'f');
    // Reopening with no name expands the stored "~/a" again, so the read still sees 'f'.
    ASSERT_EQ(reopenid(id, "r", nullptr), id);   // its name is expanded again
    EXPECT_EQ(fgetcid(id), 'f');
    home = saved;

    // A failed reopen closes the file.
    long before = numopen;
    EXPECT_EQ(reopenid(id, "r", (d / "missing").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(isopenid(id));
    EXPECT_EQ(numopen, before - 1);

    // A closed id needs a name.
    ::testing::internal::CaptureStderr();
    // A closed id with no name prints "File not open, need file name"; with a name that does not
    // exist it prints "Cannot open file". Both return -1 and the id stays closed.
    EXPECT_EQ(reopenid(id, "r", nullptr), -1);
    EXPECT_EQ(reopenid(id, "r", (d / "missing").c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "File not open, need file name\nCannot open file\n");
    EXPECT_FALSE(isopenid(id));
}

// ---- reading

std::vector<std::string> readall(long id, int flags) {
    std::vector<std::string> v;
    for (;;) {
        // Seeded with a non-null marker so that the end-of-file case can prove readid stored
        // nothing.
        STRING *s = reinterpret_cast<STRING *>(0x1);
        int rc = readid(id, flags, &s);
        // -1 marks the end; "<eof>" is appended so every expected list ends with it.
        if (rc == -1) {
            EXPECT_EQ(s, reinterpret_cast<STRING *>(0x1));   // nothing stored
            v.push_back("<eof>");
            return v;
        }
        EXPECT_EQ(rc, 0);
        // Any other code stops the loop, so a wrong result cannot spin forever.
        if (rc != 0)
            return v;
        v.emplace_back(s->text, size_t(s->len));
        // Every returned string also carries a terminator past len.
        EXPECT_EQ(s->text[s->len], '\0');
        sfree(s);
    }
}

TEST_F(FileTable, ReadByFlagSet) {
    const std::string a1024(1024, 'a'), b1025(1025, 'b');
    // The 1024- and 1025-octet lines check that long lines come back whole.
    const std::string lines = "first\n\n" + a1024 + "\n" + b1025 + "\nlast";
    const std::string nuls("ab\0cd\0\0x", 8);
    const std::string fields = std::string("  \t one  two\nthree\0four\n  ", 26);
    using V = std::vector<std::string>;
    const struct {
        std::string content;
        int flags;
        V want;
    } cases[] = {
        {lines, 9, {"first", "", a1024, b1025, "last", "<eof>"}},
        {lines, 1, {"first\n", "\n", a1024 + "\n", b1025 + "\n", "last", "<eof>"}},
        {lines, 0, {lines, "<eof>"}},
        {nuls, 10, {"ab", "cd", "", "x", "<eof>"}},
        {nuls, 2, {std::string("ab\0", 3), std::string("cd\0", 3), std::string("\0", 1), "x", "<eof>"}},
        {nuls, 9, {nuls, "<eof>"}},
        {fields, 14, {"one", "two", "three", "four", "<eof>"}},
        {fields, 6, {"one ", "two\n", std::string("three\0", 6), "four\n", "<eof>"}},
        {fields, 4, {"one ", "two\n", std::string("three\0four\n", 11), "<eof>"}},
        {"", 0, {"<eof>"}},
        {"", 9, {"<eof>"}},
        {"", 14, {"<eof>"}},
        {"\n", 9, {"", "<eof>"}},
        {"  \n ", 14, {"<eof>"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " on " + std::to_string(c.content.size()) +
                     " octets");
        long id = open("t", "r", c.content);
        EXPECT_EQ(readall(id, c.flags), c.want);
        fcloseid(id);
    }
    // Line by line, then the rest.
    long id = open("t", "r", lines);
    EXPECT_EQ(readall(id, 9).size(), 6u);
    rewindid(id);
    STRING *s;
    ASSERT_EQ(readid(id, 9, &s), 0);
    sfree(s);
    ASSERT_EQ(readid(id, 0, &s), 0);
    EXPECT_EQ(std::string(s->text, size_t(s->len)), lines.substr(6));
    sfree(s);
}

TEST_F(FileTable, ReadAfterWriteAndBack) {
    long id = open("rw", "r+", "hello world");
    // Reading 'h' leaves the stream at 1.
    EXPECT_EQ(fgetcid(id), 'h');
    SV xy("XY");
    // Writing at 1 overwrites "el", giving "hXYlo world", and the record's action turns to 'w'.
    ASSERT_EQ(idfputs(id, xy.s), 0);   // at 1, where reading stopped
    EXPECT_EQ(findid(id, -1)->action, 'w');
    STRING *s;
    // A read straight after the write starts at 3, where writing stopped.
    ASSERT_EQ(readid(id, 0, &s), 0);   // the data where writing stopped
    EXPECT_EQ(std::string(s->text, size_t(s->len)), "lo world");
    sfree(s);
    // After reading to the end, the write lands at the end of the file.
    EXPECT_EQ(idfputc(id, '!'), 0);    // a write after reading to the end appends
    ASSERT_EQ(fflushid(id), 0);
    EXPECT_EQ(read_file(d / "rw"), "hXYlo world!");

    // ungetcid only after a read.
    rewindid(id);
    // Right after a rewind there is no read to undo, so ungetcid refuses with -2.
    EXPECT_EQ(ungetcid(id, 'q'), -2);
    EXPECT_EQ(fgetcid(id), 'h');
    // After a read, the pushed-back 'q' is returned next, and then the file continues with 'X' at
    // position 1.
    EXPECT_EQ(ungetcid(id, 'q'), 'q');
    EXPECT_EQ(fgetcid(id), 'q');
    EXPECT_EQ(fgetcid(id), 'X');
}

TEST_F(FileTable, WritesEveryOctet) {
    long id = open("w", "w");
    SV bin(std::string("a\0b\xff", 4));
    ASSERT_EQ(idfputs(id, bin.s), 0);
    ASSERT_EQ(idfputstr(id, "cd"), 0);
    ASSERT_EQ(idfputc(id, 0), 0);
    ASSERT_EQ(fflushid(id), 0);
    // The expected 8 octets show every octet of the STRING written, then "cd" followed by a NUL
    // from idfputstr, then one NUL from idfputc.
    EXPECT_EQ(read_file(d / "w"), std::string("a\0b\xff" "cd\0\0", 8));
}

// fputc(g, ...) from inside fprintf(f, ...) must hand the channel back to f.
TEST_F(FileTable, WritingThroughTheChannelRestoresIt) {
    long f = open("f", "w"), g = open("g", "w");
    // Output goes to f's stream; the writes to g in between must not leave it on g, so all three
    // pieces land in f.
    math_setoutfile(fp(f));
    math_str("one ");
    ASSERT_EQ(idfputc(g, 'x'), 0);
    math_str("two ");
    ASSERT_EQ(idfputstr(g, "y"), 0);
    math_str("three");
    // Set back to stdout before the flushes, leaving the channel as other tests expect.
    math_setoutfile(stdout);
    fflushid(f);
    fflushid(g);
    EXPECT_EQ(read_file(d / "f"), "one two three");
    // g gets 'x', then "y" with the NUL that idfputstr adds.
    EXPECT_EQ(read_file(d / "g"), std::string("xy\0", 3));

    // While output is diverted into a string it stays diverted.
    math_divert();
    math_str("<");
    ASSERT_EQ(idfputc(g, 'z'), 0);
    math_str(">");
    // The collected text is released with free, and undiverting puts outfile back to stdout.
    char *text = math_undivert();
    EXPECT_STREQ(text, "<>");
    free(text);
    EXPECT_EQ(outfile, stdout);
    EXPECT_EQ(outtostring, 0);
}

// ---- positions and sizes

TEST_F(FileTable, SizeAndEndSeeSizeUnflushedWrites) {
    long id = open("w+", "w+");
    SV hello("hello"), x("X");
    ASSERT_EQ(idfputs(id, hello.s), 0);
    ZV size;
    ASSERT_EQ(getsize(id, &size.z), 0);
    // getsize counts the five octets written but not yet flushed.
    EXPECT_EQ(size.v(), 5);
    ZV zero(0);
    ASSERT_EQ(fseekid(id, zero.z, 2), 0);
    ZV pos;
    ASSERT_EQ(ftellid(id, &pos.z), 0);
    EXPECT_EQ(pos.v(), 5);
    ASSERT_EQ(idfputs(id, x.s), 0);
    ZV z;
    // zfilesize also sees the unflushed "X", giving 6.
    z.z = zfilesize(id);
    EXPECT_EQ(z.v(), 6);
    EXPECT_EQ(read_file(d / "w+"), "helloX");
    ZV none;
    // An id never handed out gives -1.
    none.z = zfilesize(lastid + 1);
    EXPECT_EQ(none.v(), -1);
}

TEST_F(FileTable, SeekRange) {
    long id = open("s", "r+", "0123456789");
    const struct {
        const char *offset;
        int whence;
        int rc;
        int64_t pos;   // where the stream is afterwards
    } cases[] = {
        {"3", 0, 0, 3},
        {"-1", 0, -3, 3},
        {"2", 1, 0, 5},
        {"-6", 1, -3, 5},
        {"-5", 1, 0, 0},
        {"-1", 2, 0, 9},
        {"-11", 2, -3, 9},
        {"4", 2, 0, 14},
        {"9223372036854775808", 0, -3, 14},          // 2^63
        {"18446744073709551616", 0, -3, 14},         // 2^64: not 0
        {"18446744073709551621", 0, -3, 14},         // 2^64 + 5: not 5
        {"9223372036854775807", 1, -3, 14},          // past 2^63 - 1 from 14
        {"-18446744073709551616", 1, -3, 14},
        {"18446744073709551600", 2, -3, 14},
        {"-340282366920938463463374607431768211456", 2, -3, 14},   // -2^128
        {"1", 3, -5, 14},
        {"1", -1, -5, 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.offset) + " whence " + std::to_string(c.whence));
        ZV off(c.offset);
        EXPECT_EQ(fseekid(id, off.z, c.whence), c.rc);
        ZV pos;
        ASSERT_EQ(ftellid(id, &pos.z), 0);
        EXPECT_EQ(pos.v(), c.pos);
    }
    ZV big("18446744073709551616"), three(3);
    // setposid refuses 2^64 the same way, leaving the position alone.
    EXPECT_EQ(setposid(id, big.z), -3);
    EXPECT_EQ(setposid(id, three.z), 0);
    EXPECT_EQ(fgetcid(id), '3');
    // A read sets the action to 'r'; the next setposid clears it to 0.
    EXPECT_EQ(findid(id, -1)->action, 'r');
    ZV four(4);
    EXPECT_EQ(setposid(id, four.z), 0);
    EXPECT_EQ(findid(id, -1)->action, 0);
    EXPECT_EQ(fgetcid(id), '4');
}

TEST_F(FileTable, PositionsPast4GiB) {
    const std::string f = d / "sparse";
    int fd = ::open(f.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // big is 2^32 + 7, beyond any 32-bit offset, and the file is 5 GiB, which is 5368709120
    // octets.
    const int64_t big = (int64_t(1) << 32) + 7, size = int64_t(5) << 30;
    // The file is made sparse with ftruncate; the test is skipped where that cannot be done.
    if (ftruncate(fd, size) != 0) {
        close(fd);
        GTEST_SKIP() << "no room for a sparse 5 GiB file";
    }
    ASSERT_EQ(pwrite(fd, "needle", 6, big), 6);
    close(fd);
    long id = openid(f.c_str(), "r+");
    ASSERT_GT(id, 2);
    ZV at(big);
    // Positions past 32 bits go through fseekid, ftellid and getposid unchanged.
    ASSERT_EQ(fseekid(id, at.z, 0), 0);
    ZV pos, gpos, sz;
    ASSERT_EQ(ftellid(id, &pos.z), 0);
    EXPECT_EQ(pos.v(), big);
    ASSERT_EQ(getposid(id, &gpos.z), 0);
    EXPECT_EQ(gpos.v(), big);
    EXPECT_EQ(fgetcid(id), 'n');
    ASSERT_EQ(getsize(id, &sz.z), 0);
    EXPECT_EQ(sz.v(), size);
    ZV minus(-1), endpos;
    ASSERT_EQ(fseekid(id, minus.z, 2), 0);
    ASSERT_EQ(ftellid(id, &endpos.z), 0);
    EXPECT_EQ(endpos.v(), size - 1);

    SV needle("needle");
    ZV lo(int64_t(1) << 32), hi((int64_t(1) << 32) + 100), res, rres;
    // Searches the window [2^32, 2^32 + 100] forward and backward; both find "needle" at big.
    ASSERT_EQ(searchid(id, needle.s, lo.z, hi.z, &res.z), 0);
    EXPECT_EQ(res.v(), big);
    ASSERT_EQ(rsearchid(id, needle.s, hi.z, lo.z, &rres.z), 0);
    EXPECT_EQ(rres.v(), big);
    ZV after;
    ASSERT_EQ(ftellid(id, &after.z), 0);
    // After the backward search the stream sits on the last character of the match, at big + 5.
    EXPECT_EQ(after.v(), big + 5);
    // So the write replaces the final 'e' and the bytes become "needlE".
    ASSERT_EQ(idfputc(id, 'E'), 0);   // replaces the pushed-back last character
    ASSERT_EQ(fflushid(id), 0);
    fd = ::open(f.c_str(), O_RDONLY);
    char buf[6];
    ASSERT_EQ(pread(fd, buf, 6, big), 6);
    close(fd);
    EXPECT_EQ(std::string(buf, 6), "needlE");
}

// ---- searching

// The walk over the candidate positions one character at a time, on a stream
// of its own: code, position found, stream position and end-of-file indicator.
struct Walk {
    // Search code: 0 found, 1 not found, 2 empty text, -1 error or start past the end.
    int rc;
    int64_t found;
    int64_t pos;
    bool eof;
    // EOF when nothing follows.
    int next;   // the character read next
    bool operator==(const Walk &o) const {
        return rc == o.rc && found == o.found && pos == o.pos && eof == o.eof && next == o.next;
    }
};

std::ostream &operator<<(std::ostream &os, const Walk &w) {
    return os << "{rc " << w.rc << " found " << w.found << " pos " << w.pos << " eof " << w.eof
              << " next " << w.next << "}";
}

Walk finish(FILE *f, int rc, int64_t found) {
    // ftello and feof are taken before the getc that fills next, since that read can move the
    // position and set end-of-file.
    Walk w{rc, found, ftello(f), feof(f) != 0, 0};
    w.next = getc(f);
    return w;
}

// Reference forward search. A window with last below start gives 1 without seeking. An empty text
// gives 2 after seeking to start. Otherwise it tries last - start + 1 start positions, or fewer if
// the file ends first.
Walk walk_forward(FILE *f, const std::string &t, int64_t start, int64_t last) {
    if (last < start)
        return finish(f, 1, -1);
    fseeko(f, start, SEEK_SET);
    if (t.empty())
        return finish(f, 2, -1);
    clearerr(f);
    int64_t count = last - start + 1;
    for (;;) {
        int c = getc(f);
        if (c == EOF)
            break;
        if (c == (unsigned char)t[0]) {
            // Remembers the position just after the first character. A full match reports noted -
            // 1; a partial one seeks back to noted so overlapping matches are still tried.
            int64_t noted = ftello(f);
            size_t i = 1;
            while (i < t.size() && getc(f) == (unsigned char)t[i])
                i++;
            if (i == t.size())
                return finish(f, 0, noted - 1);
            fseeko(f, noted, SEEK_SET);
        }
        // Example: on "xxab" with "ab" from 0 to 1, two reads use up the count and leave the
        // stream at 2 with 'a' next, as in SearchExamples.
        if (--count == 0)
            break;
    }
    return finish(f, ferror(f) ? -1 : 1, -1);
}

// Reference backward search from start down to first. An empty text is found at start. A start
// past the end returns -1 at once because the first getc hits EOF.
Walk walk_backward(FILE *f, const std::string &t, int64_t start, int64_t first) {
    if (t.empty()) {
        fseeko(f, start, SEEK_SET);
        return finish(f, 0, start);
    }
    clearerr(f);
    for (int64_t p = start; p >= first; p--) {
        fseeko(f, p, SEEK_SET);
        int c = getc(f);
        if (c == EOF)
            return finish(f, -1, -1);
        size_t i = 0;
        while (c == (unsigned char)t[i]) {
            if (++i == t.size()) {
                // Pushing back the last matched character leaves the stream on the match's final
                // octet, at p + m - 1.
                ungetc(c, f);
                return finish(f, 0, p);
            }
            c = getc(f);
        }
    }
    // When nothing matches, or first is above start, the stream is left at first.
    fseeko(f, first, SEEK_SET);
    return finish(f, ferror(f) ? -1 : 1, -1);
}

Walk table_search(long id, bool back, const std::string &t, int64_t a, int64_t b) {
    SV text(t);
    ZV za(a), zb(b), res;
    // Runs the table's search and then describes the table's own stream through finish, so it
    // yields the same shape as the walks.
    int rc = back ? rsearchid(id, text.s, za.z, zb.z, &res.z) : searchid(id, text.s, za.z, zb.z, &res.z);
    FILE *f = findid(id, -1)->fp;
    return finish(f, rc, rc == 0 ? res.v() : -1);
}

TEST_F(FileTable, SearchExamples) {
    long id = open("x", "r", "xxab");
    EXPECT_EQ(table_search(id, false, "ab", 0, 2), (Walk{0, 2, 4, false, EOF}));
    EXPECT_EQ(table_search(id, false, "ab", 0, 1), (Walk{1, -1, 2, false, 'a'}));
    EXPECT_EQ(table_search(id, false, "ab", 0, 9), (Walk{0, 2, 4, false, EOF}));
    EXPECT_EQ(table_search(id, false, "b", 0, 9), (Walk{0, 3, 4, false, EOF}));
    EXPECT_EQ(table_search(id, false, "q", 1, 9), (Walk{1, -1, 4, true, EOF}));
    EXPECT_EQ(table_search(id, false, "q", 7, 9), (Walk{1, -1, 7, true, EOF}));
    EXPECT_EQ(table_search(id, false, "", 1, 9), (Walk{2, -1, 1, false, 'x'}));
    // Backward from 3 on "xxab": 'b' and 'a' fail, then position 1 gives "xa"; the stream stays on
    // the 'a' at 2.
    EXPECT_EQ(table_search(id, true, "xa", 3, 0), (Walk{0, 1, 2, false, 'a'}));
    EXPECT_EQ(table_search(id, true, "xa", 0, 0), (Walk{1, -1, 0, false, 'x'}));
    EXPECT_EQ(table_search(id, true, "xa", 0, 2), (Walk{1, -1, 2, false, 'a'}));
    // A backward start at 4 is past the end of the 4-octet file, so the search gives -1 with
    // end-of-file set.
    EXPECT_EQ(table_search(id, true, "b", 4, 0), (Walk{-1, -1, 4, true, EOF}));
    EXPECT_EQ(table_search(id, true, "", 3, 0), (Walk{0, 3, 3, false, 'b'}));
}

// A write after a search lands where the search left the stream, also on an
// update stream that was last written.
TEST_F(FileTable, WriteAfterSearch) {
    std::string content(10000, '.');
    content.replace(6000, 3, "key");
    long id = open("u", "r+", content);
    SV hd("HD"), key("key"), w("W");
    // Writing "HD" leaves the update stream in writing when the search starts.
    ASSERT_EQ(idfputs(id, hd.s), 0);
    ZV s(0), l(9000), res;
    // The match at 6000 leaves the stream just after "key", so the next "W" lands at 6003.
    ASSERT_EQ(searchid(id, key.s, s.z, l.z, &res.z), 0);
    EXPECT_EQ(res.v(), 6000);
    ASSERT_EQ(idfputs(id, w.s), 0);
    ZV s2(0), l2(100);
    // No match in positions 0 to 100; all 101 start positions are read, so the stream is left at
    // 101 and the second "W" goes there.
    ASSERT_EQ(searchid(id, key.s, s2.z, l2.z, &res.z), 1);
    ASSERT_EQ(idfputs(id, w.s), 0);
    ASSERT_EQ(fflushid(id), 0);
    content.replace(0, 2, "HD");
    content[6003] = 'W';
    content[101] = 'W';
    EXPECT_EQ(read_file(d / "u"), content);
}

// The walk's outcome worked out on the file's bytes in memory, for files too
// large to walk one seek per position; the text is not empty and the window is
// not reversed.
Walk model_forward(const std::string &c, const std::string &t, int64_t s, int64_t l) {
    int64_t n = int64_t(c.size()), m = int64_t(t.size());
    // The first start in [s, l] whose text fits in the file gives a match, with the stream just
    // after it.
    for (int64_t p = s; p <= l && p + m <= n; p++) {
        if (c.compare(size_t(p), size_t(m), t) == 0)
            return {0, p, p + m, false, p + m < n ? (unsigned char)c[size_t(p + m)] : EOF};
    }
    // When the window ends inside the file, every candidate was read and the stream is at l + 1.
    if (l < n)
        return {1, -1, l + 1, false, l + 1 < n ? (unsigned char)c[size_t(l + 1)] : EOF};
    // Otherwise the end of file was reached: the stream is at n, or at s if the seek went past n.
    return {1, -1, s > n ? s : n, true, EOF};
}

Walk model_backward(const std::string &c, const std::string &t, int64_t s, int64_t f) {
    int64_t n = int64_t(c.size()), m = int64_t(t.size());
    // A start at or beyond the end reads EOF right away, giving -1.
    if (s >= n)
        return {-1, -1, s, true, EOF};
    for (int64_t p = s; p >= f; p--) {
        if (p + m <= n && c.compare(size_t(p), size_t(m), t) == 0)
            return {0, p, p + m - 1, false, (unsigned char)t[size_t(m - 1)]};
    }
    return {1, -1, f, false, (unsigned char)c[size_t(f)]};
}

TEST_F(FileTable, SearchAgainstTheWalk) {
    // A fixed seed makes the random files, texts and windows repeat from run to run.
    srand(14);
    std::string f = d / "r";
    for (int n : {0, 1, 2, 7, 64, 700, 4100}) {
        std::string content;
        for (int i = 0; i < n; i++)
            content += "ab"[rand() % 2];
        write_file(f, content);
        long id = openid(f.c_str(), "r");
        FILE *walk = fopen(f.c_str(), "r");
        ASSERT_NE(walk, nullptr);
        for (int iter = 0; iter < 300; iter++) {
            std::string t;
            int tl = rand() % 6;
            // A third of the texts are cut from the file so that matches occur; the rest are
            // random and may be shorter near the end.
            if (n > 0 && rand() % 3 == 0) {   // a piece of the file itself
                t = content.substr(size_t(rand() % n), size_t(tl));
            } else {
                for (int i = 0; i < tl; i++)
                    t += "ab"[rand() % 2];
            }
            // Bounds go up to five past the end, so windows off the end and reversed windows are
            // covered too.
            int64_t a = rand() % (n + 6), b = rand() % (n + 6);
            for (bool back : {false, true}) {
                SCOPED_TRACE("size " + std::to_string(n) + " text \"" + t + "\" " + (back ? "back " : "") +
                             std::to_string(a) + ", " + std::to_string(b));
                // The backward run swaps the pair, so one draw checks both directions.
                int64_t from = back ? b : a, to = back ? a : b;
                // The walk uses its own FILE, so it never disturbs the position of the table's
                // stream.
                Walk want = back ? walk_backward(walk, t, from, to) : walk_forward(walk, t, from, to);
                EXPECT_EQ(table_search(id, back, t, from, to), want);
            }
        }
        fclose(walk);
        fcloseid(id);
    }
}

TEST_F(FileTable, SearchAcrossBlocks) {
    srand(41);
    // Placements straddle the 1 MiB edges: "abba" at block - 3 ends at block, and at 2 * block - 1
    // it crosses the second edge.
    const int64_t block = int64_t(1) << 20;
    std::string content(size_t(2 * block + 777), 'a');
    for (int64_t p : {block - 3, 2 * block - 1, 2 * block + 700, int64_t(5)})
        content.replace(size_t(p), 4, "abba");
    const int64_t n = int64_t(content.size());
    write_file(d / "big", content);
    long id = openid((d / "big").c_str(), "r");
    const std::string texts[] = {"abba", "a", "aab", "baa", std::string(1500, 'a') + "b",
                                 std::string("b").append(3000, 'a'), "q"};
    for (int iter = 0; iter < 40; iter++) {
        const std::string &t = texts[iter % 7];
        // Windows around the block edges, and the whole file.
        int64_t a = iter % 4 == 0 ? 0 : block - 4000 + rand() % 8000;
        int64_t b = iter % 4 == 1 ? n + 3 : a + rand() % (2 * block);
        SCOPED_TRACE("text of " + std::to_string(t.size()) + " window " + std::to_string(a) + ", " +
                     std::to_string(b));
        EXPECT_EQ(table_search(id, false, t, a, b), model_forward(content, t, a, b));
        // The backward start is kept inside the file, since model_backward answers -1 at once for
        // a start at or past the end.
        int64_t top = b < n ? b : n - 1;
        EXPECT_EQ(table_search(id, true, t, top, a), model_backward(content, t, top, a));
    }
    // Every occurrence in turn, each search starting past the last one found.
    std::vector<int64_t> found;
    // Restarting one past each match finds every placement in file order, with the one at 5 first.
    for (int64_t from = 0;;) {
        Walk w = table_search(id, false, "abba", from, n);
        if (w.rc != 0)
            break;
        found.push_back(w.found);
        from = w.found + 1;
    }
    EXPECT_EQ(found, (std::vector<int64_t>{5, block - 3, 2 * block - 1, 2 * block + 700}));
}

// ---- adoption of inherited descriptors

TEST(Adoption, DescriptorsThreeToNineteen) {
    TempDir d;
    velktest::ChildResult r = velktest::run_child([&] {
        velktest::InDir in(d.path());
        // The table as a process starts with it, whatever files earlier tests in
        // the parent opened.
        closeallfiles();
        lastid = 2;
        // Descriptors 3 to MAXFILES - 1 are closed so that only the three set up below can be
        // adopted.
        for (int fd = 3; fd < MAXFILES; fd++)
            close(fd);
        write_file("rw", "read-write");
        write_file("wo", "");
        write_file("ro", "read-only");
        struct {
            int fd;
            const char *name;
            int flags;
        } want[] = {{3, "rw", O_RDWR}, {5, "wo", O_WRONLY}, {7, "ro", O_RDONLY}};
        // The files go to descriptors 3, 5 and 7, leaving gaps at 4 and 6; a failure returns 90,
        // which shows up as a nonzero status.
        for (auto &w : want) {
            int fd = ::open(w.name, w.flags);
            if (fd < 0 || dup2(fd, w.fd) != w.fd)
                return 90;
            if (fd != w.fd)
                close(fd);
        }
        init_file();
        // The second call must not add records again, hence numopen 6 in the expected output.
        init_file();   // once per process
        printf("numopen %d lastid %ld\n", numopen, lastid);
        for (int i = 0; i < numopen; i++) {
            FILEIO *f = &filetable[fileorder[i]];
            struct stat st;
            fstat(fileno(f->fp), &st);
            // act114 and act119 in the expected output are 'r' and 'w' printed with %d.
            printf("%d id %ld %s %s r%d w%d a%d act%d dev/ino %s\n", fileorder[i], long(f->id), f->name,
                   f->mode, f->reading, f->writing, f->appending, f->action,
                   f->dev == uint64_t(st.st_dev) && f->inode == uint64_t(st.st_ino) ? "ok" : "wrong");
        }
        // Its name is no file name: reopening by it must not create one.
        errno = 0;
        // An adopted record's name is "descriptor[3]"; reopening without a name is refused and
        // creates no file by that name.
        long rc = reopenid(3, "w", nullptr);
        printf("reopen %ld errno %d\n", rc, errno);
        STRING *s = nullptr;
        // Id 3 reads "read-write" from the start of the adopted descriptor.
        printf("read %d ", readid(3, 0, &s));
        printf("%s\n", s ? s->text : "");
        SV lin("+more");
        // Id 4 is descriptor 5, the write-only "wo", which ends up holding "+more".
        int wrc = idfputs(4, lin.s);
        printf("write %d %d\n", wrc, fflushid(4));
        // Reopening id 5 by name works, and the second reopen then reuses the name "rw" now
        // stored.
        printf("reopen by name %ld\n", reopenid(5, "r", "rw"));
        printf("then by its own name %ld\n", reopenid(5, "r", nullptr));
        return 0;
    });
    ASSERT_EQ(r.status, 0) << r.err;
    // Ids 3, 4 and 5 go to descriptors 3, 5 and 7 in order, and the modes follow each descriptor's
    // access flags.
    EXPECT_EQ(r.out,
              "numopen 6 lastid 5\n"
              "0 id 0 (stdin) r r1 w0 a0 act114 dev/ino ok\n"
              "1 id 1 (stdout) w r0 w1 a0 act119 dev/ino ok\n"
              "2 id 2 (stderr) w r0 w1 a0 act119 dev/ino ok\n"
              "3 id 3 descriptor[3] r+ r1 w1 a0 act0 dev/ino ok\n"
              "4 id 4 descriptor[5] w r0 w1 a0 act0 dev/ino ok\n"
              "5 id 5 descriptor[7] r r1 w0 a0 act0 dev/ino ok\n"
              "reopen -1 errno 22\n"
              "read 0 read-write\n"
              "write 0 0\n"
              "reopen by name 5\n"
              "then by its own name 5\n");
    EXPECT_FALSE(velktest::exists(d / "descriptor[3]"));
    EXPECT_EQ(read_file(d / "wo"), "+more");
    EXPECT_EQ(read_file(d / "rw"), "read-write");
}

// ---- printing and listing

TEST_F(FileTable, PrintFileValues) {
    long id = open("p", "r", "abc");
    std::string name = d / "p";
    ::testing::internal::CaptureStdout();
    // Flag 0 prints the quoted name, and an unknown id prints "" and returns 1. Flag 2 prints a
    // FILE line with the mode, position, an eof mark and the fileno, or "closed".
    EXPECT_EQ(printfileid(id, 0), 0);
    EXPECT_EQ(printfileid(99, 0), 1);
    EXPECT_EQ(fgetcid(id), 'a');
    EXPECT_EQ(printfileid(id, 2), 0);
    // Reading until -1 sets end-of-file, so the second line shows pos 3 and eof.
    while (fgetcid(id) != -1) {
    }
    EXPECT_EQ(printfileid(id, 2), 0);
    EXPECT_EQ(printfileid(99, 2), 1);
    fflush(stdout);
    int fd = fileno(fp(id));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\"" + name + "\"\"\"FILE " + std::to_string(id) + " \"" + name + "\" (r, pos 1) fileno: " +
                  std::to_string(fd) + " FILE " + std::to_string(id) + " \"" + name +
                  "\" (r, pos 3, eof) fileno: " + std::to_string(fd) + " FILE 99 closed");
}

TEST_F(FileTable, ListingGroupsOneFileOpenedTwice) {
    long a = open("same", "r", "1234567");
    // The same file opened a second time; the listing groups it under the first record.
    long b = openid((d / "same").c_str(), "r+");
    long c = open("other", "r", "12");
    long e = open("gone", "r", "x");
    ::testing::internal::CaptureStdout();
    // With the descriptor closed behind the table, fstat fails first, so "Bad fstat" starts the
    // output and the position cannot be read either.
    close(fileno(fp(e)));   // its status can no longer be read
    showfiles();
    fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    auto fd = [&](long id) { return std::to_string(fileno(fp(id))); };
    auto file = [&](long id, const std::string &n, const char *mode) {
        return "FILE " + std::to_string(id) + " \"" + (d / n) + "\" (" + mode;
    };
    std::string want = "Bad fstat for file " + std::to_string(e) + "\n";
    EXPECT_EQ(out.substr(0, want.size()), want);
    // The second record of "same" is shown with "  = " and no size. The count 7 is the three
    // standard records plus the four opened here.
    std::string tail = std::string("\t").append(file(a, "same", "r")) + ", pos 0) fileno: " + fd(a) + "  size = 7\n" +
                       "\t  = " + file(b, "same", "r+") + ", pos 0) fileno: " + fd(b) + " \n" +
                       "\t" + file(c, "other", "r") + ", pos 0) fileno: " + fd(c) + "  size = 2\n" +
                       "\t" + file(e, "gone", "r") + "Error while determining file position!)\n" +
                       "\tNumber open = 7\n\tLastid = " + std::to_string(e) + "\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // The descriptor was already closed, and closing through the table is expected to report -1.
    EXPECT_EQ(fcloseid(e), -1);
}

} // namespace
