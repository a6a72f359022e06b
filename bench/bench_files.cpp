// The file table on a 64 MiB file of "a": searchid and rsearchid for a 1 KiB
// text "a...ab" that is nowhere in it (every window is examined), and readid of
// the whole file. bench/files_compare.py times the same with Python's find,
// rfind and read() and prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "host/files.h"
#include "values/str.h"

using namespace velk;

namespace {

constexpr int64_t FILESIZE = int64_t(64) << 20;
constexpr long NEEDLE = 1024;

// The file, made once per process and removed at exit.
struct BigFile {
    std::string path;
    long id = -1;
    BigFile() {
        const char *t = getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/velkbench.XXXXXX";
        int fd = mkstemp(tmpl.data());
        if (fd < 0)
            abort();
        path = tmpl;
        std::string block(1 << 20, 'a');
        for (int64_t done = 0; done < FILESIZE; done += int64_t(block.size())) {
            if (write(fd, block.data(), block.size()) != ssize_t(block.size()))
                abort();
        }
        close(fd);
        id = openid(path.c_str(), "r");
        if (id < 0)
            abort();
    }
    ~BigFile() {
        fcloseid(id);
        unlink(path.c_str());
    }
};

BigFile &bigfile() {
    static BigFile f;
    return f;
}

STRING *needle() {
    STRING *s = stralloc();
    s->text = static_cast<char *>(malloc(NEEDLE + 1));
    memset(s->text, 'a', NEEDLE - 1);
    s->text[NEEDLE - 1] = 'b';
    s->text[NEEDLE] = '\0';
    s->len = NEEDLE;
    return s;
}

void BM_FileSearch(benchmark::State &state) {
    BigFile &f = bigfile();
    STRING *s = needle();
    bool back = state.range(0) != 0;
    ZVALUE lo, hi, res;
    utoz(0, &lo);
    utoz(FULL(FILESIZE - NEEDLE), &hi);
    for (auto _ : state) {
        int rc = back ? rsearchid(f.id, s, hi, lo, &res) : searchid(f.id, s, lo, hi, &res);
        if (rc != 1)
            state.SkipWithError("the text was found");
    }
    zrelease(lo);
    zrelease(hi);
    sfree(s);
    state.SetLabel(back ? "rsearch" : "search");
    state.SetBytesProcessed(int64_t(state.iterations()) * FILESIZE);
}
BENCHMARK(BM_FileSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FileReadAll(benchmark::State &state) {
    BigFile &f = bigfile();
    for (auto _ : state) {
        rewindid(f.id);
        STRING *s = nullptr;
        if (readid(f.id, 0, &s) != 0 || s->len != FILESIZE)
            state.SkipWithError("short read");
        else
            sfree(s);
    }
    state.SetLabel("read");
    state.SetBytesProcessed(int64_t(state.iterations()) * FILESIZE);
}
BENCHMARK(BM_FileReadAll)->Unit(benchmark::kMillisecond);

} // namespace
