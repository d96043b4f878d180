#include "platform/devices/video.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "front/screenshot.hpp"
#include "front/snapshot.hpp"
#include "platform/bios/fonts.hpp"
#include "platform/bios/video_modes.hpp"
#include "run/machine_video.hpp"
#include "support/bios_fixture.hpp"

namespace keel {
namespace {

using testing::Adapter;
using testing::bda16;
using testing::bda8;
using testing::call_int;
using testing::config_with;

constexpr std::uint16_t kB800 = layout::kColourTextSegment;

struct ModeCase {
    Adapter adapter;
    bool mono;
    std::uint8_t mode;
    std::uint16_t columns, page_size, crt_port;
    std::uint8_t rows_minus_1, char_height, mode_control;
};

// The data area after each mode set, adapter by adapter.
TEST(VideoModes, DataAreaAfterModeSet) {
    const ModeCase cases[] = {
        {Adapter::kVga, false, 0x03, 80, 0x1000, 0x3D4, 24, 16, 0x29},
        {Adapter::kVga, false, 0x01, 40, 0x0800, 0x3D4, 24, 16, 0x28},
        {Adapter::kVga, false, 0x13, 40, 0x2000, 0x3D4, 24, 8, 0x29},  // the VGA parameter table's length
        {Adapter::kVga, false, 0x12, 80, 0xA000, 0x3D4, 29, 16, 0x29},
        {Adapter::kEga, false, 0x10, 80, 0x8000, 0x3D4, 24, 14, 0x29},
        {Adapter::kEga, false, 0x03, 80, 0x1000, 0x3D4, 24, 14, 0x29},
        {Adapter::kEga, true, 0x07, 80, 0x1000, 0x3B4, 24, 14, 0x29},
        {Adapter::kCga, false, 0x03, 80, 0x1000, 0x3D4, 24, 8, 0x29},
        {Adapter::kCga, false, 0x04, 40, 0x4000, 0x3D4, 24, 8, 0x2A},
        {Adapter::kCga, false, 0x06, 80, 0x4000, 0x3D4, 24, 8, 0x1E},
        {Adapter::kMda, false, 0x07, 80, 0x1000, 0x3B4, 24, 14, 0x29},
        {Adapter::kHercules, false, 0x07, 80, 0x1000, 0x3B4, 24, 14, 0x29},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "adapter " << static_cast<int>(c.adapter) << " mode " << int(c.mode));
        Machine m(config_with(c.adapter, c.mono));
        call_int(m, 0x10, {0x0200, 0, 0, 0x0505});  // cursor away from home
        call_int(m, 0x10, {c.mode});
        EXPECT_EQ(bda8(m, KEEL_BDA(video_mode)), c.mode);
        EXPECT_EQ(bda16(m, KEEL_BDA(video_columns)), c.columns);
        EXPECT_EQ(bda16(m, KEEL_BDA(video_page_size)), c.page_size);
        EXPECT_EQ(bda16(m, KEEL_BDA(video_page_start)), 0);
        EXPECT_EQ(bda16(m, KEEL_BDA(crt_port)), c.crt_port);
        EXPECT_EQ(bda8(m, KEEL_BDA(video_rows)), c.rows_minus_1);
        EXPECT_EQ(bda16(m, KEEL_BDA(char_height)), c.char_height);
        EXPECT_EQ(bda8(m, KEEL_BDA(crt_mode_control)), c.mode_control);
        EXPECT_EQ(bda16(m, KEEL_BDA(cursor_position)), 0);
        Registers r = call_int(m, 0x10, {0x0F00});
        EXPECT_EQ(r.al(), c.mode);
        EXPECT_EQ(r.ah(), c.columns);
        EXPECT_EQ(r.bh(), 0);
        // int 43h names a font of the height in 0040:0085.
        if (c.adapter == Adapter::kVga || c.adapter == Adapter::kEga) {
            EXPECT_EQ(m.vector(0x43), bios::font_address(m, c.char_height));
        }
    }
}

TEST(VideoModes, PowerOnStateAndMissingModes) {
    Machine vga(testing::test_config());
    EXPECT_EQ(bda8(vga, KEEL_BDA(video_mode)), 3);
    EXPECT_EQ(bda8(vga, KEEL_BDA(ega_info)), 0x60);  // 256 KiB, colour, emulation on
    Machine mda(config_with(Adapter::kMda));
    EXPECT_EQ(bda8(mda, KEEL_BDA(video_mode)), 7);
    EXPECT_EQ(bda16(mda, KEEL_BDA(equipment)) & 0x30, 0x30);
    // A mode the adapter lacks changes nothing.
    call_int(mda, 0x10, {0x0003});
    EXPECT_EQ(bda8(mda, KEEL_BDA(video_mode)), 7);
    Machine cga(config_with(Adapter::kCga));
    EXPECT_EQ(bda16(cga, KEEL_BDA(equipment)) & 0x30, 0x20);
    call_int(cga, 0x10, {0x0013});
    EXPECT_EQ(bda8(cga, KEEL_BDA(video_mode)), 3);
}

TEST(VideoModes, ModeSetClearsUnlessBit7OnEga) {
    Machine m(testing::test_config());
    m.memory().write16(kB800, 0, 0x1E41);
    call_int(m, 0x10, {0x0083});  // keep memory
    EXPECT_EQ(m.memory().read16(kB800, 0), 0x1E41);
    EXPECT_EQ(call_int(m, 0x10, {0x0F00}).al(), 0x83);
    call_int(m, 0x10, {0x0003});
    EXPECT_EQ(m.memory().read16(kB800, 0), 0x0720);
}

TEST(VideoBios, AdapterAnswers) {
    struct Case {
        Adapter adapter;
        std::uint8_t bl_after_12h;
        std::uint8_t al_after_1a00h;
    } cases[] = {{Adapter::kVga, 3, 0x1A},
                 {Adapter::kEga, 3, 0x00},
                 {Adapter::kCga, 0x10, 0x00},
                 {Adapter::kMda, 0x10, 0x00},
                 {Adapter::kHercules, 0x10, 0x00}};
    for (const Case& c : cases) {
        Machine m(config_with(c.adapter));
        EXPECT_EQ(call_int(m, 0x10, {0x1200, 0x0010}).bl(), c.bl_after_12h);
        EXPECT_EQ(call_int(m, 0x10, {0x1A00}).al(), c.al_after_1a00h);
    }
    Machine vga(testing::test_config());
    EXPECT_EQ(call_int(vga, 0x10, {0x1A00}).bl(), 0x08);
    // FEh: no multitasker, ES:DI unchanged.
    Registers r = call_int(vga, 0x10, {.ax = 0xFE00, .di = 0x1234, .es = 0xB800});
    EXPECT_EQ(r.es, 0xB800);
    EXPECT_EQ(r.di, 0x1234);
}

TEST(VideoBios, CursorShapeAndPosition) {
    Machine m(testing::test_config());
    call_int(m, 0x10, {0x0100, 0, 0x2607});  // hidden, start 6, end 7
    call_int(m, 0x10, {0x0200, 0x0100, 0, 0x0A14});
    Registers r = call_int(m, 0x10, {0x0300, 0x0100});
    EXPECT_EQ(r.dx, 0x0A14);
    EXPECT_EQ(r.cx, 0x2607);
    EXPECT_EQ(call_int(m, 0x10, {0x0300, 0}).dx, 0);  // page 0 untouched
}

// The video BIOS programs the card through its ports: what it sets is
// there for a program to read back, every access reaches the port bus's
// observer, and the index registers a program left are left as they were.
TEST(VideoBios, ProgramsTheCardThroughItsPortsAndKeepsTheProgramsIndexes) {
    struct Writes final : PortObserver {
        std::vector<PortAccess> seen;
        void port_access(const PortAccess& a) override {
            if (a.out) seen.push_back(a);
        }
        bool wrote(std::uint16_t port, std::uint8_t value) const {
            return std::any_of(seen.begin(), seen.end(),
                               [&](const PortAccess& a) { return a.port == port && a.value == value; });
        }
    };
    for (Adapter card : {Adapter::kCga, Adapter::kEga, Adapter::kVga}) {
        Machine m(config_with(card));
        Writes writes;
        m.ports().set_observer(&writes);
        PortBus& io = m.ports();
        io.out(0x3D4, 0x01);
        if (card != Adapter::kCga) {
            io.out(0x3C4, 0x02);
            io.out(0x3CE, 0x08);
            (void)io.in(0x3DA);
            io.out(0x3C0, 0x32);  // index 12h, palette on; the flip-flop now at "data"
            (void)io.in(0x3DA);
        }
        const std::uint64_t before = m.clock().now();
        call_int(m, 0x10, {0x0200, 0, 0, 0x0203});  // row 2, column 3: cell 163
        call_int(m, 0x10, {0x0100, 0, 0x0506});
        call_int(m, 0x10, {0x1001, 0x2A00});                                // overscan 2Ah (EGA/VGA)
        EXPECT_EQ(m.clock().now() - before, 3 * Machine::kSafePointCycles);  // one per int 10h, no more
        m.ports().set_observer(nullptr);

        EXPECT_TRUE(writes.wrote(0x3D4, 0x0F)) << static_cast<int>(card);
        EXPECT_TRUE(writes.wrote(0x3D5, 163)) << static_cast<int>(card);
        const auto crtc = [&](std::uint8_t index) {
            io.out(0x3D4, index);
            return io.in(0x3D5);
        };
        EXPECT_EQ(io.peek(0x3D4), 0x01);  // the program's index, before it reads
        if (card != Adapter::kCga) {
            EXPECT_EQ(io.peek(0x3C4), 0x02);
            EXPECT_EQ(io.peek(0x3CE), 0x08);
            EXPECT_EQ(io.peek(0x3C0), 0x32);
            EXPECT_EQ(m.video().attribute(0x11), 0x2A);
        }
        EXPECT_EQ(crtc(0x0E), 0);
        EXPECT_EQ(crtc(0x0F), 163);
        // The cursor's end line, scaled to the 14- and 16-line cells of the EGA and VGA.
        EXPECT_EQ(crtc(0x0B), card == Adapter::kCga ? 6 : (card == Adapter::kEga ? 11 : 13));
    }
}

TEST(VideoBios, PagesByAdapter) {
    struct Case {
        Adapter adapter;
        int pages;
    } cases[] = {{Adapter::kCga, 4}, {Adapter::kVga, 8}, {Adapter::kMda, 1}};
    for (const Case& c : cases) {
        Machine m(config_with(c.adapter));
        const std::uint16_t size = bda16(m, KEEL_BDA(video_page_size));
        call_int(m, 0x10, {static_cast<std::uint16_t>(0x0500 | (c.pages - 1))});
        EXPECT_EQ(bda8(m, KEEL_BDA(active_page)), c.pages - 1);
        EXPECT_EQ(bda16(m, KEEL_BDA(video_page_start)), (c.pages - 1) * size);
        call_int(m, 0x10, {static_cast<std::uint16_t>(0x0500 | c.pages)});  // one too many: ignored
        EXPECT_EQ(bda8(m, KEEL_BDA(active_page)), c.pages - 1);
        EXPECT_EQ(call_int(m, 0x10, {0x0F00}).bh(), c.pages - 1);
    }
    // Characters go to the page BH names.
    Machine m(testing::test_config());
    call_int(m, 0x10, {0x0200, 0x0200, 0, 0x0001});
    call_int(m, 0x10, {0x0941, 0x021E, 2});
    EXPECT_EQ(m.memory().read16(kB800, 2 * 0x1000 + 2), 0x1E41);
    EXPECT_EQ(m.memory().read16(kB800, 2 * 0x1000 + 4), 0x1E41);
    EXPECT_EQ(call_int(m, 0x10, {0x0800, 0x0200}).ax, 0x1E41);
}

// 09h and 0Ah write a count of one character from the cursor of the page BH
// names, on across row ends; 09h with the attribute in BL, 0Ah keeping each
// cell's own; neither moves the cursor. The whole text segment is compared
// with what is expected.
TEST(VideoBios, WriteCharacterWithAndWithoutAttributeFromTheCursor) {
    const struct {
        Adapter adapter;
        std::uint8_t function, page, row, column;
        std::uint16_t count;
    } cases[] = {
        {Adapter::kVga, 0x0A, 0, 0, 0, 1},    {Adapter::kVga, 0x0A, 0, 3, 78, 5},  {Adapter::kVga, 0x0A, 2, 24, 70, 10},
        {Adapter::kVga, 0x09, 1, 5, 79, 3},   {Adapter::kVga, 0x09, 0, 0, 0, 2000}, {Adapter::kMda, 0x0A, 0, 12, 40, 81},
        {Adapter::kMda, 0x09, 0, 24, 79, 1},  {Adapter::kCga, 0x0A, 3, 1, 1, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.function) + " page " + std::to_string(c.page) + " count " + std::to_string(c.count));
        Machine m(config_with(c.adapter));
        const bool mono = c.adapter == Adapter::kMda;
        const std::uint16_t seg = mono ? layout::kMonoTextSegment : kB800;
        const std::uint32_t size = mono ? 0x1000 : 0x8000;
        std::vector<std::uint8_t> expected(size);
        std::mt19937 rng(c.count);
        for (auto& b : expected) b = static_cast<std::uint8_t>(rng());
        m.memory().write_block(seg, 0, expected);
        const std::uint16_t page_size = bda16(m, KEEL_BDA(video_page_size));
        call_int(m, 0x10, {0x0200, static_cast<std::uint16_t>(c.page << 8), 0,
                           static_cast<std::uint16_t>(c.row << 8 | c.column)});
        call_int(m, 0x10, {static_cast<std::uint16_t>(c.function << 8 | 'Q'), static_cast<std::uint16_t>(c.page << 8 | 0x5C),
                           c.count});
        const std::uint32_t first = c.page * page_size + (c.row * 80u + c.column) * 2;
        for (std::uint32_t k = 0; k < c.count; ++k) {
            expected[(first + 2 * k) % size] = 'Q';
            if (c.function == 0x09) expected[(first + 2 * k + 1) % size] = 0x5C;
        }
        std::vector<std::uint8_t> seen(size);
        m.memory().peek_block(seg, 0, seen);
        EXPECT_TRUE(seen == expected);
        EXPECT_EQ(call_int(m, 0x10, {0x0300, static_cast<std::uint16_t>(c.page << 8)}).dx, c.row << 8 | c.column);
    }
}

