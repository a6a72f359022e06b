// Permissions on every entry point that opens a named file, "~" expansion, and
// opening along a search path.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include "host/files.h"
#include "host/host.h"
#include "hostfiles.h"
#include "support/catch.h"

using namespace velk;
using velktest::TempDir;

namespace {

// One permission setting for a case; read and write are copied into perm_read and perm_write and
// decide the expected outcome in allowed and refusal.
struct Perms {
    int read, write, exec;
};

class Permissions : public ::testing::Test {
protected:
    // Taken when the fixture is built, so TearDown can hand the id counter back to where this test
    // found it.
    long firstid = lastid;
    void TearDown() override {
        // Put every permission back to 1 and the run state back to RUN_ZERO, so a later test
        // starts from the defaults whatever case failed here.
        perm_read = perm_write = perm_exec = 1;
        run_state = RUN_ZERO;
        closeallinput();
        closeallfiles();
        // Reset only after every input level and file is closed, so the ids this test gave out are
        // free to be handed out again.
        lastid = firstid;   // the ids given out here are all closed again
    }
};

// Each way the language opens a named file, on an existing file f in mode; true
// when it opened. Whatever opened is closed again.
struct Entry {
    const char *name;
    // Returns true only when the open succeeded; each entry closes what it opened before
    // returning.
    bool (*open)(const std::string &f, const char *mode);
    bool readonly;   // reads scripts: mode "r" only
};

// A file to reopen, opened whatever the permissions.
long devnull() {
    // Both rights are forced on so the case's settings cannot refuse this open, then restored so
    // only the reopen that follows is checked against them.
    int saved_r = perm_read, saved_w = perm_write;
    perm_read = perm_write = 1;
    long id = openid("/dev/null", "r");
    perm_read = saved_r;
    perm_write = saved_w;
    return id;
}

const Entry entries[] = {
    {"f_permopen",
     [](const std::string &f, const char *mode) {
         FILE *fp = f_permopen(f.c_str(), mode);
         return fp != nullptr && fclose(fp) == 0;
     },
     false},
    {"openid",
     [](const std::string &f, const char *mode) {
         long id = openid(f.c_str(), mode);
         // Only an id above 2 counts as a file this call opened.
         return id > 2 && fcloseid(id) == 0;
     },
     false},
    {"openpathid",
     [](const std::string &f, const char *mode) {
         // Splits at the last slash and searches a path whose first element does not exist, so the
         // file is found by the second element: "/t/file" gives base "file" along
         // "/nonexistent:/t".
         size_t slash = f.rfind('/');
         std::string dir = f.substr(0, slash), base = f.substr(slash + 1);
         long id = openpathid(base.c_str(), mode, ("/nonexistent:" + dir).c_str());
         return id > 2 && fcloseid(id) == 0;
     },
     false},
    {"reopenid of an open id",
     [](const std::string &f, const char *mode) {
         long id = devnull();
         bool ok = reopenid(id, mode, f.c_str()) == id;
         // A refused reopen must leave the id as it was: still /dev/null in mode "r".
         if (!ok && isopenid(id)) {
             EXPECT_STREQ(idname(id), "/dev/null");   // refused: the file as it was
             EXPECT_STREQ(findid(id, -1)->mode, "r");
         }
         fcloseid(id);
         return ok;
     },
     false},
    {"reopenid of a closed id",
     [](const std::string &f, const char *mode) {
         // The id is closed first, so this entry reopens an id that names no open file.
         long id = devnull();
         fcloseid(id);
         bool ok = reopenid(id, mode, f.c_str()) == id;
         fcloseid(id);
         return ok;
     },
     false},
    {"openinputfile",
     [](const std::string &f, const char *) {
         // The mode is ignored; readonly entries are only ever run with "r".
         bool ok = openinputfile(f.c_str()) == 0;
         closeallinput();
         return ok;
     },
     true},
    {"opensearchfile",
     [](const std::string &f, const char *) {
         bool ok = opensearchfile(f.c_str(), nullptr, nullptr, 0) == 0;
         closeallinput();
         return ok;
     },
     true},
};

// "a+" reads the file's old contents, so it needs the right to read too.
bool reads(const char *mode) {
    // Any 'r' reads, and so does "a" with '+': "wb+" gives false, "a+" gives true.
    std::string m(mode);
    return m.find('r') != std::string::npos ||
           (m[0] == 'a' && m.find('+') != std::string::npos);
}

bool allowed(const char *mode, Perms p) {
    bool r = reads(mode);
    // Any of 'w', 'a' or '+' writes, so "r+" needs both rights.
    bool w = std::string(mode).find_first_of("wa+") != std::string::npos;
    // For "r+" with read 1 and write 0: r and w are both true, write is missing, so the open must
    // be refused.
    return (!r || p.read) && (!w || p.write) && (p.read || p.write);
}

// The combined text wins when both rights are off; otherwise a reading mode without read names
// read, and everything else names write. "a+" with read 0 and write 1 gives the read text.
const char *refusal(const char *mode, Perms p) {
    if (!p.read && !p.write)
        return "open for read or write disallowed by -m\n";
    if (reads(mode) && !p.read)
        return "open for read disallowed by -m\n";
    return "open for write disallowed by -m\n";
}

TEST_F(Permissions, EveryEntryPointChecksTheMode) {
    // A kept directory, because opensearchfile registers the file it opens.
    TempDir &d = velktest::keptdir();   // opensearchfile registers the file
    const std::string f = d / "file";
    const Perms perms[] = {{1, 1, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1}};
    const char *modes[] = {"r", "rb", "r+", "w", "wb+", "a", "a+"};
    for (const Entry &e : entries) {
        for (const Perms &p : perms) {
            for (const char *mode : modes) {
                // Script readers take only "r", so their other modes are skipped.
                if (e.readonly && std::string(mode) != "r")
                    continue;
                for (int state : {RUN_BEGIN, RUN_RCFILES, RUN_TOP_LEVEL}) {
                    SCOPED_TRACE(std::string(e.name) + " mode " + mode + " read " +
                                 std::to_string(p.read) + " write " + std::to_string(p.write) +
                                 " state " + runstate_text(state));
                    // Rewritten for every case, because an earlier allowed "w" truncates the file
                    // and the refused case compares against the full text.
                    velktest::write_file(f, "content");
                    perm_read = p.read;
                    perm_write = p.write;
                    run_state = state;
                    // Cleared so the EACCES checked below comes from this open alone.
                    errno = 0;
                    ::testing::internal::CaptureStderr();
                    bool opened = e.open(f, mode);
                    // Saved before reading the captured output, which may change errno.
                    int err = errno;
                    std::string line = ::testing::internal::GetCapturedStderr();
                    bool ok = allowed(mode, p);
                    EXPECT_EQ(opened, ok);
                    if (ok) {
                        EXPECT_EQ(line, "");
                        continue;
                    }
                    // The refused file is untouched: no truncation by "w".
                    EXPECT_EQ(velktest::read_file(f), "content");
                    EXPECT_EQ(err, EACCES);
                    // The refusal text ends in a newline: an empty line follows.
                    std::string want = std::string("open of ") + f + " mode " + mode + " - " +
                                       refusal(mode, p) + "\n";
                    // A reopen of a closed id also reports that the file could not be opened.
                    if (std::string(e.name) == "reopenid of a closed id")
                        want += "Cannot open file\n";
                    // Before RUN_RCFILES a refusal prints nothing, leaving only the closed-id
                    // reopen's own line.
                    if (state < RUN_RCFILES)
                        want = std::string(e.name) == "reopenid of a closed id" ? "Cannot open file\n" : "";
                    // openpathid first tries /nonexistent/file under the same mode and is refused
                    // there too, so that message comes before the one for the real file.
                    if (std::string(e.name) == "openpathid" && state >= RUN_RCFILES)
                        want = std::string("open of /nonexistent/file mode ") + mode + " - " +
                               refusal(mode, p) + "\n" + want;
                    EXPECT_EQ(line, want);
                }
            }
        }
    }
}

TEST_F(Permissions, ExecutionIsNotAnOpenPermission) {
    TempDir d;
    const std::string f = d / "file";
    velktest::write_file(f, "x");
    // With execution off, a read-write open still succeeds.
    perm_exec = 0;
    FILE *fp = f_permopen(f.c_str(), "r+");
    ASSERT_NE(fp, nullptr);
    fclose(fp);
}

// ---- home expansion

std::string userdb_home(const char *user) {
    // An empty string when the user database has no entry for the name or the entry has no home.
    const struct passwd *pw = getpwnam(user);
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

TEST(ExpandHome, Table) {
    const char *saved = home;
    // A fixed home, so every expected expansion is known text.
    home = "/h/me";
    std::string root = userdb_home("root");
    ASSERT_FALSE(root.empty());
    const struct {
        const char *name;
        const char *want;   // null: no expansion
    } cases[] = {
        {"~", "/h/me"},
        {"~/", "/h/me/"},
        {"~/a/b", "/h/me/a/b"},
        {"x~", nullptr},
        {"/abs", nullptr},
        {"", nullptr},
        {"~no-such-user-velk", nullptr},
        {"~no-such-user-velk/x", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char *got = expandhome(c.name);
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.want);
        }
        free(got);
    }
    for (const std::string &n : {std::string("~root"), std::string("~root/x/y")}) {
        char *got = expandhome(n.c_str());
        ASSERT_NE(got, nullptr);
        // substr(5) drops "~root": "~root/x/y" must give the root home followed by "/x/y".
        EXPECT_EQ(got, root + n.substr(5));
        free(got);
    }
    // Before start-up has read the environment there is no home to expand.
    home = nullptr;
    EXPECT_EQ(expandhome("~/x"), nullptr);
    errno = 0;
    // With no home the open fails as a missing file, with ENOENT.
    EXPECT_EQ(f_permopen("~/x", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    home = saved;
}

TEST(ExpandHome, OpensUnderHome) {
    TempDir d;
    velktest::write_file(d / "x", "home file");
    const char *saved = home;
    std::string h = d.path();
    // home points into h, which lives until home is restored below.
    home = h.c_str();
    FILE *fp = f_permopen("~/x", "r");
    ASSERT_NE(fp, nullptr);
    char buf[16] = {};
    // "home file" is 9 bytes; the buffer holds up to 15.
    EXPECT_EQ(fread(buf, 1, sizeof(buf) - 1, fp), 9u);
    fclose(fp);
    EXPECT_STREQ(buf, "home file");
    home = saved;
}

// ---- path search

TEST(PathOpen, NamesThatIgnoreThePath) {
    const struct {
        const char *name;
        int ignored;
    } cases[] = {
        {"/abs", 1}, {"~", 1}, {"~/x", 1}, {"~u/x", 1}, {".", 1}, {"..", 1}, {"./x", 1}, {"../x", 1},
        {".x", 0}, {"..x", 0}, {"...", 0}, {"x", 0}, {"x/./y", 0}, {"", 0},
    };
    // Absolute names, names that start with "~", and names that are "." or ".." or begin with "./"
    // or "../" skip the path; ".x", "..x" and "..." do not.
    for (const auto &c : cases)
        EXPECT_EQ(pathignored(c.name), c.ignored) << c.name;
}

TEST(PathOpen, CandidatesInOrder) {
    TempDir d;
    velktest::InDir in(d.path());
    ASSERT_EQ(mkdir("a", 0700), 0);
    ASSERT_EQ(mkdir("b", 0700), 0);
    // Only b/f and f exist, so any case that finds a name under a must fall through to the next
    // element.
    velktest::write_file("b/f", "b");
    velktest::write_file("f", "plain");
    const struct {
        const char *name;
        const char *path;
        const char *want;   // the path that opened, null: none
    } cases[] = {
        {"f", "a:b", "b/f"},
        {"f", "a::b", "f"},          // an empty element is the name as given
        {"f", "a:b:", "b/f"},
        {"f", "a:", "f"},
        {"f", "", "f"},
        {"f", nullptr, "f"},
        {"./f", "a:b", "./f"},      // never "/" + name
        {"g", "a:b:", nullptr},
        {"f", "/nonexistent", nullptr},
    };
    // For "a:b" a/f is missing and b/f opens; in "a::b" the empty element tries "f" as given
    // before reaching b.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " along " + (c.path ? c.path : "(null)"));
        char *opened = nullptr;
        FILE *fp = f_pathopen(c.name, "r", c.path, &opened);
        if (c.want == nullptr) {
            EXPECT_EQ(fp, nullptr);
            EXPECT_EQ(opened, nullptr);
            continue;
        }
        ASSERT_NE(fp, nullptr);
        ASSERT_NE(opened, nullptr);
        EXPECT_STREQ(opened, c.want);
        fclose(fp);
        free(opened);
    }
    // A null out-pointer is accepted when the caller does not want the opened path.
    FILE *fp = f_pathopen("f", "r", "a:b", nullptr);   // no path asked for
    ASSERT_NE(fp, nullptr);
    fclose(fp);
}

TEST(PathOpen, ReturnedPathIsExpanded) {
    TempDir d;
    velktest::write_file(d / "f", "x");
    const char *saved = home;
    std::string h = d.path();
    home = h.c_str();
    char *opened = nullptr;
    // The "~" element is expanded, and the path handed back holds the expanded home, not "~".
    FILE *fp = f_pathopen("f", "r", "/nonexistent:~", &opened);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(std::string(opened), h + "/f");
    fclose(fp);
    free(opened);
    home = saved;
}

TEST(PathOpen, NullArgumentsAreFatal) {
    std::string msg;
    auto noname = [] { f_pathopen(nullptr, "r", "", nullptr); };
    // catching returns false when the call stops with a fatal error and puts its message in msg.
    EXPECT_FALSE(velktest::catching(noname, &msg));
    EXPECT_EQ(msg, "NULL name given to f_pathopen");
    auto nomode = [] { f_pathopen("x", nullptr, "", nullptr); };
    EXPECT_FALSE(velktest::catching(nomode, &msg));
    EXPECT_EQ(msg, "NULL mode given to f_pathopen");
    auto nosearch = [] { opensearchfile(nullptr, "", nullptr, 0); };
    EXPECT_FALSE(velktest::catching(nosearch, &msg));
    EXPECT_EQ(msg, "NULL name given to opensearchfile");
}

} // namespace
