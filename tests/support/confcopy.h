// A copy of the default configuration installed as conf for a test's scope and
// replaced by the previous conf when the scope ends; tests set fields of c.
#pragma once

#include "values/config.h"

namespace velktest {

struct ConfCopy {
    velk::CONFIG c;
    velk::CONFIG *saved;
    ConfCopy() : c(velk::newstd), saved(velk::conf) { velk::conf = &c; }
    ConfCopy(const ConfCopy &) = delete;
    ConfCopy &operator=(const ConfCopy &) = delete;
    ~ConfCopy() { velk::conf = saved; }
};

} // namespace velktest
