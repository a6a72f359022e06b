// The header lines of a script case ("## key: value" at the top of NAME.vlk),
// read by the script host for its settings and by the driver for the status.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velktest {

struct CaseHeaders {
    std::map<std::string, std::string> keys;

    // The value of a numeric key, or dflt when the case does not set it.
    long number(const char *key, long dflt) const;
    std::string text(const char *key) const;
};

// Reads the headers of the case file at path. False, with the reason in *why, when
// the file cannot be read or a key or value is not one the format knows.
bool readcaseheaders(const std::string &path, CaseHeaders *h, std::string *why);

// The words of a text, split at spaces.
std::vector<std::string> splitwords(const std::string &text);

} // namespace velktest
