// sysinfo: every row by name, the three listings against the rows and the
// descriptions the functions' own documentation gives, and its refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "custtest.h"
#include "support/confcopy.h"

using namespace velk;
using namespace velktest;

namespace {

// The rows in order with their values, as documented.
const char *const kRows =
    "S100 100; BASE 4294967296; BASE1 4294967296; BASEB 32; BASEDIG 10; BIG_ENDIAN 4321; "
    "BLK_CHUNKSIZE 256; BLK_DEF_MAXPRINT 256; BLUM_PREGEN 20; VELKEXT \".vlk\"; VELK_BYTE_ORDER 1234; "
    "CUSTOMHELPDIR \"/usr/share/velk/custhelp\"; DEFAULTVELKBINDINGS \"bindings\"; DEFAULTVELKHELP \"help\"; "
    "DEFAULTVELKPAGER \"less\"; DEFAULTVELKPATH \".:./vlk:~/.vlk:/usr/share/velk:/usr/share/velk/custom\"; "
    "DEFAULTVELKRC \"./.velkinit:~/.velkrc:/usr/share/velk/startup\"; DEFAULTSHELL \"sh\"; DEV_BITS 64; "
    "DISPLAY_DEFAULT 20; EPSILONPREC_DEFAULT 67; EPSILON_DEFAULT \"1e-20\"; ERRMAX 20; E_USERDEF 20000; "
    "E__BASE 10000; E__COUNT 458; E__HIGHEST 10458; FALSE 0; FILEPOS_BITS 64; FULL_BITS 64; "
    "HELPDIR \"/usr/share/velk/help\"; HIST_BINDING_FILE \"/usr/lib/hist.bind\"; HIST_SIZE 32768; INIT_J 36; "
    "INIT_K 99; INODE_BITS 64; LITTLE_ENDIAN 1234; LONG_BITS 64; MAP_POPCNT 6541; MAX_VELKRC 1024; "
    "MAXCMD 16384; MAXDIM 4; MAXERROR 512; MAXFILES 20; MAXFULL 9223372036854775807; MAXHALF 2147483647; "
    "MAXLABELS 100; MAXLEN 268435455; MAXLONG 9223372036854775807; MAXPRINT_DEFAULT 16; MAXREDC 256; "
    "MAXSCANCOUNT 20; MAXSTACK 2048; MAXUFULL 18446744073709551615; MAXULONG 18446744073709551615; "
    "MAX_MAP_PRIME 65521; MAX_MAP_VAL 65535; MAX_PFACT_VAL 52; MAX_SM_PRIME 4294967291; "
    "MAX_SM_VAL 4294967295; MUL_ALG2 28; NXT_MAP_PRIME 65537; NXT_PFACT_VAL 14; OFF_T_BITS 64; "
    "PIX_32B 203280221; POW_ALG2 20; REDC_ALG2 25; SBITS 64; SBYTES 8; SCNT 100; SEEDXORBITS 64; "
    "SHALFS 2; SHUFCNT 256; SHUFLEN 256; SHUFMASK 255; SHUFPOW 8; SLEN 1; SQ_ALG2 28; SYMBOLSIZE 256; "
    "TEN_MAX 31; TOPFULL 9223372036854775808; TOPHALF 2147483648; TOPLONG 9223372036854775808; TRUE 1; "
    "USUAL_ELEMENTS 4; REGNUM_MAX 31";

// Exact descriptions for some rows; every other row is only required to have a non-empty
// description.
const std::map<std::string, std::string> kMeanings = {
    {"S100", "slots in an subtractive 100 table"},
    {"BASE1", "one less than base"},
    {"VELKEXT", "extension for files read in"},
    {"CUSTOMHELPDIR", "location of the custom help directory"},
    {"DEFAULTVELKPATH", "default :-separated search path"},
    {"DEFAULTVELKRC", "default :-separated startup file list"},
    {"EPSILONPREC_DEFAULT", "2^-EPSILON_DEFAULT <= EPSILON_DEFAULT"},
    {"E_USERDEF", "base of user defined errors"},
    {"E__BASE", "velk errors start above here"},
    {"E__COUNT", "number of velk errors"},
    {"E__HIGHEST", "highest velk error"},
    {"MAX_VELKRC", "maximum allowed length of $VELKRC"},
    {"INIT_J", "initial 1st walking a55 table index"},
    {"SCNT", "length of additive 55 table in FULLs"},
    {"REGNUM_MAX", "highest custom register number"},
};

struct Row {
    std::string name;
    std::string value;   // the number in decimal, or the text in quotes
};

// Splits kRows at each "; " and each item at its first space, so "S100 100" becomes name S100 and
// value 100; the last item has no trailing separator and runs to the end.
std::vector<Row> rows() {
    std::vector<Row> v;
    std::string all = kRows;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find("; ", at);
        std::string item = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t sp = item.find(' ');
        v.push_back({item.substr(0, sp), item.substr(sp + 1)});
        at = end == std::string::npos ? all.size() : end + 2;
    }
    return v;
}

