#include "platform/memory.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace keel {
namespace {

// A device window that counts its reads, as a planar adapter's latches would
// notice them.
class CountingDevice final : public MemoryDevice {
public:
    std::uint8_t read(std::uint32_t a) override {
        ++reads;
        return static_cast<std::uint8_t>(a) ^ cells[a & 0xFF];
    }
    void write(std::uint32_t a, std::uint8_t v) override {
        cells[a & 0xFF] = static_cast<std::uint8_t>(v ^ a);
    }
    std::uint8_t peek(std::uint32_t a) const override {
        return static_cast<std::uint8_t>(a) ^ cells[a & 0xFF];
    }
    int reads = 0;
    std::uint8_t cells[256] = {};
};

TEST(Memory, SegmentAndOffsetNameTheSameBytes) {
    Memory mem;
    mem.write8(0x0040, 0x006C, 0x5A);
    // 0040h * 16 + 006Ch = 046Ch, the same byte seen from segment 0.
    EXPECT_EQ(mem.read8(0x0000, 0x046C), 0x5A);
    EXPECT_EQ(mem.read8(linear(0x0040, 0x006C)), 0x5A);
    // Twenty address lines: FFFF:0010 is linear 0.
    mem.write8(0, 0, 0x11);
    // FFFF0h + 10h = 100000h, whose bit 20 is dropped.
    EXPECT_EQ(mem.read8(0xFFFF, 0x0010), 0x11);
}

TEST(Memory, WordsAndBlocksWrapInsideTheirSegment) {
    Memory mem;
    mem.write16(0x2000, 0xFFFF, 0xBBAA);
    EXPECT_EQ(mem.read8(0x2000, 0xFFFF), 0xAA);
    EXPECT_EQ(mem.read8(0x2000, 0x0000), 0xBB);
    EXPECT_EQ(mem.read8(0x3000, 0x0000), 0x00);  // no carry into the next segment

    const std::uint8_t data[4] = {1, 2, 3, 4};
    mem.write_block(0x2000, 0xFFFE, data);
    EXPECT_EQ(mem.read8(0x2000, 0xFFFE), 1);
    EXPECT_EQ(mem.read8(0x2000, 0xFFFF), 2);
    EXPECT_EQ(mem.read8(0x2000, 0x0000), 3);
    EXPECT_EQ(mem.read8(0x2000, 0x0001), 4);
    std::uint8_t back[4];
    mem.read_block(0x2000, 0xFFFE, back);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 4), std::vector<std::uint8_t>(data, data + 4));

    mem.fill(0x2000, 0xFFFF, 2, 0xEE);
    EXPECT_EQ(mem.read8(0x2000, 0xFFFF), 0xEE);
    EXPECT_EQ(mem.read8(0x2000, 0x0000), 0xEE);
    // The fill covers two bytes only, so the 4 from the block write is still here.
    EXPECT_EQ(mem.read8(0x2000, 0x0001), 4);
}

TEST(Memory, WordsAndFarPointersAcrossPagesGoByteByByte) {
    Memory mem;
    // Storage that is not contiguous with the page before, then a ROM page.
    std::vector<std::uint8_t> remapped(Memory::kPageSize, 0xB2), rom(Memory::kPageSize, 0x90);
    mem.map_ram(0xE4000, Memory::kPageSize, remapped.data());
    mem.map_rom(0xE8000, Memory::kPageSize, rom.data());
    for (std::uint16_t off = 0x3FFC; off < 0x4000; ++off)
        mem.write8(0xE000, off, static_cast<std::uint8_t>(off));
    EXPECT_EQ(mem.read16(0xE000, 0x3FFF), 0xB2FF);
    EXPECT_EQ(mem.read_far(0xE000, 0x3FFD), (FarAddress{0xFEFD, 0xB2FF}));
    mem.write16(0xE000, 0x3FFF, 0x1234);
    EXPECT_EQ(mem.read8(0xE000, 0x3FFF), 0x34);
    EXPECT_EQ(remapped[0], 0x12);
    // RAM then ROM: the RAM byte takes the write, the ROM byte keeps its own.
    mem.write16(0xE000, 0x7FFF, 0x5678);
    EXPECT_EQ(mem.read16(0xE000, 0x7FFF), 0x9078);
    // The last byte of the mebibyte is followed by the first.
    mem.write16(0xFFFF, 0x000F, 0xCDAB);
    EXPECT_EQ(mem.read8(0x0000, 0x0000), 0xCD);
    EXPECT_EQ(mem.read_far(0xFFFF, 0x000D), (FarAddress{0, 0xCDAB}));
}

