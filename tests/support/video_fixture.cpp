#include "support/video_fixture.hpp"

#include <random>

namespace keel::testing {
namespace {

constexpr std::uint16_t kBda = layout::kBiosDataSegment;

std::uint16_t bda16(Machine& m, std::uint16_t at) {
    return m.memory().read16(kBda, at);
}

// Where a cell of a page lies, as the BIOS addresses it.
std::uint16_t bios_cell(Machine& m, std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    const bool colour = m.memory().read8(kBda, KEEL_BDA(crt_port)) == 0xD4;
    const std::uint16_t start =
        colour ? static_cast<std::uint16_t>(page * bda16(m, KEEL_BDA(video_page_size))) : 0;
    return static_cast<std::uint16_t>(start + (row * bda16(m, KEEL_BDA(video_columns)) + column) * 2);
}
std::uint16_t bios_segment(Machine& m) {
    return m.memory().read8(kBda, KEEL_BDA(crt_port)) == 0xD4 ? layout::kColourTextSegment
                                                              : layout::kMonoTextSegment;
}
std::uint16_t cursor_field(std::uint8_t page) {
    return static_cast<std::uint16_t>(KEEL_BDA(cursor_position) + 2 * (page & 7));
}

// The int 10h functions the text-screen routines call, no more.
void video_bios_stub(Machine& m, Registers& r) {
    VideoBiosStub& s = m.state<VideoBiosStub>();
    Memory& mem = m.memory();
    switch (r.ah()) {
        case 0x02:
            mem.write16(kBda, cursor_field(r.bh()), static_cast<std::uint16_t>(r.dh() << 8 | r.dl()));
            break;
        case 0x03: {
            const std::uint16_t pos = mem.read16(kBda, cursor_field(r.bh()));
            r.dx = pos;
            r.set_ch(mem.read8(kBda, KEEL_BDA(cursor_start)));
            r.set_cl(mem.read8(kBda, KEEL_BDA(cursor_end)));
            break;
        }
        case 0x08: {
            const std::uint16_t pos = mem.read16(kBda, cursor_field(r.bh()));
            r.ax = mem.read16(bios_segment(m), bios_cell(m, r.bh(), pos >> 8, pos & 0xFF));
            break;
        }
        case 0x09: {
            const std::uint16_t pos = mem.read16(kBda, cursor_field(r.bh()));
            std::uint16_t at = bios_cell(m, r.bh(), pos >> 8, pos & 0xFF);
            for (std::uint16_t n = 0; n < r.cx; ++n, at = static_cast<std::uint16_t>(at + 2))
                mem.write16(bios_segment(m), at, static_cast<std::uint16_t>(r.al() | r.bl() << 8));
            break;
        }
        case 0x0E: {
            const std::uint8_t page = mem.read8(kBda, KEEL_BDA(active_page));
            const std::uint16_t pos = mem.read16(kBda, cursor_field(page));
            std::uint8_t row = pos >> 8, column = pos & 0xFF;
            mem.write8(bios_segment(m), bios_cell(m, page, row, column), r.al());
            if (++column == bda16(m, KEEL_BDA(video_columns))) column = 0, ++row;
            mem.write16(kBda, cursor_field(page), static_cast<std::uint16_t>(row << 8 | column));
            break;
        }
        case 0x0F:
            r.set_al(mem.read8(kBda, KEEL_BDA(video_mode)));
            r.set_ah(mem.read8(kBda, KEEL_BDA(video_columns)));
            r.set_bh(mem.read8(kBda, KEEL_BDA(active_page)));
            break;
        case 0x10:
            if (r.al() == 0x03 && s.ega) s.blink_requests.push_back(r.bl());
            break;
        case 0x12:
            if (r.bl() == 0x10 && s.ega) {
                r.set_bh(s.ega_monitor);
                r.set_bl(s.ega_memory);
            }
            break;
        case 0x1A:
            if (r.al() == 0x00 && s.vga) {
                r.set_al(0x1A);
                r.set_bl(0x08);
            }
            break;
        default:
            break;
    }
}

}  // namespace

void install_video_bios_stub(Machine& m) {
    m.set_vector(0x10, m.install_native(layout::kBiosSegment, video_bios_stub, "test: video BIOS stand-in"));
}

void VideoTest::power_on_video(Adapter adapter) {
    adapter_ = adapter;
    const bool c = colour();
    Memory& mem = m.memory();
    // BIOS data area after int 10h function 00h, mode 3 or mode 7 (IBM PC
    // AT Technical Reference, "VIDEO_IO" SET_MODE).
    mem.write8(kBda, KEEL_BDA(video_mode), c ? 3 : 7);
    mem.write16(kBda, KEEL_BDA(video_columns), 80);
    mem.write16(kBda, KEEL_BDA(video_page_size), 4096);
    mem.write16(kBda, KEEL_BDA(video_page_start), 0);
    for (int p = 0; p < 8; ++p) mem.write16(kBda, cursor_field(static_cast<std::uint8_t>(p)), 0);
    mem.write8(kBda, KEEL_BDA(cursor_start), c ? 6 : 11);
    mem.write8(kBda, KEEL_BDA(cursor_end), c ? 7 : 12);
    mem.write8(kBda, KEEL_BDA(active_page), 0);
    mem.write16(kBda, KEEL_BDA(crt_port), c ? 0x3D4 : 0x3B4);
    mem.write8(kBda, KEEL_BDA(crt_mode_control), 0x29);
    mem.write8(kBda, KEEL_BDA(crt_palette), c ? 0x30 : 0);
    mem.write8(kBda, KEEL_BDA(video_rows), 24);
    mem.write16(kBda, KEEL_BDA(char_height), c ? 8 : 14);
    mem.write8(kBda, KEEL_BDA(ega_info), 0);
    // The mode set clears the adapter's text memory to white-on-black blanks.
    const std::uint16_t seg = c ? layout::kColourTextSegment : layout::kMonoTextSegment;
    const std::uint16_t size = c ? 0x4000 : 0x1000;
    for (std::uint16_t at = 0; at < size; at = static_cast<std::uint16_t>(at + 2))
        mem.write16(seg, at, 0x0720);
    // The stand-in ROM font, codes 0-127.
    for (int code = 0; code < 128; ++code)
        for (int r = 0; r < 8; ++r)
            *mem.storage(
                linear(layout::kBiosSegment, static_cast<std::uint16_t>(kRomFontOffset + 8 * code + r))) =
                font_row(static_cast<std::uint8_t>(code), r);

    const std::uint16_t base = c ? 0x3D4 : 0x3B4;
    status.set_base(base);
    const PortRange ports[] = {{static_cast<std::uint16_t>(base + 4), 1},
                               {static_cast<std::uint16_t>(base + 6), 1}};
    m.ports().attach(&status, ports);
    install_video_bios_stub(m);
}

void VideoTest::scramble_screen(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(colour() ? 0x4000 : 0x1000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    m.memory().write_block(video_segment(), 0, bytes);
}

}  // namespace keel::testing
