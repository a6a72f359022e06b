// The error count, its limit and the last error number, held for a scope: a test
// that sets them leaves them as it found them, for the tests after it.
#pragma once

#include "engine/engine.h"

namespace velktest {

struct ErrState {
    int32_t count = velk::errcount;
    int64_t max = velk::errmax;
    int no = velk::velk_errno;
    ErrState() = default;
    ErrState(const ErrState &) = delete;
    ErrState &operator=(const ErrState &) = delete;
    ~ErrState() {
        velk::errcount = count;
        velk::errmax = max;
        velk::velk_errno = no;
    }
};

} // namespace velktest
