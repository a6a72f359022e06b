// The fuzz targets' common setup and cleanup.
#include "fuzzsetup.h"

#include "engine/engine.h"
#include "host/host.h"
#include "values/config.h"

using namespace velk;

namespace fuzz {

static CONFIG config;

void setup(void) {
    config = newstd;
    config.resource_debug = 0;   // no definition reports
    config.maxscan = 0;          // every error recovers: a loop that never ends shows
    conf = &config;
    keepgoing_flag = 1;
    stoponerror = 0;
    printscanerrors = 0;
    printscanwarnings = 0;
    perm_exec = 0;
    perm_write = 0;
    maxliteraldigits = 2000;
}

int pushinput(const uint8_t *data, size_t size) {
    int depth = inputdepth();
    openinputstring((const char *)data, (long)size);
    return depth;
}

void cleanup(int depth, bool jumped) {
    while (inputdepth() > depth)
        closeinput();
    if (jumped) {
        resetscanner();
        nest_reset();
    }
    settokenmode(0);
}

} // namespace fuzz
