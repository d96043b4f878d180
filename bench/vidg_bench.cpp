// The graphics screens' saves and restores, each against a plain memcpy of
// the same number of bytes in host memory, and the four-colour printer.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_support.hpp"
#include "host/host.hpp"
#include "platform/layout.hpp"
#include "vidg/routines.hpp"

namespace keel {
namespace {

// Paragraph 5000h is linear 50000h. A whole picture of 64000 bytes (FA00h) fits in this one
// segment from offset 0 and ends below video memory at A0000h.
constexpr std::uint16_t kBufferSegment = 0x5000;

// A VGA machine in a BIOS mode with a random picture on it, and the
// routines' arguments among the host's variables.
struct Graphics {
    // Members initialise in declaration order, and each needs the one before: the host its
    // machine, ds the host, the references ds.
    Machine m{bench::bench_config()};
    Host host{m};
    DataSegment& ds = host.data();
    IntegerRef segment = ds.new_integer(static_cast<std::int16_t>(kBufferSegment)),
               offset = ds.new_integer(0);
    IntegerRef one = ds.new_integer(1), colour = ds.new_integer(3), unused = ds.new_integer(0);
    // Exactly 80 characters.
    StringRef text =
        ds.new_string("The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!!");

    explicit Graphics(std::uint8_t mode) {
        Registers r = m.cpu();
        // Assigning all of AX leaves AH 0, which is int 10h's set-mode function.
        r.ax = mode;
        m.interrupt(0x10, r);
        // The benchmarks call the routines directly, so DS has to be pointed at the host's data
        // here.
        m.cpu().ds = ds.segment();
        // The fixed seed gives the same picture in every run, so timings stay comparable.
        std::mt19937 rng(1);
        std::vector<std::uint8_t> picture(64000);
        for (auto& b : picture) b = static_cast<std::uint8_t>(rng());
        if (mode == 0x13) {
            m.memory().write_block(layout::kGraphicsSegment, 0, picture);
        } else {
            for (int p = 0; p < 4; ++p) {
                // Index 2 of the sequencer is the map mask: the low byte selects it, the high byte
                // enables plane p alone. Plane 2 gives 0402h.
                m.out16(0x3C4, static_cast<std::uint16_t>(0x02 | (1 << p) << 8));
                m.memory().write_block(layout::kGraphicsSegment, 0, std::span(picture).first(16000));
            }
            // Enables all four planes again, so that later writes are not confined to plane 3.
            m.out16(0x3C4, 0x0F02);
        }
    }
};

// Serves modes 13h and 0Eh alike: 320 x 200 bytes and four planes of 16000 are both 64000.
void BM_Graphics64000MemcpyBaseline(benchmark::State& state) {
    std::vector<std::uint8_t> a(64000, 7), b(64000);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Graphics64000MemcpyBaseline);

void BM_Vgasave13(benchmark::State& state) {
    Graphics g(0x13);
    for (auto _ : state) VGASAVE13(g.m, g.segment, g.offset);
}
BENCHMARK(BM_Vgasave13);

void BM_Vgarest13(benchmark::State& state) {
    Graphics g(0x13);
    // Fills the buffer before the timed loop, so that the restore writes back a real picture.
    VGASAVE13(g.m, g.segment, g.offset);
    for (auto _ : state) VGAREST13(g.m, g.segment, g.offset);
}
BENCHMARK(BM_Vgarest13);

void BM_Egasave8(benchmark::State& state) {
    Graphics g(0x0E);
    for (auto _ : state) EGASAVE8(g.m, g.segment, g.offset);
}
BENCHMARK(BM_Egasave8);

void BM_Egarest8(benchmark::State& state) {
    Graphics g(0x0E);
    EGASAVE8(g.m, g.segment, g.offset);
    for (auto _ : state) EGAREST8(g.m, g.segment, g.offset);
}
BENCHMARK(BM_Egarest8);

// The CGA screen's 16000 bytes.
void BM_Graphics16000MemcpyBaseline(benchmark::State& state) {
    std::vector<std::uint8_t> a(16000, 7), b(16000);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Graphics16000MemcpyBaseline);

// One iteration prints the whole 80-character string, so a time per character is the result
// divided by 80.
void BM_Gxqprint80(benchmark::State& state) {
    Graphics g(0x04);
    for (auto _ : state) GXQPRINT(g.m, g.text, g.one, g.one, g.colour, g.unused);
}
BENCHMARK(BM_Gxqprint80);

}  // namespace
}  // namespace keel
