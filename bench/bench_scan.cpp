// Scanning long fields from a stream held in memory: scannumber on numerals of
// 10^3 to 10^6 digits against GMP's mpz_set_str and against the plain conversion
// that multiplies a digit array by 10 and adds each digit as it is read; scanchars
// on fields of 1 to 64 MiB against the same loop growing its text by 1024 octets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gmp.h>
#include <string>
#include <vector>

#include "host/files.h"
#include "values/value.h"

using namespace velk;

namespace {

std::string numeral(long digits) {
    std::string s(size_t(digits), '0');
    uint64_t x = 88172645463325252ull;
    for (char &c : s) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = char('0' + x % 10);
    }
    s[0] = '7';
    return s + " ";
}

struct Stream {
    std::string text;
    FILE *fp;
    explicit Stream(std::string t) : text(std::move(t)) {
        fp = fmemopen(text.data(), text.size(), "r");
    }
    ~Stream() { fclose(fp); }
};

void BM_ScanNumber(benchmark::State &state) {
    Stream s(numeral(state.range(0)));
    for (auto _ : state) {
        rewind(s.fp);
        VALUE v;
        scannumber(s.fp, &v);
        freevalue(&v);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanNumber)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

void BM_GmpSetStr(benchmark::State &state) {
    std::string text = numeral(state.range(0));
    text.pop_back();
    mpz_t z;
    mpz_init(z);
    for (auto _ : state)
        mpz_set_str(z, text.c_str(), 10);
    mpz_clear(z);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GmpSetStr)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

// One digit at a time into 32-bit words: m = m * 10 + d.
void BM_DigitByDigit(benchmark::State &state) {
    Stream s(numeral(state.range(0)));
    for (auto _ : state) {
        rewind(s.fp);
        std::vector<uint32_t> m(1, 0);
        for (int c = getc_unlocked(s.fp); c >= '0' && c <= '9'; c = getc_unlocked(s.fp)) {
            uint64_t carry = uint64_t(c - '0');
            for (uint32_t &w : m) {
                uint64_t t = uint64_t(w) * 10 + carry;
                w = uint32_t(t);
                carry = t >> 32;
            }
            if (carry)
                m.push_back(uint32_t(carry));
        }
        benchmark::DoNotOptimize(m.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DigitByDigit)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

void BM_ScanChars(benchmark::State &state) {
    Stream s(std::string(size_t(state.range(0)) << 20, 'q'));
    for (auto _ : state) {
        rewind(s.fp);
        char *text;
        scanchars(s.fp, 0, 0, 0, nullptr, &text);
        free(text);
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_ScanChars)->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMillisecond);

// The same field collected in 1024-octet chunks appended to a growing text.
void BM_ScanCharsChunked(benchmark::State &state) {
    Stream s(std::string(size_t(state.range(0)) << 20, 'q'));
    for (auto _ : state) {
        rewind(s.fp);
        char *text = nullptr;
        size_t len = 0;
        char chunk[1024];
        for (;;) {
            size_t n = 0;
            int c = 0;
            while (n < sizeof chunk && (c = getc_unlocked(s.fp)) != EOF && c != 0)
                chunk[n++] = char(c);
            text = static_cast<char *>(realloc(text, len + n + 1));
            memcpy(text + len, chunk, n);
            len += n;
            if (n < sizeof chunk)
                break;
        }
        text[len] = '\0';
        free(text);
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_ScanCharsChunked)->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMillisecond);

} // namespace