TEST(Memory, CopyOverlapsAsThroughABuffer) {
    Memory mem;
    for (std::uint16_t i = 0; i < 8; ++i) mem.write8(0x1000, i, static_cast<std::uint8_t>(i));
    // Copying upward byte by byte would read cells already overwritten and repeat 0, 1 to the end.
    mem.copy(0x1000, 2, 0x1000, 0, 6);  // forward overlap
    std::uint8_t b[8];
    mem.read_block(0x1000, 0, b);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 8), (std::vector<std::uint8_t>{0, 1, 0, 1, 2, 3, 4, 5}));
    // The same bytes named through another segment, across a segment end.
    mem.copy(0x1000, 0xFFFF, 0x0FF0, 0x0102, 3);  // source is 1000:0002
    EXPECT_EQ(mem.read8(0x1000, 0xFFFF), 0);
    EXPECT_EQ(mem.read8(0x1000, 0x0000), 1);
    EXPECT_EQ(mem.read8(0x1000, 0x0001), 2);
}

// Rows copied at once come out as the same rows copied one by one, whether
// the blocks overlap upwards or downwards, follow one another or not, wrap
// their segment or reach a device window.
TEST(Memory, CopiedRowsMatchRowByRowCopies) {
    struct Case {
        std::uint16_t dst_seg, dst_off, dst_stride, src_seg, src_off, src_stride;
        std::uint32_t row_bytes, rows;
    };
    const Case cases[] = {
        {0x2000, 0x0000, 160, 0x3000, 0x0000, 80, 80, 25},    // apart, a screen row from a packed buffer
        {0x2000, 0x0000, 40, 0x2000, 0x0002, 40, 40, 30},     // one block moving down over itself
        {0x2000, 0x0002, 40, 0x2000, 0x0000, 40, 40, 30},     // one block moving up over itself
        {0x2000, 0x0010, 160, 0x2000, 0x0000, 100, 100, 12},  // rows moving up, different strides
        {0x2000, 0x0000, 100, 0x2000, 0x0010, 160, 100, 12},  // rows moving down, different strides
        {0x2000, 0xFF00, 160, 0x3000, 0x0000, 160, 160, 4},   // the destination wraps its segment
        {0x3000, 0x0000, 64, 0x2000, 0xFFC0, 64, 64, 3},      // the source wraps its segment
        {0x2000, 0x0000, 16, 0xA000, 0x0000, 32, 16, 8},      // from a device window
        {0x2000, 0x0000, 2, 0x3000, 0x0000, 2, 0, 5},         // empty rows
    };
    for (const Case& c : cases) {
        Memory rows, one_by_one;
        CountingDevice dev_a, dev_b;
        rows.map_device(0xA0000, 0x10000, &dev_a);
        one_by_one.map_device(0xA0000, 0x10000, &dev_b);
        for (Memory* mem : {&rows, &one_by_one})
            for (std::uint32_t i = 0; i < 0x10000; ++i)
                for (std::uint16_t seg : {0x2000, 0x3000})
                    mem->write8(seg, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i * 7 + seg));
        rows.copy_rows(c.dst_seg, c.dst_off, c.dst_stride, c.src_seg, c.src_off, c.src_stride, c.row_bytes,
                       c.rows);
        std::uint16_t d = c.dst_off, s = c.src_off;
        for (std::uint32_t r = 0; r < c.rows; ++r) {
            one_by_one.copy(c.dst_seg, d, c.src_seg, s, c.row_bytes);
            d = static_cast<std::uint16_t>(d + c.dst_stride);
            s = static_cast<std::uint16_t>(s + c.src_stride);
        }
        for (std::uint16_t seg : {0x2000, 0x3000}) {
            std::vector<std::uint8_t> a(0x10000), b(0x10000);
            rows.read_block(seg, 0, a);
            one_by_one.read_block(seg, 0, b);
            EXPECT_EQ(a, b) << "destination " << c.dst_seg << ":" << c.dst_off << ", source " << c.src_seg
                            << ":" << c.src_off;
        }
    }
}

