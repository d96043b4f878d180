#pragma once
// The MEM routines' tests: calls by name with INTEGER temporaries, far
// bytes read and written by the test, and the test's own view of the
// expanded memory manager through int 67h, as a program that maps pages
// itself has it.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string_view>
#include <vector>

#include "support/machine_fixture.hpp"

namespace keel::testing {

class MemTest : public MachineTest {
  public:
    static constexpr std::uint8_t kEmm = 0x67;
    static constexpr std::uint32_t kPage = 16384;

    // An INTEGER argument holding v; an INTEGER variable passed by reference.
    Argument in(std::int32_t v) { return Argument::integer(integer(static_cast<std::int16_t>(v))); }
    static Argument ref(IntegerRef r) { return Argument::integer(r); }
    static Argument string_arg(StringRef s) { return Argument::string(s); }
    void call(std::string_view name, std::initializer_list<Argument> args) { host->call(name, args); }

    std::uint8_t peek(std::uint16_t seg, std::uint16_t off) { return m->memory().read8(seg, off); }
    void poke(std::uint16_t seg, std::uint16_t off, std::uint8_t v) { m->memory().write8(seg, off, v); }
    // n bytes from seg:off, the offset wrapping inside the segment.
    std::vector<std::uint8_t> bytes(std::uint16_t seg, std::uint16_t off, std::size_t n) {
        std::vector<std::uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = peek(seg, static_cast<std::uint16_t>(off + i));
        return v;
    }
    void put_bytes(std::uint16_t seg, std::uint16_t off, const std::vector<std::uint8_t>& v) {
        for (std::size_t i = 0; i < v.size(); ++i) poke(seg, static_cast<std::uint16_t>(off + i), v[i]);
    }
    static std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<std::uint8_t> v(n);
        for (auto& b : v) b = static_cast<std::uint8_t>(rng());
        return v;
    }

    // The manager as a program calls it: the registers it returns.
    Registers emm(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0) {
        return call_int(kEmm, {.ax = ax, .bx = bx, .dx = dx});
    }
    std::uint16_t frame() { return emm(0x4100).bx; }
    std::uint16_t free_pages() { return emm(0x4200).bx; }
    std::uint16_t allocate(std::uint16_t pages) {
        const Registers r = emm(0x4300, pages);
        EXPECT_EQ(r.ah(), 0) << pages << " pages";
        return r.dx;
    }
    void map(std::uint16_t handle, std::uint8_t physical, std::uint16_t logical) {
        EXPECT_EQ(emm(static_cast<std::uint16_t>(0x4400 | physical), logical, handle).ah(), 0);
    }
    // The segment of a physical page of the frame.
    std::uint16_t physical_segment(int physical) {
        return static_cast<std::uint16_t>(frame() + physical * (kPage / 16));
    }
};

}  // namespace keel::testing
