// Helpers of the custom function tests.
#include "custtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "rational/qmath.h"
#include "support/zgmp.h"
#include "values/str.h"

using namespace velk;

namespace velktest {

VALUE vint(long n) {
    VALUE v{};
    v.type = V_RATIONAL;
    v.v_num = itoq(n);
    return v;
}

VALUE vstrn(const char *text, long len) {
    VALUE v{};
    v.type = V_STRING;
    v.v_str = stralloc();
    // len is taken as given: len octets are copied and one NUL is added after them, so NULs inside
    // survive and the text still ends in one.
    size_t n = size_t(len);
    char *copy = static_cast<char *>(malloc(n + 1));
    memcpy(copy, text, n);
    copy[n] = '\0';
    v.v_str->text = copy;
    v.v_str->len = long(n);
    return v;
}

// The pointer array is plain: a fatal error leaves this frame by longjmp.
VALUE custcall(const char *name, std::vector<VALUE> &args) {
    VALUE *ptrs[128];
    // Only the first 128 arguments fit the array, and n, the count handed to callcustom, never
    // exceeds them.
    size_t n = std::min(args.size(), sizeof(ptrs) / sizeof(ptrs[0]));
    for (size_t i = 0; i < n; i++)
        ptrs[i] = &args[i];
    return callcustom(name, int(n), ptrs);
}

std::string out_of(const std::function<void()> &fn) {
    // Flushing before the capture keeps output buffered earlier out of the result, and flushing
    // after sends fn's buffered output into it.
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    fn();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

std::string text(const VALUE &v) {
    std::string s;
    // Error values have negative types, so a type of -10121 gives "error 10121".
    if (v.type < 0) {
        s = "error ";
        s += std::to_string(-v.type);
        return s;
    }
    switch (v.type) {
    case V_NULL:
        s = "null";
        break;
    case V_RATIONAL:
        s = zstr(v.v_num->num);
        // An integral rational shows only its numerator, and any other shows "p/q", as in "-1/2".
        if (!qisint(v.v_num)) {
            s += '/';
            s += zstr(v.v_num->den);
        }
        break;
    case V_STRING:
        s = '"';
        // The explicit length keeps NULs inside the string.
        s.append(v.v_str->text, size_t(v.v_str->len));
        s += '"';
        break;
    default:
        s = "type ";
        s += std::to_string(v.type);
    }
    return s;
}

void freeall(std::vector<VALUE> &vals) {
    for (VALUE &v : vals)
        freevalue(&v);
}

std::string tempfile(const std::string &bytes) {
    // mkstemp creates the file and replaces the XXXXXX in name, so name holds the real path
    // afterwards.
    char name[] = "/tmp/velk-custom-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    // A failed create or a short write fails the test, but the name is still returned.
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    return name;
}

} // namespace velktest
