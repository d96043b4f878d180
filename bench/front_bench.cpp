// The live display's cost per frame: a snapshot of an 80x25 page and its
// diff against the previous frame, for an unchanged screen and for an
// eight-cell clock update, against copying the page's 4000 bytes.

#include <benchmark/benchmark.h>

#include <array>

#include "front/renderer.hpp"
#include "front/snapshot.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel {
namespace {

struct FrontFixture {
    Machine m{[] {
        MachineConfig c;
        c.clock.start = "1994-03-15 10:30:00";
        return c;
    }()};
    front::StandardVideo video;
    front::TextRenderer renderer{front::ColourDepth::kTrue};
    FrontFixture() {
        Memory& mem = m.memory();
        mem.write8(layout::kBiosDataSegment, KEEL_BDA(video_mode), 3);
        mem.write16(layout::kBiosDataSegment, KEEL_BDA(video_columns), 80);
        mem.write16(layout::kBiosDataSegment, KEEL_BDA(crt_port), 0x3D4);
        for (int i = 0; i < 2000; ++i)
            mem.write16(layout::kColourTextSegment, static_cast<std::uint16_t>(2 * i),
                        static_cast<std::uint16_t>(0x1700 | ('A' + i % 26)));
        renderer.frame(front::take_snapshot(mem, video), {80, 25});
    }
};

void BM_LiveFrameUnchanged(benchmark::State& state) {
    FrontFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.renderer.frame(front::take_snapshot(f.m.memory(), f.video), {80, 25}));
}
BENCHMARK(BM_LiveFrameUnchanged);

void BM_LiveFrameClockUpdate(benchmark::State& state) {
    FrontFixture f;
    std::uint8_t digit = 0;
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i)
            f.m.memory().write8(layout::kColourTextSegment, static_cast<std::uint16_t>(144 + 2 * i),
                                static_cast<std::uint8_t>('0' + (digit + i) % 10));
        ++digit;
        benchmark::DoNotOptimize(f.renderer.frame(front::take_snapshot(f.m.memory(), f.video), {80, 25}));
    }
}
BENCHMARK(BM_LiveFrameClockUpdate);

// Baseline: peeking the page's 4000 bytes out of emulated memory.
void BM_ScreenPeekBaseline(benchmark::State& state) {
    FrontFixture f;
    std::array<std::uint8_t, 4000> page{};
    for (auto _ : state) {
        f.m.memory().peek_block(layout::kColourTextSegment, 0, page);
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(BM_ScreenPeekBaseline);

}  // namespace
}  // namespace keel
