// The keyboard and mouse routines against the BIOS and driver calls they
// are made of: a key-or-click poll against one key-status interrupt, the
// enhanced-keyboard filter's cost on every int 16h call, and key stuffing
// with reading the keys back against storing them through int 16h.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.hpp"
#include "host/host.hpp"
#include "inout/routines.hpp"
#include "platform/machine.hpp"

namespace keel {
namespace {

constexpr int kKeys = 15;
constexpr std::uint16_t kTypedKeys[kKeys] = {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368,
                                             0x1769, 0x246A, 0x256B, 0x266C, 0x326D, 0x316E, 0x186F};

struct Keyboard {
    Machine m{bench::bench_config()};
    Host host{m};
    DataSegment& ds = host.data();
    IntegerRef on = ds.new_integer(1), ascii = ds.new_integer(), scan = ds.new_integer();
    IntegerRef left = ds.new_integer(), right = ds.new_integer();
    StringRef keys = ds.new_string("abcdefghijklmno");
    Keyboard() { m.cpu().ds = ds.segment(); }

    Registers key_status() {
        Registers r = m.cpu();
        r.ax = 0x0100;
        m.interrupt(0x16, r);
        return r;
    }
};

void BM_KeyStatusInterrupt(benchmark::State& state) {
    Keyboard k;
    for (auto _ : state) benchmark::DoNotOptimize(k.key_status());
}
BENCHMARK(BM_KeyStatusInterrupt);

void BM_CheckkeyWithTheMouse(benchmark::State& state) {
    Keyboard k;
    for (auto _ : state) CHECKKEY(k.m, k.on, k.ascii, k.scan, k.left, k.right);
}
BENCHMARK(BM_CheckkeyWithTheMouse);

void BM_KeyStatusThroughTheFilter(benchmark::State& state) {
    Keyboard k;
    ENHKBD(k.m, k.on);
    for (auto _ : state) benchmark::DoNotOptimize(k.key_status());
}
BENCHMARK(BM_KeyStatusThroughTheFilter);

void BM_StoreAndReadKeysThroughTheBios(benchmark::State& state) {
    Keyboard k;
    for (auto _ : state) {
        for (std::uint16_t key : kTypedKeys) {
            Registers r = k.m.cpu();
            r.ax = 0x0500;
            r.cx = key;
            k.m.interrupt(0x16, r);
        }
        for (int i = 0; i < kKeys; ++i) {
            k.key_status();
            Registers r = k.m.cpu();
            r.ax = 0x0000;
            k.m.interrupt(0x16, r);
            benchmark::DoNotOptimize(r.ax);
        }
    }
}
BENCHMARK(BM_StoreAndReadKeysThroughTheBios);

void BM_TypeinAndBiosinkey(benchmark::State& state) {
    Keyboard k;
    for (auto _ : state) {
        TYPEIN(k.m, k.keys);
        for (int i = 0; i < kKeys; ++i) BIOSINKEY(k.m, k.ascii, k.scan);
    }
}
BENCHMARK(BM_TypeinAndBiosinkey);

}  // namespace
}  // namespace keel