TEST(VideoBios, TeletypeAtTheEdgesScrollsWithTheCursorAttribute) {
    Machine m(testing::test_config());
    Memory& mem = m.memory();
    mem.write16(kB800, 0, 0x0731);                  // row 0 "1"
    mem.write16(kB800, 160, 0x0732);                // row 1 "2"
    mem.write16(kB800, 24 * 160 + 79 * 2, 0x4E20);  // last cell, attribute 4Eh
    call_int(m, 0x10, {0x0200, 0, 0, 0x184F});       // row 24, column 79
    call_int(m, 0x10, {0x0E58});                     // 'X' at the last cell: wraps, scrolls
    EXPECT_EQ(mem.read16(kB800, 0), 0x0732);        // row 1 moved up
    EXPECT_EQ(mem.read8(kB800, 23 * 160 + 79 * 2), 'X');
    // The new last line takes the attribute under the cursor (column 0 of
    // the last row, which was 07h).
    EXPECT_EQ(mem.read16(kB800, 24 * 160), 0x0720);
    EXPECT_EQ(call_int(m, 0x10, {0x0300}).dx, 0x1800);
    // Control characters.
    call_int(m, 0x10, {0x0E08});  // backspace at column 0 stays
    EXPECT_EQ(call_int(m, 0x10, {0x0300}).dx, 0x1800);
    call_int(m, 0x10, {0x0E41});
    call_int(m, 0x10, {0x0E0D});
    EXPECT_EQ(call_int(m, 0x10, {0x0300}).dx, 0x1800);
    call_int(m, 0x10, {0x0200, 0, 0, 0x0500});
    call_int(m, 0x10, {0x0E0A});
    EXPECT_EQ(call_int(m, 0x10, {0x0300}).dx, 0x0600);
}

