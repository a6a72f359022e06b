// The binding file: its grammar as the two key maps show it afterwards, the
// pool of bindings, the search along the path, and the edit function names.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sys/stat.h>
#include <string>

#include "host/host.h"
#include "hostfiles.h"

using namespace velk;
using velktest::ChildResult;
using velktest::TempDir;

namespace {

const char *const kNames[] = {
    "ignore-char", "flush-input", "start-of-line", "end-of-line", "forward-char",
    "backward-char", "forward-word", "backward-word", "delete-char", "forward-kill-char",
    "backward-kill-char", "forward-kill-word", "uppercase-word", "lowercase-word", "kill-line",
    "goto-line", "new-line", "save-line", "forward-history", "backward-history",
    "insert-char", "list-history", "refresh-line", "swap-chars", "set-mark",
    "yank", "save-region", "kill-region", "reverse-search", "quote-char",
    "arrow-key", "quit",
};

TEST(EditFunctions, LookupByName) {
    std::set<EDITFUNC> seen;
    for (const char *name : kNames) {
        EDITFUNC f = lookup_edit_func(name);
        EXPECT_NE(f, nullptr) << name;
        seen.insert(f);
    }
    EXPECT_EQ(seen.size(), 32u);
    EXPECT_EQ(lookup_edit_func("Insert-char"), nullptr);
    EXPECT_EQ(lookup_edit_func("insert"), nullptr);
    EXPECT_EQ(lookup_edit_func(""), nullptr);
    EXPECT_EQ(lookup_edit_func(nullptr), nullptr);
}

const char *funcname(EDITFUNC f) {
    for (const char *name : kNames) {
        if (lookup_edit_func(name) == f)
            return name;
    }
    return f ? "?" : "-";
}

const char *mapname(const KEYMAP *m) { return m ? m->name : "-"; }

// Each map's default and bound keys, one line each: map, key in hex or
// "default", function, next map.
void dump() {
    for (const KEYMAP *m : {&base_map, &esc_map}) {
        if (m->defaultfunc || m->defaultmap)
            printf("%s default %s %s\n", m->name, funcname(m->defaultfunc), mapname(m->defaultmap));
        for (int key = 0; key < 256; key++) {
            if (const KEYBIND *kb = m->map[key])
                printf("%s %02x %s %s\n", m->name, key, funcname(kb->func), mapname(kb->next));
        }
    }
}

// Reads files[0] as the binding file named "bindings" in the first directory of
// the path, with standard input no terminal; then, after hist_term, each later
// file in turn. The maps after the last one, and what went to standard error.
ChildResult load(const std::vector<std::string> &files) {
    TempDir d;
    return velktest::run_child([&] {
        velkpath = d.path().c_str();
        for (const std::string &f : files) {
            velktest::write_file(d / "bindings", f);
            int rc = hist_init("bindings");
            printf("init %d\n", rc);
            hist_term();
        }
        dump();
        return 0;
    });
}

TEST(BindingFile, Grammar) {
    const struct {
        const char *name;
        std::string file;
        std::string maps;
        std::string err;
    } cases[] = {
        {"control, quoted and plain keys",
         "^D delete-char\n\\^ insert-char\na new-line\n^? backward-kill-char\n^d forward-char\n",
         "base-map 04 forward-char base-map\nbase-map 5e insert-char base-map\n"
         "base-map 61 new-line base-map\nbase-map 7f backward-kill-char base-map\n",
         ""},
        {"a key alone unbinds it", "a new-line\nb yank\na\n", "base-map 62 yank base-map\n", ""},
        {"blanks, comments, no blank before the function",
         "  # comment\n\n\t^A\tstart-of-line  \nxdelete-char\n#b yank\n",
         "base-map 01 start-of-line base-map\nbase-map 78 delete-char base-map\n", ""},
        {"unknown function or map", "a nosuch\nb yank other-map\nc yank\n",
         "base-map 63 yank base-map\n", "Unknown function \"nosuch\"\n"},
        {"maps and next maps",
         "^[ ignore-char esc-map\nmap esc-map\nb backward-word\nc forward-word base-map\nd yank no-map\n",
         "base-map 1b ignore-char esc-map\nesc-map 62 backward-word base-map\n"
         "esc-map 63 forward-word base-map\n",
         ""},
        {"a default names the next map of later keys",
         "map esc-map\ndefault ignore-char base-map\nb backward-word\ndefault yank\nc forward-word\n",
         "esc-map default yank esc-map\nesc-map 62 backward-word base-map\n"
         "esc-map 63 forward-word esc-map\n",
         ""},
        {"bad defaults are ignored silently",
         "default nosuch\ndefault yank no-map\ndefault\ndefault new-line esc-map\n",
         "base-map default new-line esc-map\n", ""},
        {"an unknown map selects none until the next map line",
         "map other\na yank\ndefault yank\nmap\nb yank\nmap base-map\nc yank\n",
         "base-map 63 yank base-map\n", ""},
        {"a line ending at the escape or caret", "\\\n^\nq yank\n", "base-map 71 yank base-map\n", ""},
        {"a last line without newline, ending at the caret", "q yank\n^", "base-map 71 yank base-map\n", ""},
        {"only what starts a line is read",
         "#" + std::string(1022, 'x') + "y delete-char\n" + std::string(1023, ' ') + "z yank\nq yank\n",
         "base-map 71 yank base-map\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = load({c.file});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "init 3\n" + c.maps);
        EXPECT_EQ(r.err, c.err);
    }
}

std::string keylines(int from, int to, const char *func) {
    std::string s;
    char line[64];
    for (int key = from; key < to; key++) {
        snprintf(line, sizeof(line), "\\%c %s\n", key, func);
        s += line;
    }
    return s;
}

std::string bound(int from, int to, const char *func) {
    std::string s;
    char line[64];
    for (int key = from; key < to; key++) {
        snprintf(line, sizeof(line), "base-map %02x %s base-map\n", key, func);
        s += line;
    }
    return s;
}

// 60 bindings in all; past them new keys stay unbound, while bound keys, also
// ones unbound since, keep their own entries, so reading a file again uses none.
TEST(BindingFile, PoolOfSixty) {
    ChildResult r = load({keylines(0x30, 0x30 + 61, "yank")});
    EXPECT_EQ(r.out, "init 3\n" + bound(0x30, 0x30 + 60, "yank"));

    r = load({keylines(0x30, 0x30 + 60, "yank") + "\\0\n" + keylines(0x30, 0x31, "new-line")});
    EXPECT_EQ(r.out, "init 3\n" + bound(0x30, 0x31, "new-line") + bound(0x31, 0x30 + 60, "yank"));

    r = load({keylines(0x30, 0x30 + 60, "yank"), keylines(0x30, 0x30 + 60, "quit")});
    EXPECT_EQ(r.out, "init 3\ninit 3\n" + bound(0x30, 0x30 + 60, "quit"));
}

TEST(BindingFile, SearchAlongThePath) {
    TempDir a, b;
    velktest::write_file(b / "keys", "a yank\n");
    ChildResult r = velktest::run_child([&] {
        std::string path = a.path() + ":" + b.path();
        velkpath = path.c_str();
        printf("%d ", hist_init("nosuch"));
        printf("%d ", hist_init("keys"));
        hist_term();
        printf("%d ", hist_init("keys"));
        hist_term();
        printf("%d ", hist_init("keys.bind"));   // no extension is tried
        printf("%d\n", inputdepth());            // the file's level is gone
        return 0;
    });
    EXPECT_EQ(r.out, "2 1 3 2 -1\n");
}

// A binding file that cannot be read as one (a directory, an empty file, one
// whose lines bind nothing) counts as none, whatever the terminal.
TEST(BindingFile, UnreadableCountsAsNone) {
    const struct {
        const char *name;
        std::string file;
        std::string out;
    } cases[] = {
        {"empty", "", "init 2\n"},
        {"comments and blanks", "# keys\n\n   \n", "init 2\n"},
        {"keys unbound, functions and maps unknown", "a\nb nosuch\nmap other\nc yank\n",
         "init 2\n"},
        {"one default is a binding", "default yank\n", "init 3\nbase-map default yank base-map\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load({c.file}).out, c.out);
    }
    TempDir d;
    ChildResult r = velktest::run_child([&] {
        velkpath = d.path().c_str();
        mkdir((d / "bindings").c_str(), 0700);
        printf("%d %d\n", hist_init("bindings"), inputdepth());
        return 0;
    });
    EXPECT_EQ(r.out, "2 -1\n");
}

// Read-once is not asked for: the same file is read at each start.
TEST(BindingFile, ReadAtEachStart) {
    ChildResult r = load({"a yank\n", "a quit\n"});
    EXPECT_EQ(r.out, "init 3\ninit 3\nbase-map 61 quit base-map\n");
}

} // namespace
