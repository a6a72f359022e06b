// Reading the header lines of a script case; tests/scripts/README.md has the format.
#include "caseheaders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velktest {

namespace {

// Keys whose value is a number; args and mode are texts.
const char *const numerickeys[] = {"status", "perm", "allow_custom", "keepgoing",
                                   "stoponerror", "maxscan", "alarm"};

bool iskeyname(const std::string &k) {
    if (k.empty())
        return false;
    for (char c : k)
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}

bool isnumber(const std::string &v) {
    if (v.empty())
        return false;
    char *end = nullptr;
    strtol(v.c_str(), &end, 10);
    return *end == '\0';
}

} // namespace

long CaseHeaders::number(const char *key, long dflt) const {
    auto it = keys.find(key);
    return it == keys.end() ? dflt : strtol(it->second.c_str(), nullptr, 10);
}

std::string CaseHeaders::text(const char *key) const {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
}

bool readcaseheaders(const std::string &path, CaseHeaders *h, std::string *why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot read " + path;
        return false;
    }
    std::string line;
    // The header is the run of "## key: value" lines at the top; any other line,
    // a comment included, ends it.
    while (std::getline(in, line) && line.rfind("## ", 0) == 0) {
        size_t colon = line.find(": ");
        if (colon == std::string::npos || !iskeyname(line.substr(3, colon - 3)))
            break;
        std::string key = line.substr(3, colon - 3), value = line.substr(colon + 2);
        bool numeric = false, known = key == "args" || key == "mode";
        for (const char *k : numerickeys)
            if (key == k)
                numeric = known = true;
        if (!known) {
            *why = "unknown header key " + key;
            return false;
        }
        if ((numeric && !isnumber(value)) ||
            (key == "mode" && value != "file" && value != "stdin")) {
            *why = "bad value for " + key + ": " + value;
            return false;
        }
        h->keys[key] = value;
    }
    return true;
}

std::vector<std::string> splitwords(const std::string &text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace velktest
