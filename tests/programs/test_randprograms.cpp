// randstream and randonce run as child processes, against a model of the
// Blum-Blum-Shub stream in GMP that takes its two modulus sets from the
// published hexadecimal values: every line for many command lines, the known
// lines, every refused command line, and output that cannot be written.
#include <gtest/gtest.h>
#include <gmp.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/subprocess.h"
#include "support/zgmp.h"

using velktest::M;
using velktest::ProcResult;
using velktest::run_process;
using velktest::StdoutTo;

namespace {

const std::string randstream_path = VELK_RANDSTREAM_PATH;
const std::string randonce_path = VELK_RANDONCE_PATH;

struct BlumSet {
    const char *modulus;
    const char *residue;
    int k;   // bits per squaring, as the sets' table gives it
};
const BlumSet set1 = {"5049440736fe328caf0db722d83de9361", "b226980f11d952e74e5dbb01a4cc42ec", 7};
const BlumSet set10 = {
    "25f2435c9055666c23ef596882d7f98bd1448bf23b50e88250d3cc952c81b3ba524a02fd38582de7451"
    "1c4008d4957302abe36c6092ce222ef9c73cc3cdc363b7e64b89",
    "66bb7e47b20e0c18401468787e2b707ca81ec9250df8cfc24b5ffbaaf2cf3008ed8b408d075d56f62c6"
    "69fadc4f1751baf950d145f40ce23442aee594f5ad494cfc482",
    9};

std::string hex(mpz_srcptr z) {
    std::vector<char> buf(mpz_sizeinbase(z, 16) + 2);
    mpz_get_str(buf.data(), 16, z);
    return buf.data();
}

// The generator as a stream of bits: each squaring r = r^2 mod n gives the low k
// bits of the new r, most significant first; bits not handed out wait in buf.
struct Blum {
    M n, r;
    int k = 0;
    int nbits = 0;
    unsigned long buf = 0;

