// LPUT and LGET of 64 KiB against memcpy, BLOCKMOVE of 64 KiB in each
// direction against memmove, DRECINS into 1,000 records of 32 bytes against
// the memmove it comes to, and EMSPUT of 10,000 INTEGERs against the two
// manager calls per element it cannot do without.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_support.hpp"
#include "host/host.hpp"
#include "mem/routines.hpp"

namespace keel {
namespace {

using bench::bench_config;

constexpr std::uint32_t kBlockBytes = 0x10000;
constexpr std::uint16_t kBlockWords = 0x8000;
constexpr std::uint16_t kMoveBytes = 0xFFFE;  // 64 KiB in a 16-bit count, in words
constexpr std::uint16_t kRecords = 1000, kRecordBytes = 32;
constexpr std::uint16_t kElements = 10000;

std::vector<std::uint8_t> random_bytes(std::size_t n) {
    std::mt19937 rng(8);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// A machine with a host, two far segments of random bytes and the INTEGER
// arguments of the calls; DS is the host's for the direct calls.
struct MemFixture {
    Machine m{bench_config()};
    Host host{m};
    std::uint16_t from = host.data().new_far_block(kBlockBytes);
    std::uint16_t to = host.data().new_far_block(kBlockBytes);

    MemFixture() {
        m.memory().write_block(from, 0, random_bytes(kBlockBytes));
        m.cpu().ds = host.data().segment();
    }
    IntegerRef integer(std::int32_t v) { return host.data().new_integer(static_cast<std::int16_t>(v)); }
};

// The host's own copy of the same bytes between two buffers of its own.
template <class Copy>
void host_copy(benchmark::State& state, std::size_t bytes, std::size_t to, Copy copy) {
    std::vector<std::uint8_t> buffer = random_bytes(to + bytes);
    const std::vector<std::uint8_t> source = random_bytes(bytes);
    const std::uint8_t* from = to ? buffer.data() : source.data();
    for (auto _ : state) {
        copy(buffer.data() + to, from, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_MemcpyBaseline64K(benchmark::State& state) {
    host_copy(state, kBlockBytes, 0, [](void* d, const void* s, std::size_t n) { std::memcpy(d, s, n); });
}
BENCHMARK(BM_MemcpyBaseline64K);

// A block of 32768 words, filled from the first far segment once; each
// iteration copies it in (LPUT) or out to the second (LGET).
void word_block(benchmark::State& state, decltype(&LPUT) routine) {
    MemFixture f;
    IntegerRef handle = f.integer(0), status = f.integer(0);
    IntegerRef words = f.integer(kBlockWords), offset = f.integer(0);
    LOPEN(f.m, words, handle, status);
    LPUT(f.m, handle, f.integer(f.from), offset, words);
    IntegerRef segment = f.integer(routine == &LPUT ? f.from : f.to);
    for (auto _ : state) {
        routine(f.m, handle, segment, offset, words);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockBytes);
}
void BM_Lput64K(benchmark::State& state) {
    word_block(state, &LPUT);
}
void BM_Lget64K(benchmark::State& state) {
    word_block(state, &LGET);
}
BENCHMARK(BM_Lput64K);
BENCHMARK(BM_Lget64K);

void BM_MemmoveBaseline64K(benchmark::State& state) {
    host_copy(state, kMoveBytes, 0, [](void* d, const void* s, std::size_t n) { std::memmove(d, s, n); });
}
BENCHMARK(BM_MemmoveBaseline64K);

// From one far segment to the other; downward, the offsets name the byte
// below each block's last.
void blockmove(benchmark::State& state, std::int16_t direction) {
    MemFixture f;
    const std::uint16_t first = direction ? kMoveBytes - 2 : 0;
    IntegerRef from_segment = f.integer(f.from), to_segment = f.integer(f.to), offset = f.integer(first);
    IntegerRef bytes = f.integer(kMoveBytes), dir = f.integer(direction);
    for (auto _ : state) {
        BLOCKMOVE(f.m, from_segment, offset, to_segment, offset, bytes, dir);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMoveBytes);
}
void BM_BlockmoveUp64K(benchmark::State& state) {
    blockmove(state, 0);
}
void BM_BlockmoveDown64K(benchmark::State& state) {
    blockmove(state, 1);
}
BENCHMARK(BM_BlockmoveUp64K);
BENCHMARK(BM_BlockmoveDown64K);

// Inserting at record 1 moves records 1 to 999 up by one record.
constexpr std::uint32_t kInsertBytes = (kRecords - 1) * kRecordBytes;

void BM_MemmoveRecordsBaseline(benchmark::State& state) {
    host_copy(state, kInsertBytes, kRecordBytes,
              [](void* d, const void* s, std::size_t n) { std::memmove(d, s, n); });
}
BENCHMARK(BM_MemmoveRecordsBaseline);

void BM_Drecins(benchmark::State& state) {
    MemFixture f;
    IntegerRef segment = f.integer(f.from), offset = f.integer(0), record = f.integer(1);
    IntegerRef length = f.integer(kRecordBytes), count = f.integer(kRecords);
    for (auto _ : state) {
        DRECINS(f.m, segment, offset, record, length, count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kInsertBytes);
}
BENCHMARK(BM_Drecins);

// Every element maps its page and asks for the frame: the floor of an
// EMSPUT is those two int 67h calls and the store of its word.
void BM_EmsCallsBaseline(benchmark::State& state) {
    MemFixture f;
    IntegerRef handle = f.integer(0), status = f.integer(0);
    EMSOPEN(f.m, f.integer(kElements), f.integer(1), handle, status);
    for (auto _ : state) {
        for (std::uint16_t i = 0; i < kElements; ++i) {
            Registers map = f.m.cpu();
            map.ax = 0x4400;
            map.bx = static_cast<std::uint16_t>(i * 2u / 16384u);
            map.dx = handle.word(f.m);
            f.m.interrupt(0x67, map);
            Registers frame = f.m.cpu();
            frame.ax = 0x4100;
            f.m.interrupt(0x67, frame);
            f.m.memory().write16(frame.bx, static_cast<std::uint16_t>(i * 2u % 16384u), i);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kElements);
}
BENCHMARK(BM_EmsCallsBaseline);

void BM_Emsput10000(benchmark::State& state) {
    MemFixture f;
    IntegerRef handle = f.integer(0), status = f.integer(0), index = f.integer(0), value = f.integer(0);
    EMSOPEN(f.m, f.integer(kElements), f.integer(1), handle, status);
    for (auto _ : state) {
        for (std::uint16_t i = 0; i < kElements; ++i) {
            index.set_word(f.m, i);
            value.set_word(f.m, i);
            EMSPUT(f.m, handle, index, AnyRef{value.offset});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kElements);
}
BENCHMARK(BM_Emsput10000);

}  // namespace
}  // namespace keel