// Text values are written with their quotes; numeric values never start with one.
bool quoted(const std::string &s) { return s.size() >= 2 && s[0] == '"'; }

// stoull covers the largest row, MAXUFULL 18446744073709551615, which becomes ffffffffffffffff.
std::string hex(const std::string &dec) {
    std::ostringstream o;
    o << std::hex << std::stoull(dec);
    return o.str();
}

// A negative how calls sysinfo with no argument. Listings print to stdout and return null.
std::string listing(int how) {
    std::vector<VALUE> args;
    if (how >= 0)
        args.push_back(vint(how));
    VALUE r{};
    std::string out = out_of([&] { r = custcall("sysinfo", args); });
    EXPECT_EQ(r.type, V_NULL);
    freeall(args);
    return out;
}

// getline drops the final newline, so the result has one entry per printed line.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// sys_info ends at the first entry with a null name and must hold the 86 rows in the same order as
// kRows.
TEST(Sysinfo, TheRows) {
    std::vector<Row> want = rows();
    ASSERT_EQ(want.size(), 86u);
    size_t i = 0;
    for (const SYSINFOENTRY *p = sys_info; p->name != nullptr; p++, i++) {
        ASSERT_LT(i, want.size());
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(p->name, want[i].name);
        EXPECT_NE(std::string(p->meaning), "");
        if (kMeanings.count(p->name)) {
            EXPECT_EQ(p->meaning, kMeanings.at(p->name));
        }
    }
    EXPECT_EQ(i, want.size());
}

// Lookup ignores case: each name is tried as written and in lower case, and the result's text
// matches the row's value, quotes included.
TEST(Sysinfo, ByName) {
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        std::string lower;
        for (char c : row.name)
            lower += char(tolower(c));
        for (const std::string &name : {row.name, lower}) {
            std::vector<VALUE> args = {vstr(name.c_str())};
            VALUE r = custcall("sysinfo", args);
            EXPECT_EQ(text(r), row.value);
            freevalue(&r);
            freeall(args);
        }
    }
    // A length of -1 means the length is taken with strlen. "MAXFILES\0" is passed with length 9,
    // so the trailing NUL is part of the name and it must not match MAXFILES; a prefix, an
    // over-long name and a trailing byte above ASCII must not match either.
    const struct {
        const char *name;
        long len;
    } absent[] = {{"nosuch", -1}, {"", -1}, {"MAXFILES\0", 9}, {"MAXFILE", -1},
                  {"maxfiles_and_some_more_text_past_any_row", -1}, {"maxfiles\xe9", -1}};
    for (const auto &a : absent) {
        std::vector<VALUE> args = {vstrn(a.name, a.len < 0 ? long(strlen(a.name)) : a.len)};
        VALUE r = custcall("sysinfo", args);
        EXPECT_EQ(r.type, V_NULL) << a.name;
        freeall(args);
    }
}