    // Installs a set with a seed: 0 keeps the set's residue, anything else is
    // squared until the sequence stops rising. False for the refused seeds.
    bool install(const BlumSet &set, mpz_srcptr seed) {
        mpz_set_str(n, set.modulus, 16);
        k = set.k;
        nbits = 0;
        buf = 0;
        if (mpz_sgn(seed) == 0) {
            mpz_set_str(r, set.residue, 16);
            return true;
        }
        if (mpz_sizeinbase(seed, 2) <= 32)
            return false;
        M x, y;
        mpz_set(x, seed);
        for (;;) {
            mpz_mul(y, x, x);
            mpz_mod(y, y, n);
            if (mpz_cmp(y, x) <= 0)
                break;
            mpz_set(x, y);
        }
        mpz_set(r, y);
        return true;
    }
    unsigned long step() {
        mpz_mul(r, r, r);
        mpz_mod(r, r, n);
        return mpz_getlimbn(r, 0) & ((1UL << k) - 1);
    }
    void draw(long count, mpz_ptr out) {
        if (nbits >= count) {
            nbits -= int(count);
            mpz_set_ui(out, buf >> nbits);
            buf &= (1UL << nbits) - 1;
            return;
        }
        mpz_set_ui(out, buf);
        count -= nbits;
        unsigned long v;
        for (;;) {
            v = step();
            if (count <= k)
                break;
            mpz_mul_2exp(out, out, k);
            mpz_add_ui(out, out, v);
            count -= k;
        }
        nbits = k - int(count);
        mpz_mul_2exp(out, out, count);
        mpz_add_ui(out, out, v >> nbits);
        buf = v & ((1UL << nbits) - 1);
    }
};

// The seed text's octets as a number, the first octet least significant.
M seedof(const std::string &text) {
    M s;
    mpz_import(s, text.size(), -1, 1, 0, 0, text.data());
    return s;
}

struct Expected {
    int status;
    std::string out, err;
};

// A command line as both programs read it: bits by strtol with base 0, then the seed.
struct Args {
    std::vector<std::string> argv;   // without the program name
    long bits() const { return argv.empty() ? 128 : strtol(argv[0].c_str(), nullptr, 0); }
    M seed() const { return argv.size() == 2 ? seedof(argv[1]) : M(); }
};

Expected model_randstream(const Args &a) {
    Expected e{0, "", ""};
    Blum b;
    M seed(a.seed()), z, t;
    e.out.reserve(size_t(a.bits() / 4 + 2) * 100000);
    for (int round = 0; round < 1000; round++) {
        if (!b.install(set1, seed))
            return {40, "", "srandom seed must be 0 or >= 2^32\n\n"};
        for (int i = 0; i < 100; i++) {
            b.draw(a.bits(), z);
            e.out += hex(z);
            e.out += '\n';
        }
        mpz_mul_2exp(t, z, 32);
        mpz_add(t, t, z);
        mpz_add(seed, seed, t);
    }
    return e;
}

Expected model_randonce(const Args &a) {
    Blum b;
    M seed(a.seed()), z;
    Expected e{0, "seed= 0x" + hex(seed) + "\n", ""};
    if (!b.install(set10, seed))
        return {40, e.out, "srandom seed must be 0 or >= 2^32\n\n"};
    b.draw(a.bits(), z);
    e.out += "random= 0x" + hex(z) + "\n";
    return e;
}

// Where two outputs first differ, by line, or "" when they are the same.
std::string difference(const std::string &got, const std::string &want) {
    if (got == want)
        return "";
    size_t at = 0, line = 1;
    while (at < got.size() && at < want.size() && got[at] == want[at]) {
        if (got[at] == '\n')
            line++;
        at++;
    }
    size_t from = got.rfind('\n', at == 0 ? 0 : at - 1);
    from = from == std::string::npos ? 0 : from + 1;
    return "line " + std::to_string(line) + ": got \"" + got.substr(from, 80) + "\", want \"" +
           want.substr(from, 80) + "\" (lengths " + std::to_string(got.size()) + ", " +
           std::to_string(want.size()) + ")";
}

ProcResult run(const std::string &path, const std::string &name, const Args &a,
               StdoutTo to = StdoutTo::Capture) {
    std::vector<std::string> argv{name};
    argv.insert(argv.end(), a.argv.begin(), a.argv.end());
    return run_process(path, argv, to);
}

const std::string high_octets = "\xc3\xa9\xff\x80\x90";

// Command lines both programs print for, the model deciding each line.
const std::vector<Args> printing = {
    {{}},           {{"128"}},        {{"0x10"}},          {{"1"}},
    {{"7"}},        {{"32"}},         {{"33"}},            {{"1000"}},
    {{"12abc"}},    {{"128", ""}},    {{"128", "abcde"}},  {{"33", high_octets}},
    {{"0x10", "abcde"}},
};

std::string shown(const Args &a) {
    std::string s;
    for (const std::string &x : a.argv)
        s += "[" + x + "]";
    return s.empty() ? "no arguments" : s;
}

// Each printing command line against the model: status, messages, every line.
void expect_model(const std::string &path, const char *name, Expected (*model)(const Args &)) {
    for (const Args &a : printing) {
        SCOPED_TRACE(shown(a));
        ProcResult r = run(path, name, a);
        Expected e = model(a);
        EXPECT_EQ(r.status, e.status);
        EXPECT_EQ(r.err, e.err);
        EXPECT_EQ(difference(r.out, e.out), "");
    }
}

TEST(Randstream, EveryLineAgainstTheModel) {
    expect_model(randstream_path, "randstream", model_randstream);
}

TEST(Randonce, BothLinesAgainstTheModel) {
    expect_model(randonce_path, "randonce", model_randonce);
}

// The published lines, which hold whatever the model says.
TEST(Randstream, KnownLines) {
    ProcResult none = run(randstream_path, "randstream", {{}});
    ASSERT_EQ(none.status, 0);
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = none.out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(none.out.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 100000u);
    EXPECT_EQ(lines[0], "99f1068733f1065ab83d86be4012be01");
    EXPECT_EQ(lines[99], "a7e1ac33bd4e4a5191b8632795568b8b");
    EXPECT_EQ(lines[100], "65aab318263dde283d10043d216584c4");
    for (const std::string &l : lines)
        ASSERT_TRUE(l.size() <= 32 && (l == "0" || l[0] != '0')) << l;
    EXPECT_EQ(run(randstream_path, "randstream", {{"128"}}).out, none.out);
    EXPECT_EQ(run(randstream_path, "randstream", {{"16"}}).out,
              run(randstream_path, "randstream", {{"0x10"}}).out);

    // One bit per line: zeros print as 0.
    std::string bits = run(randstream_path, "randstream", {{"1"}}).out;
    EXPECT_NE(bits.find("\n0\n"), std::string::npos);
    EXPECT_EQ(bits.find_first_not_of("01\n"), std::string::npos);
}

TEST(Randonce, KnownLines) {
    EXPECT_EQ(run(randonce_path, "randonce", {{}}).out,
              "seed= 0x0\nrandom= 0x938f59951e8c35a5dbe996eca3e31a63\n");
    ProcResult r = run(randonce_path, "randonce", {{"128", "ABCDE"}});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "seed= 0x4544434241");
    // Nine bits or fewer come from the set's residue squared once.
    M n, sq;
    mpz_set_str(n, set10.modulus, 16);
    mpz_set_str(sq, set10.residue, 16);
    mpz_powm_ui(sq, sq, 2, n);
    for (int bits : {1, 5, 9}) {
        unsigned long v = (mpz_getlimbn(sq, 0) & 511) >> (9 - bits);
        char want[64];
        snprintf(want, sizeof want, "seed= 0x0\nrandom= 0x%lx\n", v);
        EXPECT_EQ(run(randonce_path, "randonce", {{std::to_string(bits)}}).out, want);
    }
}

