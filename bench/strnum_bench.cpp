// SORTI, STRIPCHAR and BSQ on large inputs in emulated memory, each against
// the same work done natively on a host array. Every iteration restores its
// input first, in the subject and in the baseline alike.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "num/routines.hpp"
#include "str/routines.hpp"
#include "bench/bench_support.hpp"
#include "host/host.hpp"

namespace keel {
namespace {

using bench::bench_config;

constexpr std::size_t kSortCount = 32767;
constexpr std::size_t kTextSize = 32 * 1024;

std::vector<std::int16_t> random_integers() {
    std::vector<std::int16_t> v(kSortCount);
    std::mt19937 rng(42);
    for (auto& x : v) x = static_cast<std::int16_t>(rng());
    return v;
}

// Words of 1 to 8 letters with punctuation, separated by runs of 1 to 6
// spaces: text with something for both routines to remove and pack.
std::string random_text() {
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < kTextSize) {
        for (unsigned k = 1 + rng() % 8; k > 0; --k) s += static_cast<char>('a' + rng() % 26);
        if (rng() % 4 == 0) s += ".,;-"[rng() % 4];
        s.append(1 + rng() % 6, ' ');
    }
    s.resize(kTextSize);
    return s;
}

constexpr char kStripped[] = ".,;-";

void BM_StdSortBaseline(benchmark::State& state) {
    const std::vector<std::int16_t> source = random_integers();
    std::vector<std::int16_t> v(source.size());
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), v.begin());
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_StdSortBaseline);

void BM_Sorti(benchmark::State& state) {
    Machine m(bench_config());
    Host host(m);
    HostArray a = host.data().new_far_array(2, kSortCount);
    IntegerRef count = host.data().new_integer(static_cast<std::int16_t>(kSortCount));
    const std::vector<std::int16_t> source = random_integers();
    std::vector<std::uint8_t> bytes(source.size() * 2);
    for (std::size_t k = 0; k < source.size(); ++k) {
        bytes[2 * k] = static_cast<std::uint8_t>(source[k]);
        bytes[2 * k + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(source[k]) >> 8);
    }
    for (auto _ : state) {
        m.memory().write_block(a.data.segment, a.data.offset, bytes);
        m.cpu().ds = host.data().segment();
        SORTI(m, a.record, count);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Sorti);

void BM_RemoveIfBaseline(benchmark::State& state) {
    const std::string source = random_text();
    std::string s = source;
    std::array<bool, 256> strip{};
    for (const char* c = kStripped; *c; ++c) strip[static_cast<unsigned char>(*c)] = true;
    for (auto _ : state) {
        std::memcpy(s.data(), source.data(), source.size());
        auto end = std::remove_if(s.begin(), s.end(), [&](char c) { return strip[static_cast<unsigned char>(c)]; });
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTextSize);
}
BENCHMARK(BM_RemoveIfBaseline);

// 32 KiB is one byte more than the host gives a string, so the text and its
// descriptor are laid out by hand in a segment of their own, as in
// core_bench: the text's descriptor at offset 0, the characters' at 4, the
// length at 8; DS is that segment for the direct calls.
constexpr std::uint16_t kTextSegment = 0x5000;
constexpr std::uint16_t kTextOffset = 0x0010;
constexpr std::uint16_t kCharactersOffset = 0x9000;

struct TextFixture {
    Machine m{bench_config()};
    std::string source = random_text();
    StringRef text{0}, characters{4};
    IntegerRef length{8};
    TextFixture() {
        Memory& mem = m.memory();
        mem.write16(kTextSegment, 0, static_cast<std::uint16_t>(kTextSize));
        mem.write16(kTextSegment, 2, kTextOffset);
        mem.write16(kTextSegment, 4, sizeof kStripped - 1);
        mem.write16(kTextSegment, 6, kCharactersOffset);
        mem.write_block(kTextSegment, kCharactersOffset,
                        std::span(reinterpret_cast<const std::uint8_t*>(kStripped), sizeof kStripped - 1));
        m.cpu().ds = kTextSegment;
    }
    void restore() {
        m.memory().write_block(kTextSegment, kTextOffset,
                               std::span(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()));
    }
};

void BM_Stripchar(benchmark::State& state) {
    TextFixture f;
    for (auto _ : state) {
        f.restore();
        STRIPCHAR(f.m, f.text, f.characters, f.length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTextSize);
}
BENCHMARK(BM_Stripchar);

// Baseline for BSQ: one native pass over the same text that drops single
// spaces and writes one byte for each longer run.
void BM_SqueezeBaseline(benchmark::State& state) {
    const std::string source = random_text();
    std::string s = source;
    for (auto _ : state) {
        std::memcpy(s.data(), source.data(), source.size());
        std::size_t w = 0;
        for (std::size_t r = 0; r < s.size();) {
            if (s[r] != ' ') {
                s[w++] = s[r++];
                continue;
            }
            std::size_t k = 0;
            while (r < s.size() && s[r] == ' ') ++r, ++k;
            if (k > 1) s[w++] = static_cast<char>(0x80 | k);
        }
        benchmark::DoNotOptimize(w);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTextSize);
}
BENCHMARK(BM_SqueezeBaseline);

void BM_Bsq(benchmark::State& state) {
    TextFixture f;
    for (auto _ : state) {
        f.restore();
        BSQ(f.m, f.text, f.length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTextSize);
}
BENCHMARK(BM_Bsq);

}  // namespace
}  // namespace keel