// The name is upper-cased in a copy: the caller's string, which may be a
// literal shared by every pass of a loop, stays as it was.
TEST(Sysinfo, TheArgumentIsLeftAlone) {
    // Three passes with the same mixed-case string: each finds the row, and the string reads the
    // same after every call.
    std::vector<VALUE> args = {vstr("maxFiles")};
    for (int pass = 0; pass < 3; pass++) {
        VALUE r = custcall("sysinfo", args);
        EXPECT_EQ(text(r), "20");
        freevalue(&r);
        EXPECT_EQ(text(args[0]), "\"maxFiles\"");
    }
    freeall(args);
}

// Listing 1 is name, padded to 23, then a tab and either the quoted text or the number padded to 8
// followed by its hex in parentheses; MAXFILES gives "MAXFILES" padded, "20" padded, "(0x14)".
TEST(Sysinfo, Listings) {
    std::vector<Row> want = rows();
    for (int tab : {1, 0}) {
        ConfCopy cc;
        cc.c.tab = tab;
        std::string t = tab ? "\t" : "";
        char buf[256];

        std::string names;
        for (const Row &row : want) {
            if (quoted(row.value))
                snprintf(buf, sizeof(buf), "%s%-23s\t%s\n", t.c_str(), row.name.c_str(), row.value.c_str());
            else
                snprintf(buf, sizeof(buf), "%s%-23s\t%-8s\t(0x%s)\n", t.c_str(), row.name.c_str(),
                         row.value.c_str(), hex(row.value).c_str());
            names += buf;
        }
        EXPECT_EQ(listing(1), names);

        // Listing 0 is name then description; calling with no argument gives the same output as 0.
        std::vector<std::string> plain = lines(listing(0)), meant = lines(listing(2));
        EXPECT_EQ(listing(-1), listing(0));
        ASSERT_EQ(plain.size(), want.size());
        ASSERT_EQ(meant.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            const Row &row = want[i];
            SCOPED_TRACE(row.name);
            snprintf(buf, sizeof(buf), "%s%-23s\t", t.c_str(), row.name.c_str());
            ASSERT_EQ(plain[i].substr(0, strlen(buf)), buf);
            // The description is read back from listing 0, so listing 2 is checked against it: the
            // description padded and cut to 36 characters, then the value as in listing 1.
            std::string meaning = plain[i].substr(strlen(buf));
            if (kMeanings.count(row.name)) {
                EXPECT_EQ(meaning, kMeanings.at(row.name));
            }
            if (quoted(row.value))
                snprintf(buf, sizeof(buf), "%s%-36.36s\t%s", t.c_str(), meaning.c_str(), row.value.c_str());
            else
                snprintf(buf, sizeof(buf), "%s%-36.36s\t%-8s\t(0x%s)", t.c_str(), meaning.c_str(),
                         row.value.c_str(), hex(row.value).c_str());
            EXPECT_EQ(meant[i], buf);
        }
    }
}

// Only 0, 1 and 2 select a listing. 0x100000000 and -0x100000002 are refused even though the low
// 32 bits of their magnitude are 0 and 2. A null argument is refused with the same message.
TEST(Sysinfo, Refusals) {
    for (const char *bad : {"3", "-1", "1/2", "0x100000000", "-0x100000002"}) {
        std::vector<VALUE> args = {vnum(bad)};
        EXPECT_EQ(fatalof([&] { custcall("sysinfo", args); }), "sysinfo: arg must be string, 0, 1 or 2") << bad;
        freeall(args);
    }
    std::vector<VALUE> args = {vnull()};
    EXPECT_EQ(fatalof([&] { custcall("sysinfo", args); }), "sysinfo: arg must be string, 0, 1 or 2");
}

} // namespace
