// Reading the reference tables' text form; every fault of a file fails the test
// that reads it.
#include "support/reftable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef VELK_TESTDATA_DIR
#error "VELK_TESTDATA_DIR names the tests' source folder"
#endif

namespace velktest {

namespace {

// The value of one hexadecimal digit, or -1 for any other character, which the \x escape treats as
// a bad escape.
int hexdigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The fields of one record line; false on a bad escape.
bool split(const std::string &line, std::vector<std::string> *fields) {
    // Starts with one empty field, so an empty line gives one empty field and each tab opens
    // another: "a\tb\t" yields three fields, the last empty.
    fields->assign(1, std::string());
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c == '\t') {
            fields->emplace_back();
            continue;
        }
        if (c != '\\') {
            fields->back() += c;
            continue;
        }
        // A backslash as the line's last character has nothing to escape.
        if (++i == line.size())
            return false;
        switch (line[i]) {
        case '\\':
            c = '\\';
            break;
        case 't':
            c = '\t';
            break;
        case 'n':
            c = '\n';
            break;
        case 'r':
            c = '\r';
            break;
        // Exactly two hex digits must follow: "\x4" or "\xg1" fails, "\x41" gives hi=4, lo=1 and
        // the byte 65; i moves past both digits.
        case 'x': {
            int hi = i + 1 < line.size() ? hexdigit(line[i + 1]) : -1;
            int lo = i + 2 < line.size() ? hexdigit(line[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return false;
            c = (char)(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return false;
        }
        fields->back() += c;
    }
    return true;
}

} // namespace

std::vector<RefRow> reftable(const std::string &name, size_t minfields, size_t maxfields) {
    // An absolute name is used as it is; any other is taken under the tests' source folder.
    const std::string path = name[0] == '/' ? name : std::string(VELK_TESTDATA_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE_AT(path.c_str(), 0) << "cannot read the reference table " << path;
        return {};
    }
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();
    // Requiring a final newline means every line, the last included, is ended, so the find below
    // never returns npos.
    if (text.empty() || text.back() != '\n') {
        ADD_FAILURE_AT(path.c_str(), 0) << "empty, or its last line is cut short";
        return {};
    }
    std::vector<RefRow> rows;
    long declared = -1;
    int lineno = 0;
    const std::string mark = "# records: ";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        lineno++;
        // Each fault reports the current 1-based line, comments counted, and gives no records at
        // all.
        auto fail = [&](const std::string &why) {
            ADD_FAILURE_AT(path.c_str(), lineno) << why;
            return std::vector<RefRow>();
        };
        // On an empty line line[0] is the string's terminating null, so it is not a comment and
        // becomes a record of one empty field.
        if (line[0] == '#') {
            // Only comments that begin exactly with the mark declare a count; others are skipped.
            if (line.compare(0, mark.size(), mark) == 0) {
                if (declared >= 0)
                    return fail("a second record count");
                char *stop;
                declared = strtol(line.c_str() + mark.size(), &stop, 10);
                // Rejects trailing text after the number, a count with no digits, and a negative
                // count.
                if (*stop || stop == line.c_str() + mark.size() || declared < 0)
                    return fail("a bad record count: " + line);
            }
            continue;
        }
        RefRow row;
        if (!split(line, &row.f))
            return fail("a bad escape");
        if (row.f.size() < minfields || row.f.size() > maxfields)
            return fail(std::to_string(row.f.size()) + " fields where " + std::to_string(minfields) +
                        (maxfields != minfields ? " to " + std::to_string(maxfields) : "") +
                        " are due");
        // The name as given, not the resolved path, so messages stay short.
        row.where = name + ":" + std::to_string(lineno);
        rows.push_back(std::move(row));
    }
    if (declared < 0 || (size_t)declared != rows.size()) {
        ADD_FAILURE_AT(path.c_str(), lineno)
            << rows.size() << " records where the file declares "
            << (declared < 0 ? std::string("none (no \"# records: N\" line)") : std::to_string(declared));
        return {};
    }
    return rows;
}

} // namespace velktest