TEST(VideoBios, ScreenTextShowsTheActivePage) {
    Machine m(config_with(Adapter::kCga));
    call_int(m, 0x10, {0x0001});  // 40 columns
    call_int(m, 0x10, {0x0501});
    for (char c : std::string("Hi\r\nthere"))
        call_int(m, 0x10, {static_cast<std::uint16_t>(0x0E00 | c), 0x0100});
    // What the front ends read: the active page, 40 columns.
    const auto text = [&] { return front::screen_text(front::take_snapshot(m.memory(), front::StandardVideo{})); };
    const std::string shown = text();
    EXPECT_EQ(shown.substr(0, 9), "Hi\nthere\n");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 25);
    call_int(m, 0x10, {0x0004});
    EXPECT_EQ(text().rfind("(graphics mode 04h", 0), 0u);
}

TEST(VideoBios, ScrollWindows) {
    Machine m(testing::test_config());
    Memory& mem = m.memory();
    for (int row = 0; row < 25; ++row)
        mem.write16(kB800, static_cast<std::uint16_t>(row * 160 + 20), 0x0700 | ('A' + row));
    // Up by 2 in rows 1-5, columns 5-15.
    call_int(m, 0x10, {0x0602, 0x1F00, 0x0105, 0x050F});
    EXPECT_EQ(mem.read8(kB800, 1 * 160 + 20), 'D');
    EXPECT_EQ(mem.read8(kB800, 3 * 160 + 20), 'F');
    EXPECT_EQ(mem.read16(kB800, 4 * 160 + 20), 0x1F20);
    EXPECT_EQ(mem.read16(kB800, 5 * 160 + 20), 0x1F20);
    EXPECT_EQ(mem.read8(kB800, 6 * 160 + 20), 'G');     // outside the window
    EXPECT_EQ(mem.read16(kB800, 1 * 160 + 8), 0x0720);  // column 4 untouched
    // Down by 1; AL = 0 clears; corners beyond the screen are clamped.
    call_int(m, 0x10, {0x0701, 0x0700, 0x0A00, 0x0B4F});
    EXPECT_EQ(mem.read8(kB800, 11 * 160 + 20), 'K');
    EXPECT_EQ(mem.read16(kB800, 10 * 160 + 20), 0x0720);
    call_int(m, 0x10, {0x0600, 0x7000, 0x0000, 0xFFFF});
    EXPECT_EQ(mem.read16(kB800, 24 * 160 + 158), 0x7020);
    EXPECT_EQ(mem.read16(kB800, 25 * 160), 0x0720);  // the page's spare bytes stay
}

TEST(VideoBios, FontLoadGivesFortyThreeAndFiftyRows) {
    struct Case {
        Adapter adapter;
        std::uint8_t rows_minus_1;
        std::uint16_t page_size;
    } cases[] = {{Adapter::kEga, 42, 7040}, {Adapter::kVga, 49, 8160}};
    for (const Case& c : cases) {
        Machine m(config_with(c.adapter));
        call_int(m, 0x10, {0x1112, 0});
        EXPECT_EQ(bda8(m, KEEL_BDA(video_rows)), c.rows_minus_1);
        EXPECT_EQ(bda16(m, KEEL_BDA(video_page_size)), c.page_size);
        EXPECT_EQ(bda16(m, KEEL_BDA(char_height)), 8);
        EXPECT_EQ(m.vector(0x43), bios::font_address(m, 8));
        Registers r = call_int(m, 0x10, {0x1130, 0x0300});
        EXPECT_EQ(r.cx, 8);
        EXPECT_EQ(r.dl(), c.rows_minus_1);
        // Teletype scrolls at the new bottom row.
        call_int(m, 0x10, {0x0200, 0, 0, static_cast<std::uint16_t>(c.rows_minus_1 << 8)});
        call_int(m, 0x10, {0x0E0A});
        EXPECT_EQ(call_int(m, 0x10, {0x0300}).dh(), c.rows_minus_1);
    }
}

// 1230h picks the scan lines of the next text mode set on a VGA: 200, 350 or
// 400, with the 8x8, 8x14 or 8x16 font; the 8x8 font loaded after it gives
// 25, 43 or 50 rows. The EGA has no such function.
TEST(VideoBios, ScanLinesChooseTheTextFontAndTheRowsOfTheSmallFont) {
    struct Case {
        Adapter adapter;
        std::uint8_t al;
        bool answered;
        std::uint8_t height;
        std::uint8_t rows_with_8x8;
        std::uint16_t page_with_8x8;
        std::uint8_t state_code;  // 1Bh's scan lines: 0 200, 1 350, 2 400
    };
    for (Case k : {Case{Adapter::kVga, 0, true, 8, 25, 0x1000, 0}, Case{Adapter::kVga, 1, true, 14, 43, 7040, 1},
                   Case{Adapter::kVga, 2, true, 16, 50, 8160, 2}, Case{Adapter::kVga, 3, false, 16, 50, 8160, 2},
                   Case{Adapter::kEga, 2, false, 14, 43, 7040, 0}}) {
        SCOPED_TRACE(::testing::Message() << "adapter " << static_cast<int>(k.adapter) << " AL " << int(k.al));
        Machine m(config_with(k.adapter));
        EXPECT_EQ(call_int(m, 0x10, {static_cast<std::uint16_t>(0x1200 | k.al), 0x0030}).al(),
                  k.answered ? 0x12 : k.al);
        EXPECT_EQ(bda16(m, KEEL_BDA(char_height)), k.adapter == Adapter::kVga ? 16 : 14);  // not before the mode set
        call_int(m, 0x10, {0x0003});
        EXPECT_EQ(bda16(m, KEEL_BDA(char_height)), k.height);
        EXPECT_EQ(bda8(m, KEEL_BDA(video_rows)), 24);
        EXPECT_EQ(m.video().crtc(devices::crtc::kMaxScanLine), k.height - 1);
        if (k.adapter == Adapter::kVga) {
            std::uint8_t state[64] = {};
            call_int(m, 0x10, {.ax = 0x1B00, .bx = 0, .di = 0x4000});
            m.memory().read_block(layout::kHostDataSegment, 0x4000, state);
            EXPECT_EQ(state[0x2A], k.state_code);
        }
        call_int(m, 0x10, {0x1112, 0});
        EXPECT_EQ(bda8(m, KEEL_BDA(video_rows)) + 1, k.rows_with_8x8);
        EXPECT_EQ(bda16(m, KEEL_BDA(video_page_size)), k.page_with_8x8);
        EXPECT_EQ(call_int(m, 0x10, {0x1130, 0x0300}).dl() + 1, k.rows_with_8x8);
    }
}

