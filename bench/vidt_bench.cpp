// Text-screen copies, direct printing and compression, each against a plain
// memcpy of one 80x25 screen (4000 bytes) in host memory; a scroll and a
// recolouring of the whole screen against memmove and memset of its bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "vidt/routines.hpp"
#include "host/host.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

constexpr std::uint16_t kBda = layout::kBiosDataSegment;
constexpr std::uint16_t kBufferSegment = 0x5000;

// A machine in 80x25 colour text mode, as the BIOS leaves it, with the
// routines' arguments among the host's variables.
struct Screen {
    Machine m;
    Host host{m};
    DataSegment& ds = host.data();
    HostArray array = ds.new_far_array(2, 2000);
    IntegerRef page = ds.new_integer(0), fast = ds.new_integer(1);
    IntegerRef segment = ds.new_integer(static_cast<std::int16_t>(kBufferSegment)),
               offset = ds.new_integer(0);
    IntegerRef one = ds.new_integer(1), rows = ds.new_integer(25), columns = ds.new_integer(80);
    IntegerRef video = ds.new_integer(static_cast<std::int16_t>(layout::kColourTextSegment));
    IntegerRef out_segment = ds.new_integer(0x6000), length = ds.new_integer();
    IntegerRef attribute = ds.new_integer(0x1E);
    StringRef text =
        ds.new_string("The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!!");

    static MachineConfig config() {
        MachineConfig c;
        c.clock.start = "1994-03-15 10:30:00";
        return c;
    }
    Screen() : m(config()) {
        Memory& mem = m.memory();
        mem.write8(kBda, KEEL_BDA(video_mode), 3);
        mem.write16(kBda, KEEL_BDA(video_columns), 80);
        mem.write16(kBda, KEEL_BDA(video_page_size), 4096);
        mem.write16(kBda, KEEL_BDA(crt_port), 0x3D4);
        typical_screen();
        m.cpu().ds = ds.segment();
    }
    // A program's screen: a title bar, a framed window with lines of text on
    // a blue background, and a status line.
    void typical_screen() {
        Memory& mem = m.memory();
        auto put = [&](int r, int c, std::uint8_t ch, std::uint8_t a) {
            mem.write16(layout::kColourTextSegment, static_cast<std::uint16_t>(((r * 80) + c) * 2),
                        static_cast<std::uint16_t>(ch | a << 8));
        };
        const std::string line = "Customer record  Name: Smith, J.  Account 004711  Balance 1,234.56";
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                std::uint8_t ch = ' ', a = 0x1F;
                if (r == 0 || r == 24) {
                    a = 0x70;
                    if (c > 1 && c - 2 < 40)
                        ch = static_cast<std::uint8_t>("KEEL Demo  F1 Help  F2 Save  F10 Quit    "[c - 2]);
                } else if (r == 3 || r == 20) {
                    ch = (c == 5 || c == 74) ? (r == 3 ? 0xC9 : 0xC8) : (c > 5 && c < 74 ? 0xCD : ' ');
                } else if (r > 3 && r < 20 && (c == 5 || c == 74)) {
                    ch = 0xBA;
                } else if (r > 4 && r < 19 && c > 7 && c - 8 < static_cast<int>(line.size()) && r % 2) {
                    ch = static_cast<std::uint8_t>(line[static_cast<std::size_t>(c - 8)]);
                    a = 0x1E;
                }
                put(r, c, ch, a);
            }
    }
};

void BM_ScreenMemcpyBaseline(benchmark::State& state) {
    std::vector<std::uint8_t> a(4000, 7), b(4000);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenMemcpyBaseline);

void BM_Scrsave(benchmark::State& state) {
    Screen s;
    for (auto _ : state) SCRSAVE(s.m, s.array.record, s.page, s.fast);
}
BENCHMARK(BM_Scrsave);

void BM_Scrrest(benchmark::State& state) {
    Screen s;
    SCRSAVE(s.m, s.array.record, s.page, s.fast);
    for (auto _ : state) SCRREST(s.m, s.array.record, s.page, s.fast);
}
BENCHMARK(BM_Scrrest);

void BM_Dscrrest(benchmark::State& state) {
    Screen s;
    DSCRSAVE(s.m, s.segment, s.offset, s.page, s.fast);
    for (auto _ : state) DSCRREST(s.m, s.segment, s.offset, s.page, s.fast);
}
BENCHMARK(BM_Dscrrest);

void BM_Putscreen(benchmark::State& state) {
    Screen s;
    SCRSAVE(s.m, s.array.record, s.page, s.fast);
    for (auto _ : state) PUTSCREEN(s.m, s.array.record, s.one, s.one, s.rows, s.columns, s.page, s.fast);
}
BENCHMARK(BM_Putscreen);

void BM_Qprint80(benchmark::State& state) {
    Screen s;
    for (auto _ : state) QPRINT(s.m, s.text, s.one, WordValue{1}, s.page, s.fast);
}
BENCHMARK(BM_Qprint80);

void BM_ScrunchTypical(benchmark::State& state) {
    Screen s;
    for (auto _ : state) SCRUNCH(s.m, s.video, s.page, s.out_segment, s.page, s.length);
}
BENCHMARK(BM_ScrunchTypical);

// A scroll of the whole 80x25 screen by one line moves 24 rows and blanks
// one: what memmove and memset of those bytes do in host memory.
void BM_ScrollMemmoveBaseline(benchmark::State& state) {
    std::vector<std::uint8_t> screen(4000, 7);
    for (auto _ : state) {
        std::memmove(screen.data(), screen.data() + 160, 3840);
        std::memset(screen.data() + 3840, 0x20, 160);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollMemmoveBaseline);

void BM_ScrollFullScreen(benchmark::State& state) {
    Screen s;
    for (auto _ : state) SCROLL(s.m, s.one, s.one, s.rows, s.columns, s.one);
}
BENCHMARK(BM_ScrollFullScreen);

// RECOLORAREA of the whole screen sets every attribute byte of its 4000.
void BM_RecolorMemsetBaseline(benchmark::State& state) {
    std::vector<std::uint8_t> screen(4000, 7);
    for (auto _ : state) {
        std::memset(screen.data(), 0x1E, screen.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecolorMemsetBaseline);

void BM_RecolorareaFullScreen(benchmark::State& state) {
    Screen s;
    for (auto _ : state) RECOLORAREA(s.m, s.one, s.one, s.rows, s.columns, s.attribute, s.page, s.fast);
}
BENCHMARK(BM_RecolorareaFullScreen);

}  // namespace
}  // namespace keel