// Refused command lines: the message, the status, and what was printed first.
TEST(RandPrograms, RefusedCommandLines) {
    const struct {
        std::vector<std::string> argv;
        int status;
        std::string err;        // %s stands for the program name
        std::string onceout;    // randonce's standard output; randstream prints nothing
    } cases[] = {
        {{"1", "2", "3"}, 1, "usage: %s [[bits] seed_string]\n", ""},
        {{""}, 2, "%s: cnt:0 must be > 0\n", ""},
        {{"0x"}, 2, "%s: cnt:0 must be > 0\n", ""},
        {{"0"}, 2, "%s: cnt:0 must be > 0\n", ""},
        {{"bits"}, 2, "%s: cnt:0 must be > 0\n", ""},
        {{"-5", "abcde"}, 2, "%s: cnt:-5 must be > 0\n", ""},
        {{"-4294967296"}, 2, "%s: cnt:0 must be > 0\n", ""},
        {{"2147483649"}, 40, "huge random count in internal zrandom function\n\n", "seed= 0x0\n"},
        {{"9223372036854775808"}, 40, "huge random count in internal zrandom function\n\n",
         "seed= 0x0\n"},
        {{"128", "abcd"}, 40, "srandom seed must be 0 or >= 2^32\n\n", "seed= 0x64636261\n"},
        {{"128", "\xff"}, 40, "srandom seed must be 0 or >= 2^32\n\n", "seed= 0xff\n"},
    };
    for (const auto &c : cases) {
        for (const char *name : {"randstream", "randonce"}) {
            SCOPED_TRACE(std::string(name) + " " + shown({c.argv}));
            bool once = std::string(name) == "randonce";
            ProcResult r = run(once ? randonce_path : randstream_path, name, {c.argv});
            std::string err = c.err;
            if (size_t at = err.find("%s"); at != std::string::npos)
                err.replace(at, 2, name);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.err, err);
            EXPECT_EQ(r.out, once ? c.onceout : "");
        }
    }
}

// A full device or a reader that is gone ends the programs with status 3 at the
// first failed write, long before a stream of 100,000-bit numbers is done.
TEST(RandPrograms, UnwritableOutput) {
    const struct {
        StdoutTo to;
        int err;
    } sinks[] = {{StdoutTo::DevFull, ENOSPC}, {StdoutTo::ClosedPipe, EPIPE}};
    for (const auto &s : sinks) {
        for (const char *name : {"randstream", "randonce"}) {
            for (const Args &a : {Args{{}}, Args{{"100000"}}}) {
                SCOPED_TRACE(std::string(name) + " " + strerror(s.err) + " " + shown(a));
                bool once = std::string(name) == "randonce";
                auto t0 = std::chrono::steady_clock::now();
                ProcResult r = run(once ? randonce_path : randstream_path, name, a, s.to);
                double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
                                  .count();
                EXPECT_EQ(r.status, 3);
                EXPECT_EQ(r.err,
                          std::string(name) + ": cannot write standard output: " + strerror(s.err) +
                              "\n");
                EXPECT_LT(secs, 5.0);
            }
        }
    }
}

// The last piece of the stream goes out with the final flush, whose failure
// counts too: a file size limit one octet short of the whole output.
TEST(Randstream, FailedFinalFlush) {
    Args a{{"128"}};
    size_t total = model_randstream(a).out.size();
    ASSERT_NE(total % 4096, 0u);
    FILE *out = tmpfile();
    FILE *err = tmpfile();
    ASSERT_TRUE(out && err);
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit lim = {rlim_t(total - 1), rlim_t(total - 1)};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0 || dup2(fileno(out), 1) < 0 ||
            dup2(fileno(err), 2) < 0)
            _exit(127);
        execl(randstream_path.c_str(), "randstream", "128", (char *)nullptr);
        _exit(127);
    }
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 3);
    char buf[256] = "";
    rewind(err);
    size_t n = fread(buf, 1, sizeof(buf) - 1, err);
    EXPECT_EQ(std::string(buf, n),
              std::string("randstream: cannot write standard output: ") + strerror(EFBIG) + "\n");
    fseek(out, 0, SEEK_END);
    EXPECT_EQ(size_t(ftell(out)), total - 1);
    fclose(out);
    fclose(err);
}

} // namespace