// The VGA's switches of function 12h answer AL = 12h and take effect; an AL
// other than 0 or 1 is not answered, and the EGA has none of them.
TEST(VideoBios, VgaSwitchesOfFunction12h) {
    Machine m(testing::test_config());
    auto dac = [&](int entry) {
        return std::array<int, 3>{m.video().dac(entry, 0), m.video().dac(entry, 1), m.video().dac(entry, 2)};
    };
    for (std::uint16_t bx : {0x31, 0x32, 0x33, 0x34, 0x36}) {
        EXPECT_EQ(call_int(m, 0x10, {0x1202, bx}).al(), 0x02) << bx;
        EXPECT_EQ(call_int(m, 0x10, {0x1200, bx}).al(), 0x12) << bx;
    }
    call_int(m, 0x10, {0x1201, 0x0033});  // summing back off
    // 31h: with the default palette loading off a mode set keeps the
    // palette registers and the DAC.
    call_int(m, 0x10, {0x1000, 0x3F01});            // palette register 1 = 3Fh
    call_int(m, 0x10, {0x1010, 0x0003, 0x0203, 0x0100});  // DAC 3 = 1, 2, 3
    EXPECT_EQ(call_int(m, 0x10, {0x1201, 0x0031}).al(), 0x12);
    call_int(m, 0x10, {0x0003});
    EXPECT_EQ(m.video().attribute(1), 0x3F);
    EXPECT_EQ(dac(3), (std::array<int, 3>{1, 2, 3}));
    call_int(m, 0x10, {0x1200, 0x0031});
    call_int(m, 0x10, {0x0003});
    EXPECT_EQ(m.video().attribute(1), 0x01);
    EXPECT_EQ(dac(3), (std::array<int, 3>{0, 42, 42}));  // cyan
    // 33h: grey-scale summing of what the BIOS loads: 30% red, 59% green,
    // 11% blue.
    call_int(m, 0x10, {0x1200, 0x0033});
    call_int(m, 0x10, {0x1010, 0x0005, 0x0000, 0x3F00});  // red 63
    EXPECT_EQ(dac(5), (std::array<int, 3>{19, 19, 19}));
    call_int(m, 0x10, {0x0003});
    EXPECT_EQ(dac(1), (std::array<int, 3>{5, 5, 5}));  // blue 42
    call_int(m, 0x10, {0x1201, 0x0033});
    call_int(m, 0x10, {0x0003});
    EXPECT_EQ(dac(1), (std::array<int, 3>{0, 0, 42}));
    // 32h: the processor's access to display memory.
    call_int(m, 0x10, {0x0012});
    call_int(m, 0x10, {0x1201, 0x0032});
    EXPECT_EQ(m.video().misc_output() & devices::kMiscRamEnable, 0);
    m.memory().write8(layout::kGraphicsSegment, 0, 0xAA);
    EXPECT_EQ(m.memory().read8(layout::kGraphicsSegment, 0), 0xFF);
    EXPECT_EQ(m.video().plane_byte(0, 0), 0);
    call_int(m, 0x10, {0x1200, 0x0032});
    m.memory().write8(layout::kGraphicsSegment, 0, 0xAA);
    EXPECT_EQ(m.video().plane_byte(0, 0), 0xAA);
    // 36h: the screen off and on again.
    call_int(m, 0x10, {0x1201, 0x0036});
    EXPECT_NE(m.video().sequencer(1) & devices::kClockingScreenOff, 0);
    call_int(m, 0x10, {0x1200, 0x0036});
    EXPECT_EQ(m.video().sequencer(1) & devices::kClockingScreenOff, 0);
    Machine ega(config_with(Adapter::kEga));
    EXPECT_EQ(call_int(ega, 0x10, {0x1200, 0x0033}).al(), 0x00);
}

// 13h writes a string as the teletype does, from DH:DL on page BH: AL bit 1
// takes an attribute after each character, bit 0 leaves the cursor after
// the string. CR, LF, BS and BEL act and are not shown.
TEST(VideoBios, WriteStringWithAndWithoutAttributesAndCursor) {
    struct Case {
        std::uint8_t al;
        std::uint8_t page;
        std::uint16_t cursor_after;
    };
    const std::string plain = "AB\r\nC\b\aD";
    std::string pairs;
    for (char ch : plain) pairs += std::string{ch, 0x1F};
    for (Case k : {Case{0, 0, 0x0000}, Case{1, 0, 0x0301}, Case{2, 0, 0x0000}, Case{3, 1, 0x0301}}) {
        SCOPED_TRACE(::testing::Message() << "AL " << int(k.al));
        Machine m(testing::test_config());
        const std::string& text = (k.al & 2) ? pairs : plain;
        m.memory().write_block(layout::kHostDataSegment, 0x100,
                               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        const Registers r = call_int(m, 0x10, {.ax = static_cast<std::uint16_t>(0x1300 | k.al),
                                               .bx = static_cast<std::uint16_t>(k.page << 8 | 0x4E),
                                               .cx = static_cast<std::uint16_t>(plain.size()),
                                               .dx = 0x0203, .bp = 0x100});
        const std::uint8_t attribute = (k.al & 2) ? 0x1F : 0x4E;
        const std::uint16_t base = static_cast<std::uint16_t>(k.page * 0x1000);
        auto cell = [&](int row, int col) { return m.memory().read16(kB800, static_cast<std::uint16_t>(base + row * 160 + col * 2)); };
        EXPECT_EQ(cell(2, 3), attribute << 8 | 'A');
        EXPECT_EQ(cell(2, 4), attribute << 8 | 'B');
        EXPECT_EQ(cell(3, 0), attribute << 8 | 'D');  // C, then a backspace: D over it
        EXPECT_EQ(cell(3, 1), 0x0720);
        EXPECT_EQ(call_int(m, 0x10, {0x0300, static_cast<std::uint16_t>(k.page << 8)}).dx, k.cursor_after);
        EXPECT_EQ(r.ax >> 8, 0x13);
    }
}

// A string that runs off the last row scrolls the page up, as the teletype.
TEST(VideoBios, WriteStringScrollsAtTheFoot) {
    Machine m(testing::test_config());
    const std::string text = "XYZ";
    m.memory().write_block(layout::kHostDataSegment, 0x100,
                           std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    call_int(m, 0x10, {.ax = 0x1301, .bx = 0x0007, .cx = 3, .dx = 0x184E, .bp = 0x100});
    EXPECT_EQ(m.memory().read8(kB800, 23 * 160 + 78 * 2), 'X');
    EXPECT_EQ(m.memory().read8(kB800, 23 * 160 + 79 * 2), 'Y');
    EXPECT_EQ(m.memory().read8(kB800, 24 * 160), 'Z');
    EXPECT_EQ(call_int(m, 0x10, {0x0300}).dx, 0x1801);
}

// 1Bh fills the 64-byte state record and points at the static
// functionality table, true to the adapter and the mode; the EGA has none.
TEST(VideoBios, FunctionalityAndStateRecord) {
    struct Case {
        bool mono;
        std::uint8_t mode;
        std::uint16_t colours;
        std::uint8_t pages, scan_code, display, flags;
        std::uint8_t modes[3];
    };
    // The modes a VGA has on either display: 00h-07h, 0Dh-13h (the table's
    // FF E0 0F); on a monochrome one with grey summing on.
    for (Case k : {Case{false, 0x03, 16, 8, 2, 0x08, 0x30, {0xFF, 0xE0, 0x0F}},
                   Case{false, 0x13, 256, 1, 0, 0x08, 0x10, {0xFF, 0xE0, 0x0F}},  // no blinking in graphics
                   Case{false, 0x12, 16, 1, 3, 0x08, 0x10, {0xFF, 0xE0, 0x0F}},
                   Case{true, 0x07, 0, 8, 2, 0x07, 0x36, {0xFF, 0xE0, 0x0F}},
                   Case{true, 0x0F, 0, 2, 1, 0x07, 0x16, {0xFF, 0xE0, 0x0F}}}) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(k.mode));
        Machine m(config_with(Adapter::kVga, k.mono));
        call_int(m, 0x10, {k.mode});
        call_int(m, 0x10, {0x0200, 0x0000, 0, 0x0A14});
        const Registers r = call_int(m, 0x10, {.ax = 0x1B00, .bx = 0, .di = 0x4000});
        EXPECT_EQ(r.al(), 0x1B);
        std::uint8_t st[64] = {};
        m.memory().read_block(layout::kHostDataSegment, 0x4000, st);
        auto word = [&](int at) { return st[at] | st[at + 1] << 8; };
        EXPECT_EQ(st[0x04], k.mode);
        EXPECT_EQ(word(0x05), bda16(m, KEEL_BDA(video_columns)));
        EXPECT_EQ(word(0x07), bda16(m, KEEL_BDA(video_page_size)));
        EXPECT_EQ(word(0x0B), 0x0A14);  // page 0's cursor
        EXPECT_EQ(word(0x1E), bda16(m, KEEL_BDA(crt_port)));
        EXPECT_EQ(st[0x22], bda8(m, KEEL_BDA(video_rows)) + 1);
        EXPECT_EQ(word(0x23), bda16(m, KEEL_BDA(char_height)));
        EXPECT_EQ(st[0x25], k.display);
        EXPECT_EQ(word(0x27), k.colours);
        EXPECT_EQ(st[0x29], k.pages);
        EXPECT_EQ(st[0x2A], k.scan_code);
        EXPECT_EQ(st[0x2D], k.flags);  // cursor emulation, blinking, monochrome
        EXPECT_EQ(st[0x31], 3);        // 256 KiB
        const FarAddress table{static_cast<std::uint16_t>(word(0)), static_cast<std::uint16_t>(word(2))};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.memory().peek8(table.linear() + i), k.modes[i]) << i;
        EXPECT_EQ(m.memory().peek8(table.linear() + 7), 0x07);  // 200, 350 and 400 lines
    }
    Machine ega(config_with(Adapter::kEga));
    ega.memory().write8(layout::kHostDataSegment, 0x4000, 0x99);
    EXPECT_EQ(call_int(ega, 0x10, {.ax = 0x1B00, .bx = 0, .di = 0x4000}).al(), 0x00);
    EXPECT_EQ(ega.memory().read8(layout::kHostDataSegment, 0x4000), 0x99);
}

