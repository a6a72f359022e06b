// The reader of the tests' reference tables: records, escapes and comments read
// back as written, and every fault of a file a failure of the test that reads it,
// with no records, so a broken table never passes by being empty.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostfiles.h"
#include "support/reftable.h"

using velktest::RefRow;
using velktest::reftable;

namespace {

using Fields = std::vector<std::string>;
using namespace std::string_literals;

TEST(RefTable, RecordsEscapesAndComments) {
    velktest::TempDir d;
    velktest::write_file(d / "t.txt", "# a comment\n"
                                      "# records: 5\n"
                                      "a\tb\tc\n"
                                      "#another comment\n"
                                      "\\\\\\t\\n\\r\t\\x00\\xff\\x7F\t\n"
                                      "\\x23 not a comment\n"
                                      "\n"
                                      "\t\n");
    std::vector<RefRow> rows = reftable(d / "t.txt", 1, 3);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].f, (Fields{"a", "b", "c"}));
    EXPECT_EQ(rows[1].f, (Fields{"\\\t\n\r", "\0\xff\x7f"s, ""}));
    EXPECT_EQ(rows[2].f, (Fields{"# not a comment"}));
    EXPECT_EQ(rows[3].f, (Fields{""}));   // a blank line is one empty field
    EXPECT_EQ(rows[4].f, (Fields{"", ""}));
    EXPECT_EQ(rows[1].where, d / "t.txt" + ":5");
    EXPECT_STREQ(rows[0].c(2), "c");
}

// Each file is faulty in one way; its reading fails the test and gives nothing.
TEST(RefTable, FaultsFailLoudly) {
    const struct {
        const char *why, *text, *message;
    } cases[] = {
        {"no count", "a\tb\n", "declares none"},
        {"fewer records than declared", "# records: 3\na\tb\nc\td\n", "2 records where the file declares 3"},
        {"more records than declared", "# records: 1\na\tb\nc\td\n", "2 records where the file declares 1"},
        {"a second count", "# records: 1\n# records: 1\na\tb\n", "a second record count"},
        {"a bad count", "# records: 1x\na\tb\n", "a bad record count"},
        {"an empty count", "# records: \na\tb\n", "a bad record count"},
        {"a cut last line", "# records: 1\na\tb", "cut short"},
        {"an empty file", "", "cut short"},
        {"too few fields", "# records: 1\na\n", "1 fields where 2 to 3 are due"},
        {"too many fields", "# records: 1\na\tb\tc\td\n", "4 fields where 2 to 3 are due"},
        {"an unknown escape", "# records: 1\na\\q\tb\n", "a bad escape"},
        {"a short hex escape", "# records: 1\na\tb\\x4\n", "a bad escape"},
        {"a bad hex digit", "# records: 1\na\\xg0\tb\n", "a bad escape"},
        {"a lone backslash", "# records: 1\na\tb\\\n", "a bad escape"},
    };
    velktest::TempDir d;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        velktest::write_file(d / "t.txt", c.text);
        std::vector<RefRow> rows;
        EXPECT_NONFATAL_FAILURE(rows = reftable(d / "t.txt", 2, 3), c.message);
        EXPECT_TRUE(rows.empty());
    }
    std::vector<RefRow> rows;
    EXPECT_NONFATAL_FAILURE(rows = reftable(d / "missing.txt", 1, 1), "cannot read the reference table");
    EXPECT_TRUE(rows.empty());
    // a name relative to the tests' folder, which holds no such table
    EXPECT_NONFATAL_FAILURE(rows = reftable("no/such/table.txt", 1), "cannot read");
}

} // namespace
