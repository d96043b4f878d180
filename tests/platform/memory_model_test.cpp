// Block operations of the machine's memory against a plain array of the
// first mebibyte: random blocks in segments that start inside a page of the
// memory map, many of them wrapping at FFFFh to the start of their segment,
// one of them at the top of the address space, over storage that a mapped
// page makes discontiguous.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/memory.hpp"

namespace keel {
namespace {

class Model {
  public:
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kAddressSpace, 0);
    std::uint8_t& at(std::uint16_t seg, std::uint32_t off) {
        return bytes[linear(seg, static_cast<std::uint16_t>(off))];
    }
};

TEST(MemoryModel, BlocksWrapInTheirSegmentAsAPlainArrayDoes) {
    Memory mem;
    Model model;
    // A page of other storage inside the windows used below.
    std::vector<std::uint8_t> other(Memory::kPageSize, 0);
    mem.map_ram(0x24000, Memory::kPageSize, other.data());

    std::mt19937 rng(4242);
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    // Segments off the 16 KiB page grid (and one whose window passes 1 MiB).
    const std::uint16_t segments[] = {0x2345, 0x1FF1, 0x2007, 0x3FFF, 0xFFF3};
    auto segment = [&] { return segments[pick(std::size(segments))]; };
    // Offsets near the segment's end more often than not.
    auto offset = [&] {
        return static_cast<std::uint16_t>(pick(2) ? 0x10000 - 1 - pick(600) : pick(0x10000));
    };
    auto length = [&] { return pick(4) ? 1 + pick(1200) : 1 + pick(0x10000); };

    for (int step = 0; step < 400; ++step) {
        const std::uint16_t seg = segment(), off = offset();
        const std::uint32_t n = length();
        switch (pick(6)) {
            case 0: {  // write_block
                std::vector<std::uint8_t> data(n);
                for (auto& b : data) b = static_cast<std::uint8_t>(rng());
                mem.write_block(seg, off, data);
                for (std::uint32_t i = 0; i < n; ++i) model.at(seg, off + i) = data[i];
                break;
            }
            case 1: {  // fill
                const auto v = static_cast<std::uint8_t>(rng());
                mem.fill(seg, off, n, v);
                for (std::uint32_t i = 0; i < n; ++i) model.at(seg, off + i) = v;
                break;
            }
            case 2: {  // copy, as through a buffer, between two windows
                const std::uint16_t src_seg = pick(2) ? seg : segment();
                const auto src_off = static_cast<std::uint16_t>(off + pick(64) - 32);
                mem.copy(seg, off, src_seg, src_off, n);
                std::vector<std::uint8_t> buffer(n);
                for (std::uint32_t i = 0; i < n; ++i) buffer[i] = model.at(src_seg, src_off + i);
                for (std::uint32_t i = 0; i < n; ++i) model.at(seg, off + i) = buffer[i];
                break;
            }
            case 3: {  // modify in place
                mem.modify(seg, off, n, [](std::span<std::uint8_t> s) {
                    for (auto& b : s) b = static_cast<std::uint8_t>(b * 3 + 1);
                });
                for (std::uint32_t i = 0; i < n; ++i) {
                    std::uint8_t& b = model.at(seg, off + i);
                    b = static_cast<std::uint8_t>(b * 3 + 1);
                }
                break;
            }
            case 4: {  // words and doublewords across the end
                const auto w = static_cast<std::uint32_t>(rng());
                mem.write32(seg, off, w);
                for (std::uint32_t i = 0; i < 4; ++i)
                    model.at(seg, off + i) = static_cast<std::uint8_t>(w >> (8 * i));
                ASSERT_EQ(mem.read16(seg, static_cast<std::uint16_t>(off + 1)),
                          model.at(seg, off + 1u) | (model.at(seg, off + 2u) << 8));
                break;
            }
            default: {  // read_block, peek_block and scan agree with the model
                std::vector<std::uint8_t> read(n), peeked(n), scanned;
                mem.read_block(seg, off, read);
                mem.peek_block(seg, off, peeked);
                mem.scan(seg, off, n, [&](std::span<const std::uint8_t> s) {
                    scanned.insert(scanned.end(), s.begin(), s.end());
                });
                for (std::uint32_t i = 0; i < n; ++i) {
                    ASSERT_EQ(read[i], model.at(seg, off + i))
                        << step << " " << std::hex << seg << ":" << off + i;
                    ASSERT_EQ(peeked[i], read[i]) << step;
                    ASSERT_EQ(scanned[i], read[i]) << step;
                }
                break;
            }
        }
    }
    // Every byte of the mebibyte, the other page's storage included.
    for (std::uint32_t a = 0; a < kAddressSpace; ++a)
        ASSERT_EQ(mem.peek8(a), model.bytes[a]) << std::hex << a;
    for (std::uint32_t i = 0; i < Memory::kPageSize; ++i) ASSERT_EQ(other[i], model.bytes[0x24000 + i]);
}

}  // namespace
}  // namespace keel