// The cursor's lines in a 16-line cell: the mode set's and the emulated
// 6-7 are 13-14 (0Dh-0Eh); without the emulation the lines are the font's;
// and the screenshot draws the lines the CRT controller holds.
TEST(VideoBios, VgaCursorLinesAndTheirDrawing) {
    struct Case {
        std::uint16_t cx;
        bool emulation;
        std::uint8_t start, end;
    };
    Machine m(testing::test_config());
    EXPECT_EQ(m.video().crtc(devices::crtc::kCursorStart), 0x0D);
    EXPECT_EQ(m.video().crtc(devices::crtc::kCursorEnd), 0x0E);
    for (Case k : {Case{0x0607, true, 0x0D, 0x0E}, Case{0x0007, true, 0x00, 0x0E}, Case{0x0407, true, 0x0B, 0x0E},
                   Case{0x2607, true, 0x2D, 0x0E}, Case{0x0607, false, 0x06, 0x07},
                   Case{0x0E0F, true, 0x0E, 0x0F}}) {
        call_int(m, 0x10, {static_cast<std::uint16_t>(k.emulation ? 0x1200 : 0x1201), 0x0034});
        call_int(m, 0x10, {0x0100, 0, k.cx});
        EXPECT_EQ(m.video().crtc(devices::crtc::kCursorStart), k.start) << std::hex << k.cx;
        EXPECT_EQ(m.video().crtc(devices::crtc::kCursorEnd), k.end) << std::hex << k.cx;
        EXPECT_EQ(call_int(m, 0x10, {0x0300}).cx, k.cx) << "the data area keeps what was asked";
    }
    call_int(m, 0x10, {0x1200, 0x0034});
    call_int(m, 0x10, {0x0100, 0, 0x0607});
    const MachineVideo video(m.video());
    const front::Screen screen = front::take_snapshot(m.memory(), video);
    const auto& text = std::get<front::TextScreen>(screen);
    const front::Image image = front::draw_text(text, *rom_font(16));
    const front::Rgb lit = image.at(0, 13);
    EXPECT_NE(lit, image.at(0, 12));
    EXPECT_EQ(image.at(0, 14), lit);
    EXPECT_EQ(image.at(0, 15), image.at(0, 12));
    Machine ega(config_with(Adapter::kEga));
    EXPECT_EQ(ega.video().crtc(devices::crtc::kCursorStart), 0x0B);
    EXPECT_EQ(ega.video().crtc(devices::crtc::kCursorEnd), 0x0C);
}

// A scroll in a graphics mode keeps to a glyph's 16 lines whatever height a
// program put in 0040:0085, as drawing does.
TEST(VideoBios, GraphicsScrollKeepsToTheGlyphHeight) {
    Machine m(testing::test_config());
    call_int(m, 0x10, {0x0012});
    call_int(m, 0x10, {0x0C0F, 0, 0, 20});   // a dot in row 1, line 4
    call_int(m, 0x10, {0x0C0F, 0, 1, 300});  // one a 255-line row would move
    m.memory().write16(layout::kBiosDataSegment, KEEL_BDA(char_height), 0xFFFF);
    call_int(m, 0x10, {0x0601, 0, 0x0000, 0x1D4F});
    EXPECT_EQ(call_int(m, 0x10, {0x0D00, 0, 0, 4}).al(), 0x0F);
    EXPECT_EQ(call_int(m, 0x10, {0x0D00, 0, 1, 300 - 16}).al(), 0x0F);
    EXPECT_EQ(call_int(m, 0x10, {0x0D00, 0, 1, 300 - 255}).al(), 0x00);
}

TEST(VideoBios, BlinkThroughTheBiosAndTheModeControlPort) {
    Machine vga(testing::test_config());
    auto& v = vga.video();
    EXPECT_TRUE(v.blink_enabled());
    call_int(vga, 0x10, {0x1003, 0});
    EXPECT_FALSE(v.blink_enabled());
    EXPECT_EQ(bda8(vga, KEEL_BDA(crt_mode_control)) & 0x20, 0);
    call_int(vga, 0x10, {0x1003, 1});
    EXPECT_TRUE(v.blink_enabled());

    Machine cga(config_with(Adapter::kCga));
    EXPECT_TRUE(cga.video().blink_enabled());
    cga.out8(0x3D8, 0x09);
    EXPECT_FALSE(cga.video().blink_enabled());
    cga.out8(0x3D9, 0x15);
    EXPECT_EQ(cga.video().colour_select(), 0x15);
}

