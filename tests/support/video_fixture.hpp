#pragma once
// The text-screen tests run on the machine's own adapters and video BIOS: a
// colour adapter (a VGA unless a test asks for another card) in mode 3 or a
// monochrome one (an MDA unless asked) in mode 7, set by int 10h function
// 00h. A spy in front of the video BIOS records each int 10h call, and a
// port observer records every read of the CRT status port, with the
// machine time, the interrupt flag and how many watched cells had changed
// by then, and every write of the mode control register.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/data_area.hpp"
#include "platform/bios/fonts.hpp"
#include "platform/layout.hpp"
#include "platform/ports.hpp"
#include "support/machine_fixture.hpp"

namespace keel::testing {

enum class Adapter { kColour, kMono };
inline std::string adapter_name(const ::testing::TestParamInfo<Adapter>& info) {
    return info.param == Adapter::kColour ? "Colour" : "Mono";
}
// The display card of the configuration.
using Card = MachineConfig::VideoSettings::Adapter;

// What a program sees of the CRT status port and the mode control register.
class CrtWatch final : public PortObserver {
  public:
    struct Read {
        bool interrupts_enabled;
        std::uint32_t changed_cells;  // watched cells that differ from their first contents
        std::uint8_t value;
        std::uint64_t time;  // machine clock
    };
    // The reads of one wait for the retrace: the bit set or clear, then
    // clear until it is seen set.
    using Wait = std::vector<Read>;

    void port_access(const PortAccess& a) override {
        if (a.out) {
            if (a.port == base_ + 4) mode_control_writes_.push_back(a.value);
        } else if (a.port == base_ + 6) {
            reads_.push_back(Read{m_->interrupts_enabled(), changed(), a.value, m_->clock().now()});
        }
    }

    void attach(Machine& m, std::uint16_t crt_base) {
        m_ = &m;
        base_ = crt_base;
        clear();
        mode_control_writes_.clear();
        watched_.clear();
        m.ports().set_observer(this);
    }
    // Cells whose change each read records: count cells from seg:off.
    void watch(std::uint16_t segment, std::uint16_t offset, std::uint32_t count) {
        watch_segment_ = segment;
        watch_offset_ = offset;
        watched_.assign(2 * count, 0);
        m_->memory().peek_block(segment, offset, watched_);
    }
    const std::vector<Read>& reads() const { return reads_; }
    // The complete waits the reads show, in order: each ends on a read with
    // bit 0 set that follows one with it clear.
    std::vector<Wait> waits() const;
    const std::vector<std::uint8_t>& mode_control_writes() const { return mode_control_writes_; }
    void clear() { reads_.clear(); }

  private:
    std::uint32_t changed() const;

    Machine* m_ = nullptr;
    std::uint16_t base_ = 0x3D4;
    std::vector<Read> reads_;
    std::vector<std::uint8_t> mode_control_writes_;
    std::uint16_t watch_segment_ = 0, watch_offset_ = 0;
    std::vector<std::uint8_t> watched_;
};

// A spy in front of the video BIOS: the registers of every int 10h call on
// its way there.
class VideoBiosCalls final : public NativeCode {
  public:
    std::vector<Registers> in;

    // Puts the spy in front of the machine's int 10h handler, with nothing
    // seen yet.
    void install(Machine& m);
    void run(Machine& m, Registers& r) override;
    // The calls of one function (AH), in order.
    std::vector<Registers> of(std::uint8_t function) const {
        std::vector<Registers> c;
        for (const Registers& r : in)
            if (r.ah() == function) c.push_back(r);
        return c;
    }

  private:
    FarAddress bios_{};
};

class VideoTest : public MachineTest {
  protected:
    CrtWatch status;
    VideoBiosCalls video_bios;

    void TearDown() override {
        if (m) m->ports().set_observer(nullptr);
        MachineTest::TearDown();
    }

    // A machine with this kind of adapter, powered on afresh, in mode 3 or
    // mode 7. Without a card: a VGA for colour, an MDA for monochrome; an
    // EGA or VGA named for monochrome gets a monochrome monitor.
    void power_on_video(Adapter adapter, std::optional<Card> card = std::nullopt);
    // Takes the adapter off the port bus: its ports then read FFh, as an
    // empty bus.
    void remove_status_port();

    // Every int 10h call since power_on_video().
    const VideoBiosCalls& bios_calls() { return video_bios; }

    Adapter adapter() const { return adapter_; }
    bool colour() const { return adapter_ == Adapter::kColour; }
    std::uint16_t video_segment() const {
        return colour() ? layout::kColourTextSegment : layout::kMonoTextSegment;
    }
    // Row r (0-7) of the ROM's 8x8 pattern of character code c (0-127).
    std::uint8_t font_row(std::uint8_t code, int r) {
        return m->memory().peek8(bios::kRomFont8Low.linear() + 8u * code + static_cast<std::uint32_t>(r));
    }

    // Cells of the screen, 1-based, on a page as a colour adapter lays it
    // out (4096 bytes apart).
    std::uint16_t cell_offset(int row, int column, int page = 0) const {
        return static_cast<std::uint16_t>(page * 4096 + ((row - 1) * 80 + (column - 1)) * 2);
    }
    std::uint16_t cell(int row, int column, int page = 0) {
        return m->memory().peek16(video_segment(), cell_offset(row, column, page));
    }
    void put_cell(int row, int column, std::uint16_t value, int page = 0) {
        m->memory().write16(video_segment(), cell_offset(row, column, page), value);
    }

    // The whole 64 KiB from B000:0000, both text segments: what a routine
    // may and may not have changed.
    std::vector<std::uint8_t> video_snapshot() {
        std::vector<std::uint8_t> v(0x10000);
        m->memory().peek_block(layout::kMonoTextSegment, 0, v);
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
