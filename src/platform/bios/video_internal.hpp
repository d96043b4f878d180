#pragma once
// What the video BIOS's two files share: the adapter's class and the screen
// as the BIOS data area describes it. Private to platform/bios.

#include <cstdint>
#include <optional>

#include "platform/bios/video_modes.hpp"
#include "platform/machine.hpp"

namespace keel::bios::video_bios {

using Adapter = MachineConfig::VideoSettings::Adapter;
inline bool ega_class(Machine& m) {
    Adapter a = m.config().video.adapter;
    return a == Adapter::kEga || a == Adapter::kVga;
}
inline bool is_vga(Machine& m) {
    return m.config().video.adapter == Adapter::kVga;
}

// The screen as the data area describes it.
struct Screen {
    VideoMode mode;
    int columns, rows;
    std::uint16_t page_size;
    int pages;
};

inline std::optional<Screen> screen(Machine& m) {
    std::optional<VideoMode> mode = current_mode(m);
    if (!mode) return std::nullopt;
    Screen s{*mode, std::max<int>(1, bda8(m, KEEL_BDA(video_columns))), bda8(m, KEEL_BDA(video_rows)) + 1,
             bda16(m, KEEL_BDA(video_page_size)), 1};
    if (s.rows < 2) s.rows = 25;
    s.pages = mode_pages(m.config().video.adapter, *mode, m.config().video.memory_kib);
    return s;
}

inline std::uint16_t cursor_of(Machine& m, int page) {
    return bda16(m, static_cast<std::uint16_t>(KEEL_BDA(cursor_position) + 2 * (page & 7)));
}

// The EGA's and VGA's functions (video_ega.cpp).
void palette(Machine& m, Registers& r);              // AH = 10h
void character_generator(Machine& m, Registers& r);  // AH = 11h
void alternate_select(Machine& m, Registers& r);     // AH = 12h
void display_combination(Machine& m, Registers& r);  // AH = 1Ah
void functionality_state(Machine& m, Registers& r);  // AH = 1Bh
// The static functionality table that 1Bh's record points to, in the video ROM.
void write_static_functionality(Machine& m);

}  // namespace keel::bios::video_bios