// Reading the status port resets the attribute controller's index/data
// flip-flop, so that the next write to 3C0h is an index.
TEST(VideoPorts, AttributeFlipFlopAndBlinkBit) {
    Machine m(testing::test_config());
    auto& v = m.video();
    m.out8(0x3C0, 0x05);  // leaves the flip-flop at "data"
    (void)m.in8(0x3DA);
    m.out8(0x3C0, 0x30);  // index 10h with palette access off
    m.out8(0x3C0, 0x00);  // mode control: blink off
    EXPECT_FALSE(v.blink_enabled());
    EXPECT_EQ(v.attribute(0x05), 0x05);  // the stray write was an index, not data
    m.out8(0x3C0, 0x31);                 // index 11h: overscan
    m.out8(0x3C0, 0x3F);
    m.out8(0x3C0, 0x11);
    EXPECT_EQ(m.in8(0x3C1), 0x3F);
    // The mode set restores the blink bit.
    call_int(m, 0x10, {0x0003});
    EXPECT_TRUE(v.blink_enabled());
    // The CRTC answers at 3D4h in colour modes, 3B4h in mode 7.
    m.out8(0x3D4, 0x0E);
    EXPECT_EQ(m.in8(0x3D5), 0x00);
    call_int(m, 0x10, {0x0007});
    EXPECT_EQ(m.in8(0x3D5), 0xFF);
    m.out8(0x3B4, 0x0A);
    EXPECT_EQ(m.in8(0x3B5), 0x0D);  // cursor start in the 16-line cell
}

TEST(VideoBios, DacRoundTripKeepsSixBits) {
    Machine m(testing::test_config());
    call_int(m, 0x10, {0x1010, 0x00C8, 0xFF2A, 0x3F00});  // red 3Fh, green FFh, blue 2Ah
    Registers r = call_int(m, 0x10, {0x1015, 0x00C8});
    EXPECT_EQ(r.dh(), 0x3F);
    EXPECT_EQ(r.ch(), 0x3F);
    EXPECT_EQ(r.cl(), 0x2A);
    // The same entry through the DAC ports.
    m.out8(0x3C7, 0xC8);
    EXPECT_EQ(m.in8(0x3C9), 0x3F);
    EXPECT_EQ(m.in8(0x3C9), 0x3F);
    EXPECT_EQ(m.in8(0x3C9), 0x2A);
    m.out8(0x3C8, 0x05);
    m.out8(0x3C9, 1);
    m.out8(0x3C9, 2);
    m.out8(0x3C9, 3);
    r = call_int(m, 0x10, {0x1015, 0x0005});
    EXPECT_EQ(r.dh(), 1);
    EXPECT_EQ(r.ch(), 2);
    EXPECT_EQ(r.cl(), 3);
    // EGA: no DAC function.
    Machine ega(config_with(Adapter::kEga));
    r = call_int(ega, 0x10, {0x1015, 0x0005, 0x1111, 0x2222});
    EXPECT_EQ(r.cx, 0x1111);
}

// --- Planar memory -------------------------------------------------------------

class Planar : public ::testing::Test {
  protected:
    Machine m{testing::test_config()};
    devices::VideoDevice& v = m.video();
    void SetUp() override { call_int(m, 0x10, {0x0010}); }
    void gc(std::uint8_t index, std::uint8_t value) {
        m.out16(0x3CE, static_cast<std::uint16_t>(index | (value << 8)));
    }
    void map_mask(std::uint8_t value) { m.out16(0x3C4, static_cast<std::uint16_t>(0x02 | (value << 8))); }
    std::uint8_t read(std::uint16_t off) { return m.memory().read8(layout::kGraphicsSegment, off); }
    void write(std::uint16_t off, std::uint8_t v8) { m.memory().write8(layout::kGraphicsSegment, off, v8); }
    void fill_planes(std::uint16_t off, std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
        v.set_plane_byte(0, off, p0);
        v.set_plane_byte(1, off, p1);
        v.set_plane_byte(2, off, p2);
        v.set_plane_byte(3, off, p3);
    }
};

