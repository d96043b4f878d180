/*
 * Checks READBITF and WRITEBITF, which treat memory from a segment and offset as a run of equally
 * wide bit fields. Field k of width w starts at bit k * w, counted from the lowest bit of the
 * first byte. The tests lay bytes down with put(), call the routines through read() and write(),
 * and compare the results or the bytes left behind.
 */
#include <random>
#include <vector>

#include "support/machine_fixture.hpp"
#include "support/temporaries.hpp"

namespace keel {
namespace {

using A = Argument;

class BitFields : public testing::MachineTest {
protected:
    static constexpr std::uint16_t kSegment = 0x5000;
    std::uint16_t read(std::uint16_t offset, std::uint16_t field, std::uint16_t width) {
        testing::Temporaries t(ds());
        // Starts at -7, so a call that stores nothing gives FFF9h.
        IntegerRef v = integer(-7);
        host->call("READBITF", {A::integer(integer(static_cast<std::int16_t>(kSegment))),
                               A::integer(integer(static_cast<std::int16_t>(offset))),
                               A::integer(integer(static_cast<std::int16_t>(field))),
                               A::integer(integer(static_cast<std::int16_t>(width))), A::integer(v)});
        return static_cast<std::uint16_t>(get(v));
    }
    void write(std::uint16_t offset, std::uint16_t field, std::uint16_t width, std::uint16_t value) {
        testing::Temporaries t(ds());
        host->call("WRITEBITF", {A::integer(integer(static_cast<std::int16_t>(kSegment))),
                                A::integer(integer(static_cast<std::int16_t>(offset))),
                                A::integer(integer(static_cast<std::int16_t>(field))),
                                A::integer(integer(static_cast<std::int16_t>(width))),
                                A::integer(integer(static_cast<std::int16_t>(value)))});
    }
    void put(std::uint16_t offset, std::vector<std::uint8_t> bytes) { m->memory().write_block(kSegment, offset, bytes); }
    std::vector<std::uint8_t> bytes(std::uint16_t offset, std::size_t n) {
        std::vector<std::uint8_t> b(n);
        m->memory().read_block(kSegment, offset, b);
        return b;
    }
};

using B = std::vector<std::uint8_t>;

TEST_F(BitFields, Cases) {
    put(0x100, B(8, 0));
    write(0x100, 1, 3, 5);
    // Field 1 of width 3 covers bits 3 to 5, and 5 << 3 = 28h.
    EXPECT_EQ(bytes(0x100, 2), (B{0x28, 0x00}));
    put(0x100, B(8, 0));
    write(0x100, 2, 3, 7);
    // Bits 6 to 8 cross into the second byte: 7 << 6 = 1C0h, stored low byte first as C0h, 01h.
    EXPECT_EQ(bytes(0x100, 2), (B{0xC0, 0x01}));
    put(0x100, B(8, 0xFF));
    EXPECT_EQ(read(0x100, 2, 3), 7);
    put(0x100, B{0x12, 0x34, 0x56, 0x78});
    EXPECT_EQ(read(0x100, 1, 16), 0x7856);
    EXPECT_EQ(read(0x100, 0, 16), 0x3412);
    // Field 1 of width 4 is the high half of byte 12h, field 0 the low half.
    EXPECT_EQ(read(0x100, 1, 4), 0x1);
    EXPECT_EQ(read(0x100, 0, 4), 0x2);
}

TEST_F(BitFields, TheRunWrapsInsideItsSegment) {
    put(0xFFFF, B{0xAB});
    put(0x0000, B{0xCD});
    // The low byte comes from FFFFh and the high byte from 0000h of the same segment.
    EXPECT_EQ(read(0xFFFF, 0, 16), 0xCDAB);
    write(0xFFF0, 15, 8, 0x11);  // byte 15 from FFF0h is FFFFh
    EXPECT_EQ(bytes(0xFFFF, 1), B{0x11});
    // An 8-bit field ends with its byte, so the neighbour across the wrap keeps its value.
    EXPECT_EQ(bytes(0x0000, 1), B{0xCD});
}

// Every width and every field whose word holds it, over a run of random
// bytes: a write reads back, and changes no other bit.
TEST_F(BitFields, ReadAfterWriteForEveryWidthAndFieldThatFits) {
    std::mt19937 rng(5);
    constexpr std::size_t kRun = 48;
    for (std::uint16_t w = 1; w <= 16; ++w) {
        // Keeps the field's last byte below the final byte of the run, so at least one byte behind
        // it is there to show a stray write.
        for (std::uint16_t k = 0; static_cast<std::size_t>(k * w + w + 7) / 8 < kRun; ++k) {
            // Skips fields that do not fit in the 16-bit word starting at their first byte. Width
            // 11, field 5 starts at bit 55, which is bit 7 of its byte, and 7 + 11 = 18 is too
            // many.
            if ((k * w) % 8 + w > 16) continue;
            B before(kRun);
            for (auto& b : before) b = static_cast<std::uint8_t>(rng());
            put(0x200, before);
            // Cuts the value to w bits, as a wider one could not read back equal. For w = 16 the
            // mask is FFFFh.
            const std::uint16_t value = static_cast<std::uint16_t>(rng() & ((1u << w) - 1));
            write(0x200, k, w, value);
            ASSERT_EQ(read(0x200, k, w), value) << "width " << w << " field " << k;
            const B after = bytes(0x200, kRun);
            for (std::size_t bit = 0; bit < kRun * 8; ++bit) {
                // The field's own bits may differ; those outside it must be as before.
                if (bit >= std::size_t{k} * w && bit < std::size_t{k} * w + w) continue;
                ASSERT_EQ((after[bit / 8] >> (bit % 8)) & 1, (before[bit / 8] >> (bit % 8)) & 1)
                    << "width " << w << " field " << k << " bit " << bit;
            }
        }
    }
}

}  // namespace
}  // namespace keel
