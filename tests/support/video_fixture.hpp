#pragma once
// A test double of the video side of the PC for the text-screen tests: the
// BIOS data area as the BIOS leaves it after setting mode 3 (colour) or
// mode 7 (monochrome), a stand-in CRT status port whose retrace bit toggles
// on every read and that records each read, a stand-in for the few int 10h
// functions the routines call, and an invented 8x8 font in the ROM. All of
// it is set up by power_on_video(); test bodies only use what it leaves.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "support/machine_fixture.hpp"

namespace keel::testing {

enum class Adapter { kColour, kMono };
inline std::string adapter_name(const ::testing::TestParamInfo<Adapter>& info) {
    return info.param == Adapter::kColour ? "Colour" : "Mono";
}

// The pattern row r of character code c in the stand-in ROM font.
constexpr std::uint8_t font_row(std::uint8_t code, int r) {
    return static_cast<std::uint8_t>((code * 37 + r * 59 + 0x5A) ^ (r & 1 ? 0x81 : 0x18));
}
constexpr std::uint16_t kRomFontOffset = 0xFA6E;

// The CRT status register at base + 6 and the mode control register at
// base + 4. Bit 0 of the status reads 0, 1, 0, 1, ... from power-on.
class StatusPortStub : public PortDevice {
  public:
    struct Read {
        bool interrupts_enabled;
        std::uint32_t changed_cells;  // watched cells that differ from their first contents
    };

    explicit StatusPortStub(Machine& m) : m_(m) {}

    std::uint8_t in(std::uint16_t port) override {
        if (port != base_ + 6) return 0xFF;
        reads_.push_back(Read{m_.interrupts_enabled(), changed()});
        const std::uint8_t bit = phase_;
        phase_ ^= 1;
        return bit;
    }
    void out(std::uint16_t port, std::uint8_t value) override {
        if (port == base_ + 4) mode_control_writes_.push_back(value);
    }
    std::uint8_t peek(std::uint16_t) const override { return phase_; }

    void set_base(std::uint16_t base) { base_ = base; }
    // Cells whose change each read records: count cells from seg:off.
    void watch(std::uint16_t segment, std::uint16_t offset, std::uint32_t count) {
        watch_segment_ = segment;
        watch_offset_ = offset;
        watched_.assign(2 * count, 0);
        m_.memory().peek_block(segment, offset, watched_);
    }
    const std::vector<Read>& reads() const { return reads_; }
    const std::vector<std::uint8_t>& mode_control_writes() const { return mode_control_writes_; }
    void clear() { reads_.clear(); }

  private:
    std::uint32_t changed() const {
        std::uint32_t n = 0;
        for (std::size_t i = 0; i < watched_.size(); i += 2) {
            const auto at = static_cast<std::uint16_t>(watch_offset_ + i);
            if (m_.memory().peek16(watch_segment_, at) != (watched_[i] | (watched_[i + 1] << 8))) ++n;
        }
        return n;
    }

    Machine& m_;
    std::uint16_t base_ = 0x3D4;
    std::uint8_t phase_ = 0;
    std::vector<Read> reads_;
    std::vector<std::uint8_t> mode_control_writes_;
    std::uint16_t watch_segment_ = 0, watch_offset_ = 0;
    std::vector<std::uint8_t> watched_;
};

// What the stand-in video BIOS answers and what it was asked.
struct VideoBiosStub {
    bool ega = false;                          // answers int 10h 12h, BL = 10h
    std::uint8_t ega_monitor = 0;              // BH: 0 colour, 1 monochrome
    std::uint8_t ega_memory = 3;               // BL: 0-3, 64 KiB steps
    bool vga = false;                          // answers int 10h 1A00h
    std::vector<std::uint8_t> blink_requests;  // BL of each 1003h
};

void install_video_bios_stub(Machine& m);

class VideoTest : public HostTest {
  protected:
    StatusPortStub status{m};

    // The machine as the BIOS leaves it after setting the text mode.
    void power_on_video(Adapter adapter);
    // Takes the status port away: reads then give FFh, as an empty bus.
    void remove_status_port() { m.ports().detach(&status); }

    Adapter adapter() const { return adapter_; }
    bool colour() const { return adapter_ == Adapter::kColour; }
    std::uint16_t video_segment() const {
        return colour() ? layout::kColourTextSegment : layout::kMonoTextSegment;
    }
    VideoBiosStub& bios_stub() { return m.state<VideoBiosStub>(); }

    // Cells of the screen, 1-based, on a page as a colour adapter lays it
    // out (4096 bytes apart).
    std::uint16_t cell_offset(int row, int column, int page = 0) const {
        return static_cast<std::uint16_t>(page * 4096 + ((row - 1) * 80 + (column - 1)) * 2);
    }
    std::uint16_t cell(int row, int column, int page = 0) {
        return m.memory().peek16(video_segment(), cell_offset(row, column, page));
    }
    void put_cell(int row, int column, std::uint16_t value, int page = 0) {
        m.memory().write16(video_segment(), cell_offset(row, column, page), value);
    }

    // The whole 64 KiB from B000:0000, both text segments: what a routine
    // may and may not have changed.
    std::vector<std::uint8_t> video_snapshot() {
        std::vector<std::uint8_t> v(0x10000);
        m.memory().peek_block(layout::kMonoTextSegment, 0, v);
        return v;
    }
    // Sets a cell in a snapshot, as video_snapshot() indexes it.
    void expect_cell(std::vector<std::uint8_t>& snap, std::uint16_t offset, std::uint16_t value) {
        const std::size_t base = colour() ? 0x8000 : 0;
        snap[base + offset] = static_cast<std::uint8_t>(value);
        snap[base + offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void expect_byte(std::vector<std::uint8_t>& snap, std::uint16_t offset, std::uint8_t value) {
        snap[(colour() ? 0x8000 : 0) + offset] = value;
    }
    // Fills the visible text memory with random cells (fixed seed).
    void scramble_screen(unsigned seed);

    Argument i(int value) { return Argument::integer(integer(static_cast<std::int16_t>(value))); }

  private:
    Adapter adapter_ = Adapter::kColour;
};

}  // namespace keel::testing
