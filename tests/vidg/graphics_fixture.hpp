#pragma once
// The graphics tests: a machine with the display card a test names, put in
// a BIOS mode by int 10h as a program would, the routines called by name
// through the host with the frame a program's CALL makes, and the test's
// own model of where the screens keep their pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/devices/video.hpp"
#include "support/machine_fixture.hpp"

namespace keel::testing {

using Bytes = std::vector<std::uint8_t>;
using Card = MachineConfig::VideoSettings::Adapter;

// One glyph: 8 lines, top first, bit 7 leftmost.
using Glyph8 = std::array<std::uint8_t, 8>;

// --- The model --------------------------------------------------------------

// The byte that holds the leftmost pixel of scan line y, from the start of
// the screen: the CGA's two banks (even lines, then odd ones 8192 bytes on,
// 80 bytes a line), the Hercules card's four (line y in bank y mod 4, 8192
// bytes a bank, 90 bytes a line), a planar mode's one (its columns a line).
inline std::uint16_t cga_line(int y) {
    return static_cast<std::uint16_t>((y % 2) * 8192 + (y / 2) * 80);
}
inline std::uint16_t hercules_line(int y) {
    return static_cast<std::uint16_t>((y % 4) * 8192 + (y / 4) * 90);
}

// Four two-bit pixels in a byte, the leftmost in bits 7-6.
inline std::uint8_t four_pixels(int p0, int p1, int p2, int p3) {
    return static_cast<std::uint8_t>((p0 & 3) << 6 | (p1 & 3) << 4 | (p2 & 3) << 2 | (p3 & 3));
}

// The system ROM's 8x8 glyph of a code as the printers find it: at linear
// address FFA6Eh + 8 x code, which past code 127 runs on through the ROM
// and past the top of the first mebibyte wraps to its bottom.
inline Glyph8 rom_printer_glyph(const Machine& m, std::uint8_t code) {
    Glyph8 g;
    for (std::uint32_t k = 0; k < 8; ++k) g[k] = m.memory().peek8((0xFFA6Eu + 8u * code + k) & 0xFFFFFu);
    return g;
}

// --- The fixture ------------------------------------------------------------

class GraphicsTest : public MachineTest {
  public:
    // An INTEGER argument by its value, or a string argument by its text.
    struct Arg {
        std::variant<int, std::string> v;
        Arg(int value) : v(value) {}
        Arg(const char* text) : v(std::string(text)) {}
        Arg(std::string text) : v(std::move(text)) {}
    };

  protected:
    void powered_on() override {
        integers_.clear();
        strings_.clear();
    }

    // A machine with this card, in this BIOS mode.
    void power_on(Card card, std::uint8_t mode) {
        MachineConfig c = test_config();
        c.video.adapter = card;
        reboot(c);
        call_int(0x10, {mode});
    }

    // Calls a routine with its arguments in the same variables every time
    // (the k-th INTEGER in the k-th INTEGER variable), so that any number
    // of calls fit in the data segment; a FUNCTION's value comes back.
    std::optional<std::int16_t> call(std::string_view name, std::initializer_list<Arg> args) {
        std::vector<Argument> a;
        std::size_t ni = 0, ns = 0;
        for (const Arg& arg : args) {
            if (const int* v = std::get_if<int>(&arg.v)) {
                if (ni == integers_.size()) integers_.push_back(integer());
                integers_[ni].set(*m, static_cast<std::int16_t>(*v));
                a.push_back(Argument::integer(integers_[ni++]));
            } else {
                if (ns == strings_.size()) strings_.push_back(str(""));
                ds().assign(strings_[ns], std::get<std::string>(arg.v));
                a.push_back(Argument::string(strings_[ns++]));
            }
        }
        return host->call(name, a);
    }
    // The k-th INTEGER argument of the last call, as the routine left it.
    std::int16_t integer_argument(std::size_t k) { return integers_.at(k).get(*m); }

    Bytes bytes(std::uint16_t segment, std::uint16_t offset, std::uint32_t count) {
        Bytes b(count);
        m->memory().peek_block(segment, offset, b);
        return b;
    }
    Bytes segment_bytes(std::uint16_t segment) { return bytes(segment, 0, 0x10000); }
    // Random bytes (a fixed seed) into plain memory.
    void scramble(std::uint16_t segment, std::uint16_t offset, std::uint32_t count, unsigned seed) {
        std::mt19937 rng(seed);
        Bytes b(count);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        m->memory().write_block(segment, offset, b);
    }
    // Random bytes in all four display planes.
    void scramble_planes(unsigned seed) {
        std::mt19937 rng(seed);
        for (int p = 0; p < 4; ++p)
            for (std::uint32_t off = 0; off < 0x10000; ++off)
                m->video().set_plane_byte(p, static_cast<std::uint16_t>(off),
                                          static_cast<std::uint8_t>(rng()));
    }
    devices::VideoDevice::Planes planes() { return m->video().planes(); }

  private:
    std::vector<IntegerRef> integers_;
    std::vector<StringRef> strings_;
};

}  // namespace keel::testing
