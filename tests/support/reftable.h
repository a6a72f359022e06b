// Reference tables of the tests: generated data files read at test time rather
// than compiled in, in one line-oriented text form written by reftable.py.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velktest {

// One record: its fields, unescaped, and where it stands, for messages.
struct RefRow {
    std::vector<std::string> f;
    std::string where;   // "file:line"

    const std::string &operator[](size_t i) const { return f[i]; }
    const char *c(size_t i) const { return f[i].c_str(); }
    size_t size() const { return f.size(); }
};

// The records of a table under the tests' source folder (name relative to it, as
// "builtins/data/binum_refs.txt", or an absolute path), each with from minfields to
// maxfields fields.
//
// The form: one record per line, each line ended by a newline; fields separated by
// one tab; in a field, "\\", "\t", "\n", "\r" and "\xHH" stand for a backslash, a
// tab, a newline, a carriage return and any byte. A line that begins with "#" is a
// comment; one comment "# records: N" declares how many records follow.
//
// A missing file, a missing or wrong count, a bad escape or a record with too few
// or too many fields is a failure of the current test, and gives no records, so
// a table never passes by being empty.
std::vector<RefRow> reftable(const std::string &name, size_t minfields, size_t maxfields);
inline std::vector<RefRow> reftable(const std::string &name, size_t fields) {
    return reftable(name, fields, fields);
}

} // namespace velktest