TEST_F(Planar, WriteModes) {
    struct Case {
        const char* name;
        std::uint8_t mode, set_reset, enable, rotate, bit_mask, map, value;
        std::uint8_t want[4];
    } cases[] = {
        // Mode 0, plain: the byte into every plane of the map mask.
        {"mode 0", 0, 0, 0, 0, 0xFF, 0x0F, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
        {"mode 0 map mask", 0, 0, 0, 0, 0xFF, 0x05, 0xA5, {0xA5, 0x11, 0xA5, 0x33}},
        {"mode 0 set/reset", 0, 0x03, 0x0F, 0, 0xFF, 0x0F, 0x00, {0xFF, 0xFF, 0x00, 0x00}},
        {"mode 0 bit mask", 0, 0, 0, 0, 0x0F, 0x0F, 0xFF, {0x1F, 0x1F, 0x2F, 0x3F}},
        {"mode 0 rotate 4", 0, 0, 0, 0x04, 0xFF, 0x0F, 0x12, {0x21, 0x21, 0x21, 0x21}},
        {"mode 0 AND", 0, 0, 0, 0x08, 0xFF, 0x0F, 0x30, {0x10, 0x10, 0x20, 0x30}},
        {"mode 0 OR", 0, 0, 0, 0x10, 0xFF, 0x0F, 0x80, {0x90, 0x91, 0xA2, 0xB3}},
        {"mode 0 XOR", 0, 0, 0, 0x18, 0xFF, 0x0F, 0x11, {0x01, 0x00, 0x33, 0x22}},
        // Mode 1: the latches, whatever the data.
        {"mode 1", 1, 0, 0, 0, 0x00, 0x0F, 0x77, {0x10, 0x11, 0x22, 0x33}},
        // Mode 2: data bit p into plane p's masked pixels.
        {"mode 2", 2, 0, 0, 0, 0xF0, 0x0F, 0x05, {0xF0, 0x01, 0xF2, 0x03}},
        // Mode 3: set/reset through the rotated data AND the bit mask.
        {"mode 3", 3, 0x0A, 0, 0, 0x3C, 0x0F, 0x0F, {0x10, 0x1D, 0x22, 0x3F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_planes(100, 0x10, 0x11, 0x22, 0x33);
        gc(5, c.mode);
        gc(0, c.set_reset);
        gc(1, c.enable);
        gc(3, c.rotate);
        gc(8, c.bit_mask);
        map_mask(c.map);
        (void)read(100);  // load the latches
        write(100, c.value);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(v.plane_byte(p, 100), c.want[p]) << "plane " << p;
    }
}

TEST_F(Planar, ReadModes) {
    fill_planes(7, 0xF0, 0xCC, 0xAA, 0x0F);
    for (int p = 0; p < 4; ++p) {
        gc(4, static_cast<std::uint8_t>(p));
        EXPECT_EQ(read(7), v.plane_byte(p, 7));
    }
    // Read mode 1: pixels whose colour equals the compare value.
    gc(5, 0x08);
    gc(2, 0x0B);  // planes 0, 1, 3 set
    gc(7, 0x0F);
    // pixel colours from bit 7: plane bits (p0 p1 p2 p3)
    std::uint8_t want = 0;
    for (int b = 0; b < 8; ++b) {
        int colour = 0;
        for (int p = 0; p < 4; ++p) colour |= ((v.plane_byte(p, 7) >> b) & 1) << p;
        if (colour == 0x0B) want |= static_cast<std::uint8_t>(1 << b);
    }
    EXPECT_EQ(read(7), want);
    gc(7, 0x00);  // nothing counts: every pixel matches
    EXPECT_EQ(read(7), 0xFF);
    // A peek neither loads the latches nor changes anything.
    fill_planes(9, 1, 2, 3, 4);
    (void)read(9);  // the latches hold 1, 2, 3, 4
    (void)m.memory().peek8(linear(layout::kGraphicsSegment, 7));
    EXPECT_EQ(v.latch(0), 1);
}

// Characters in a planar mode are drawn from the int 43h font of the
// mode's height, in the colour BL, one byte a glyph line in each plane.
TEST_F(Planar, CharactersFromTheModesFont) {
    call_int(m, 0x10, {0x0200, 0, 0, 0x0102});  // row 1, column 2
    call_int(m, 0x10, {0x0941, 0x000E, 1});     // 'A' in yellow
    const auto font = bios::font8x14();
    for (int r = 0; r < 14; ++r) {
        const std::size_t off = static_cast<std::size_t>((14 + r) * 80 + 2);
        const std::uint8_t want = font['A' * 14 + r];
        EXPECT_EQ(v.plane_byte(0, off), 0) << r;
        for (int p = 1; p < 4; ++p) EXPECT_EQ(v.plane_byte(p, off), want) << r << " plane " << p;
    }
    EXPECT_EQ(call_int(m, 0x10, {0x0800}).al(), 'A');
    // With bit 7 the glyph is XORed in: the same 'A' again clears its
    // planes, and a 'B' in colour 1 lands in plane 0 alone.
    call_int(m, 0x10, {0x0941, 0x008E, 1});
    call_int(m, 0x10, {0x0942, 0x0081, 1});
    for (int r = 0; r < 14; ++r) {
        const std::size_t off = static_cast<std::size_t>((14 + r) * 80 + 2);
        EXPECT_EQ(v.plane_byte(0, off), font['B' * 14 + r]) << r;
        for (int p = 1; p < 4; ++p) EXPECT_EQ(v.plane_byte(p, off), 0) << r << " plane " << p;
    }
}

// A run of accesses through the A000h window (a block copy) does what the
// same accesses byte after byte do, whatever the card's settings: the same
// bytes read, the same latches after it, the same planes after a write.
TEST(VideoWindow, BlockAccessesDoWhatByteAccessesDo) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint8_t gc_mode, read_map, compare, dont_care, rotate, enable_set_reset, bit_mask, map_mask;
    } cases[] = {
        {"chain 4", 0x13, 0x40, 0, 0, 0x0F, 0, 0, 0xFF, 0x0F},
        {"chain 4, map mask 5", 0x13, 0x40, 0, 0, 0x0F, 0, 0, 0xFF, 0x05},
        {"read map 2, plain write", 0x12, 0x00, 2, 0, 0x0F, 0, 0, 0xFF, 0x0F},
        {"map mask B", 0x12, 0x00, 3, 0, 0x0F, 0, 0, 0xFF, 0x0B},
        {"read mode 1, bit mask", 0x12, 0x08, 0, 0x05, 0x0D, 0, 0, 0x3C, 0x0F},
        {"set/reset on plane 1", 0x12, 0x00, 1, 0, 0x0F, 0, 0x02, 0xFF, 0x0F},
        {"rotate 3, XOR", 0x12, 0x00, 0, 0, 0x0F, 0x1B, 0, 0xFF, 0x0F},
        {"write mode 2", 0x12, 0x02, 0, 0, 0x0F, 0, 0, 0xA5, 0x0F},
    };
    // From inside one page to past the next page's start, unaligned.
    constexpr std::uint16_t kStart = 0x3A31;
    constexpr std::size_t kCount = 0x1003;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> data(kCount);
        std::mt19937 rng(5);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        Machine by_block(testing::test_config()), by_byte(testing::test_config());
        for (Machine* m : {&by_block, &by_byte}) {
            call_int(*m, 0x10, {c.mode});
            std::mt19937 fill(9);
            for (int p = 0; p < 4; ++p)
                for (std::uint32_t off = 0; off < 0x10000; ++off)
                    m->video().set_plane_byte(p, static_cast<std::uint16_t>(off),
                                              static_cast<std::uint8_t>(fill()));
            const std::uint8_t gc[] = {0,    c.enable_set_reset, c.compare, c.rotate, c.read_map, c.gc_mode,
                                       0x05, c.dont_care,        c.bit_mask};
            for (int i = 0; i < 9; ++i) m->out16(0x3CE, static_cast<std::uint16_t>(i | gc[i] << 8));
            m->out16(0x3C4, static_cast<std::uint16_t>(0x02 | c.map_mask << 8));
        }
        std::vector<std::uint8_t> read_block(kCount), read_bytes(kCount);
        by_block.memory().read_block(layout::kGraphicsSegment, kStart, read_block);
        for (std::size_t i = 0; i < kCount; ++i)
            read_bytes[i] =
                by_byte.memory().read8(layout::kGraphicsSegment, static_cast<std::uint16_t>(kStart + i));
        EXPECT_EQ(read_block, read_bytes);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(by_block.video().latch(p), by_byte.video().latch(p)) << p;
        by_block.memory().write_block(layout::kGraphicsSegment, kStart, data);
        for (std::size_t i = 0; i < kCount; ++i)
            by_byte.memory().write8(layout::kGraphicsSegment, static_cast<std::uint16_t>(kStart + i),
                                    data[i]);
        EXPECT_TRUE(by_block.video().planes() == by_byte.video().planes());
    }
}

// Turning chain 4 on or off (mode 13h and its unchained form) changes how
// the window addresses the planes, never what they hold.
TEST(VideoWindow, ChainFourShowsTheSamePlanesAsPlanarAccess) {
    Machine m(testing::test_config());
    call_int(m, 0x10, {0x0012});
    std::mt19937 rng(3);
    for (int p = 0; p < 4; ++p)
        for (std::uint32_t off = 0; off < 0x10000; ++off)
            m.video().set_plane_byte(p, static_cast<std::uint16_t>(off), static_cast<std::uint8_t>(rng()));
    const auto planes = m.video().planes();
    m.out16(0x3C4, 0x0E04);  // memory mode: chain 4
    for (std::uint32_t a = 0; a < 0x10000; a += 251)
        ASSERT_EQ(m.memory().read8(layout::kGraphicsSegment, static_cast<std::uint16_t>(a)),
                  planes[a & 3][a & ~3u])
            << a;
    EXPECT_TRUE(m.video().planes() == planes);
    m.memory().write8(layout::kGraphicsSegment, 0x1235, 0x5A);  // plane 1, byte 1234h
    m.out16(0x3C4, 0x0604);                                     // chain 4 off again
    m.out16(0x3CE, 0x0104);                                     // read plane 1
    EXPECT_EQ(m.memory().read8(layout::kGraphicsSegment, 0x1234), 0x5A);
    m.out16(0x3CE, 0x0304);
    EXPECT_EQ(m.memory().read8(layout::kGraphicsSegment, 0x7777), planes[3][0x7777]);
}

