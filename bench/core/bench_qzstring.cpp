// Building a 1 MB text one character at a time: QZString against std::string, same run.
#include <benchmark/benchmark.h>

#include <string>

#include "core/QZString.h"

namespace {

// Times the growth of a text from empty to 1 MB in both string classes, with one-byte and with
// two-byte characters. Each iteration starts with a new string, so the reallocations on the way
// are part of the time, and the rates are given in bytes of text.
constexpr int kTextSize = 1 << 20;

void BM_QZStringAppendAscii(benchmark::State& state) {
    for (auto _ : state) {
        QZString s;
        for (int i = 0; i < kTextSize; ++i) {
            s += static_cast<char32_t>('a' + i % 26);
        }
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kTextSize);
}
BENCHMARK(BM_QZStringAppendAscii)->Unit(benchmark::kMillisecond);

void BM_StdStringAppendAscii(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kTextSize; ++i) {
            s += static_cast<char>('a' + i % 26);
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * kTextSize);
}
BENCHMARK(BM_StdStringAppendAscii)->Unit(benchmark::kMillisecond);

// Two-byte characters: 512 Ki of them make 1 MB.
void BM_QZStringAppendTwoByte(benchmark::State& state) {
    for (auto _ : state) {
        QZString s;
        for (int i = 0; i < kTextSize / 2; ++i) {
            // The code points run from U+00E0 to U+00F9, and each takes two bytes in UTF-8.
            s += static_cast<char32_t>(0xE0 + i % 26);
        }
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kTextSize);
}
BENCHMARK(BM_QZStringAppendTwoByte)->Unit(benchmark::kMillisecond);

void BM_StdStringAppendTwoByte(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kTextSize / 2; ++i) {
            // std::string gets the two UTF-8 bytes by hand: 0xE0 gives 0xC0 | 3 = 0xC3 and 0x80 |
            // 0x20 = 0xA0.
            const unsigned c = 0xE0 + i % 26;
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * kTextSize);
}
BENCHMARK(BM_StdStringAppendTwoByte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