TEST(Memory, RomIgnoresWritesAndEmptyBusReadsFF) {
    Memory mem;
    std::vector<std::uint8_t> rom(Memory::kPageSize, 0x90);
    mem.map_rom(0xF0000, Memory::kPageSize, rom.data());
    mem.write8(0xF000, 0x0010, 0x00);
    EXPECT_EQ(mem.read8(0xF000, 0x0010), 0x90);
    const std::uint8_t block[2] = {1, 2};
    // Blocks must respect the ROM just as single bytes do.
    mem.write_block(0xF000, 0, block);
    EXPECT_EQ(mem.read16(0xF000, 0), 0x9090);

    mem.map_empty(0xC0000, Memory::kPageSize);
    EXPECT_EQ(mem.read8(0xC000, 5), 0xFF);
    mem.write8(0xC000, 5, 0);
    EXPECT_EQ(mem.read8(0xC000, 5), 0xFF);
}

TEST(Memory, DevicePagesGoThroughTheHandlerAndPeekHasNoSideEffects) {
    Memory mem;
    CountingDevice dev;
    mem.map_device(0xA0000, 0x10000, &dev);
    mem.write8(0xA000, 0x10, 0x33);
    EXPECT_EQ(dev.cells[0x10], 0x33 ^ 0x10);
    EXPECT_EQ(mem.peek8(linear(0xA000, 0x10)), 0x33);
    EXPECT_EQ(dev.reads, 0);
    EXPECT_EQ(mem.read8(0xA000, 0x10), 0x33);
    EXPECT_EQ(dev.reads, 1);
    // modify() stages device bytes and writes them back.
    mem.modify(0xA000, 0x10, 2, [](std::span<std::uint8_t> s) {
        for (auto& b : s) b = static_cast<std::uint8_t>(b + 1);
    });
    // Holds only if the staged byte went back through write(): 33h + 1 = 34h.
    EXPECT_EQ(mem.peek8(linear(0xA000, 0x10)), 0x34);
    // A copy from a device window into RAM reads through the handler.
    mem.copy(0x1000, 0, 0xA000, 0x10, 1);
    EXPECT_EQ(mem.read8(0x1000, 0), 0x34);
}

TEST(Memory, RemappingSwapsStorageWithoutCopying) {
    Memory mem;
    std::vector<std::uint8_t> page_a(Memory::kPageSize, 0xA1), page_b(Memory::kPageSize, 0xB2);
    mem.map_ram(0xE0000, Memory::kPageSize, page_a.data());
    // Lands in page_a itself, so it is still there when that array is mapped again.
    mem.write8(0xE000, 0, 0x01);
    mem.map_ram(0xE0000, Memory::kPageSize, page_b.data());
    EXPECT_EQ(mem.read8(0xE000, 0), 0xB2);
    mem.map_ram(0xE0000, Memory::kPageSize, page_a.data());
    EXPECT_EQ(mem.read8(0xE000, 0), 0x01);
    // A copy across pages whose storage is not contiguous still copies.
    mem.map_ram(0xE4000, Memory::kPageSize, page_b.data());
    // The first byte is the last of page_a (A1h), the second the first of page_b (B2h); read as a
    // word, low byte first, they make B2A1h.
    mem.copy(0x1000, 0, 0xE000, 0x3FFF, 2);
    EXPECT_EQ(mem.read16(0x1000, 0), 0xB2A1);
}

}  // namespace
}  // namespace keel