// A run of a plane's bytes copied or filled at once is what byte after
// byte would give: overlapping both ways, wrapping at the plane's end, and
// with chain 4 on.
TEST(VideoWindow, PlaneRunsDoWhatBytesDo) {
    struct Case {
        std::uint16_t to, from, count;
        bool chained;
    } cases[] = {{0x100, 0x180, 0x200, false},
                 {0x180, 0x100, 0x200, false},
                 {0xFFF0, 0x20, 0x40, false},
                 {0x10, 0xFFE0, 0x40, false},
                 {0x200, 0x300, 0x150, true}};
    for (const Case& c : cases) {
        Machine m(testing::test_config());
        call_int(m, 0x10, {0x0012});
        if (c.chained) m.out16(0x3C4, 0x0E04);
        std::mt19937 rng(4);
        for (std::uint32_t off = 0; off < 0x10000; ++off)
            m.video().set_plane_byte(2, static_cast<std::uint16_t>(off), static_cast<std::uint8_t>(rng()));
        std::vector<std::uint8_t> want(0x10000), run(c.count);
        for (std::uint32_t off = 0; off < 0x10000; ++off)
            want[off] = m.video().plane_byte(2, static_cast<std::uint16_t>(off));
        for (std::uint16_t i = 0; i < c.count; ++i) run[i] = want[static_cast<std::uint16_t>(c.from + i)];
        for (std::uint16_t i = 0; i < c.count; ++i) want[static_cast<std::uint16_t>(c.to + i)] = run[i];
        m.video().copy_plane_bytes(2, c.to, c.from, c.count);
        for (std::uint32_t off = 0; off < 0x10000; ++off)
            ASSERT_EQ(m.video().plane_byte(2, static_cast<std::uint16_t>(off)), want[off])
                << c.to << " " << off;
        m.video().fill_plane_bytes(2, c.from, c.count, 0xA5);
        for (std::uint16_t i = 0; i < c.count; ++i) want[static_cast<std::uint16_t>(c.from + i)] = 0xA5;
        for (std::uint32_t off = 0; off < 0x10000; ++off)
            ASSERT_EQ(m.video().plane_byte(2, static_cast<std::uint16_t>(off)), want[off])
                << c.from << " " << off;
    }
}

TEST(Mode13, LinearBytesRoundTrip) {
    Machine m(testing::test_config());
    call_int(m, 0x10, {0x0013});
    for (std::uint16_t off : {0, 1, 2, 3, 319, 63999})
        m.memory().write8(layout::kGraphicsSegment, off, static_cast<std::uint8_t>(off * 7));
    for (std::uint16_t off : {0, 1, 2, 3, 319, 63999})
        EXPECT_EQ(m.memory().read8(layout::kGraphicsSegment, off), static_cast<std::uint8_t>(off * 7));
    call_int(m, 0x10, {0x0C2A, 0, 10, 20});  // pixel (10, 20)
    EXPECT_EQ(m.memory().read8(layout::kGraphicsSegment, 20 * 320 + 10), 0x2A);
    EXPECT_EQ(call_int(m, 0x10, {0x0D00, 0, 10, 20}).al(), 0x2A);
}

TEST(CgaGraphics, PixelsInTheTwoBanks) {
    Machine m(config_with(Adapter::kCga));
    call_int(m, 0x10, {0x0004});
    call_int(m, 0x10, {0x0C03, 0, 0, 0});  // (0,0) colour 3
    call_int(m, 0x10, {0x0C02, 0, 5, 1});  // (5,1) colour 2: odd bank
    EXPECT_EQ(m.memory().read8(kB800, 0), 0xC0);
    EXPECT_EQ(m.memory().read8(kB800, 0x2001), 0x20);
    EXPECT_EQ(call_int(m, 0x10, {0x0D00, 0, 5, 1}).al(), 2);
    // Teletype in graphics draws the ROM glyph.
    call_int(m, 0x10, {0x0200, 0, 0, 0x0001});
    call_int(m, 0x10, {0x0E41, 0x0003});
    call_int(m, 0x10, {0x0200, 0, 0, 0x0001});
    EXPECT_EQ(call_int(m, 0x10, {0x0800}).al(), 'A');
}

TEST(Hercules, ConfigurationSwitchMapsPageOne) {
    Machine m(config_with(Adapter::kHercules));
    m.memory().write8(0xB800, 0, 0x5A);
    EXPECT_EQ(m.memory().read8(0xB800, 0), 0xFF);  // page 1 not mapped
    m.out8(0x3B8, 0x0A);                           // graphics refused while not allowed
    EXPECT_EQ(m.video().mode_control() & 0x02, 0);
    m.out8(0x3BF, 0x01);
    m.out8(0x3B8, 0x8A);  // page 1 refused while it is not mapped
    EXPECT_EQ(m.video().mode_control(), 0x0A);
    m.out8(0x3BF, 0x03);
    m.out8(0x3B8, 0x8A);
    EXPECT_EQ(m.video().mode_control(), 0x8A);
    m.out8(0x3B8, 0x0A);
    m.memory().write8(0xB800, 0, 0x5A);
    EXPECT_EQ(m.memory().read8(0xB800, 0), 0x5A);
    m.out8(0x3B4, 0x01);
    m.out8(0x3B5, 45);
    EXPECT_EQ(m.in8(0x3B5), 45);
    // Bit 7 of the status port changes within a frame on a Hercules card
    // and never on an MDA.
    auto bit7_changes = [](Machine& mm) {
        const std::uint8_t first = mm.in8(0x3BA) & 0x80;
        for (int i = 0; i < 20000; ++i)
            if ((mm.in8(0x3BA) & 0x80) != first) return true;
        return false;
    };
    EXPECT_TRUE(bit7_changes(m));
    Machine mda(config_with(Adapter::kMda));
    EXPECT_FALSE(bit7_changes(mda));
}

// The status port follows machine time: a retrace wait always ends, and
// vertical retrace comes at the frame rate.
TEST(VideoStatus, RetraceFollowsTheClock) {
    struct Case {
        Adapter adapter;
        std::uint8_t mode;
        int frames;
    } cases[] = {{Adapter::kCga, 3, 60},
                 {Adapter::kVga, 3, 70},
                 {Adapter::kVga, 0x12, 60},
                 {Adapter::kEga, 3, 60},
                 {Adapter::kMda, 7, 50}};
    for (const Case& c : cases) {
        Machine m(config_with(c.adapter));
        call_int(m, 0x10, {c.mode});
        const std::uint16_t status = static_cast<std::uint16_t>(bda16(m, KEEL_BDA(crt_port)) + 6);
        int reads = 0;
        while ((m.in8(status) & 1) && reads < 100000) ++reads;
        while (!(m.in8(status) & 1) && reads < 100000) ++reads;
        EXPECT_LT(reads, 100000);
        // Count vertical retrace starts over one second of machine time.
        const std::uint64_t end = m.clock().now() + Clock::kHz;
        int frames = 0;
        bool was = false;
        while (m.clock().now() < end) {
            const bool now = (m.in8(status) & 0x08) != 0;
            if (now && !was) ++frames;
            was = now;
        }
        EXPECT_NEAR(frames, c.frames, 2) << static_cast<int>(c.adapter) << " mode " << int(c.mode);
    }
}

TEST(RomFonts, PatternsInPlace) {
    Machine m(testing::test_config());
    // The 8x8 pattern of 'A' at F000:FA6E + 8 * 41h matches the full set.
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(m.memory().read8(0xF000, static_cast<std::uint16_t>(0xFA6E + 8 * 'A' + r)),
                  bios::font8x8()[8 * 'A' + r]);
    EXPECT_NE(bios::font8x8()[8 * 'A' + 1], 0);
    EXPECT_EQ(m.memory().read8(0xC000, 0), 0x55);
    // ROM ignores writes.
    m.memory().write8(0xF000, 0xFA6E + 8 * 'A', 0x00);
    EXPECT_EQ(m.memory().read8(0xF000, 0xFA6E + 8 * 'A'), bios::font8x8()[8 * 'A']);
}

}  // namespace
}  // namespace keel
