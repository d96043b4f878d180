// Each benchmark comes with its baseline in the same run; bench/run prints
// the ratios.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "str/routines.hpp"
#include "bench/bench_support.hpp"
#include "host/host.hpp"

namespace keel {
namespace {

using bench::bench_config;

struct Fixture {
    Machine m{bench_config()};
    Host host{m};
    IntegerRef high = host.data().new_integer(), low = host.data().new_integer();
};

// 64 KiB of random bytes in a segment of their own, and a string whose
// descriptor (at offset 0 of that segment) covers 65535 of them, the longest
// text there is. The routines are called directly with DS on that segment.
constexpr std::uint16_t kTextSegment = 0x5000;
constexpr std::uint32_t kTextLength = 0xFFFF;

std::vector<std::uint8_t> random_bytes() {
    std::vector<std::uint8_t> bytes(0x10000);
    std::mt19937 rng(42);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    bytes[0] = bytes[1] = 0xFF;  // length FFFFh
    bytes[2] = bytes[3] = 0;     // text at offset 0
    return bytes;
}

struct TextFixture {
    Machine m{bench_config()};
    StringRef text{0};
    IntegerRef high{4}, low{6};
    TextFixture() {
        std::vector<std::uint8_t> bytes = random_bytes();
        m.memory().write_block(kTextSegment, 0, bytes);
        m.cpu().ds = kTextSegment;
    }
};

std::uint16_t xmodem_table_entry(std::uint8_t i) {
    std::uint16_t r = static_cast<std::uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b) r = static_cast<std::uint16_t>((r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1);
    return r;
}

// Baseline: a classic table-driven CRC-16/XMODEM over the same bytes in host
// memory.
void BM_TableCrcBaseline(benchmark::State& state) {
    std::uint16_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = xmodem_table_entry(static_cast<std::uint8_t>(i));
    std::vector<std::uint8_t> data = random_bytes();
    data.resize(kTextLength);
    for (auto _ : state) {
        std::uint16_t r = 0;
        for (std::uint8_t b : data) r = static_cast<std::uint16_t>((r << 8) ^ table[(r >> 8) ^ b]);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTextLength);
}
BENCHMARK(BM_TableCrcBaseline);

void BM_Crc1(benchmark::State& state) {
    TextFixture f;
    for (auto _ : state) CRC1(f.m, f.text, f.high, f.low);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTextLength);
}
BENCHMARK(BM_Crc1);

void BM_Crc(benchmark::State& state) {
    TextFixture f;
    for (auto _ : state) CRC(f.m, f.text, f.high, f.low);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTextLength);
}
BENCHMARK(BM_Crc);

// A short call, so that the cost of the way in shows.
void BM_ChecksumDirect(benchmark::State& state) {
    Fixture f;
    StringRef s = f.host.data().new_string("ABCDEFGHIJKLMNOP");
    for (auto _ : state) {
        f.m.cpu().ds = f.host.data().segment();
        CHECKSUM(f.m, s, f.high);
    }
}
BENCHMARK(BM_ChecksumDirect);

void BM_ChecksumThroughRegistry(benchmark::State& state) {
    Fixture f;
    StringRef s = f.host.data().new_string("ABCDEFGHIJKLMNOP");
    const Argument args[] = {Argument::string(s), Argument::integer(f.high)};
    for (auto _ : state) f.host.call("CHECKSUM", args);
}
BENCHMARK(BM_ChecksumThroughRegistry);

void BM_MemcpyBaseline(benchmark::State& state) {
    std::vector<std::uint8_t> a(0x10000, 1), b(0x10000);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 0x10000);
}
BENCHMARK(BM_MemcpyBaseline);

void BM_EmulatedBlockCopy(benchmark::State& state) {
    Machine m(bench_config());
    for (auto _ : state) {
        m.memory().copy(0x5000, 0, 0x3000, 0, 0x10000);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 0x10000);
}
BENCHMARK(BM_EmulatedBlockCopy);

// Baseline for building a machine: allocating and clearing the same amount
// of memory.
void BM_ClearMebibyteBaseline(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::uint8_t> mem(0x100000);
        benchmark::DoNotOptimize(mem.data());
    }
}
BENCHMARK(BM_ClearMebibyteBaseline);

void BM_BuildDefaultMachine(benchmark::State& state) {
    MachineConfig c = bench_config();
    for (auto _ : state) {
        Machine m(c);
        benchmark::DoNotOptimize(&m);
    }
}
BENCHMARK(BM_BuildDefaultMachine);

}  // namespace
}  // namespace keel
