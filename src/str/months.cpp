// MONTH0: the English name of a month, from the month-name block of the
// library data.

#include <algorithm>
#include <array>
#include <cstdint>

#include "frame/library_data.hpp"
#include "str/routines.hpp"

namespace keel {
namespace {

// A name begins with a byte whose bit 5 is clear (a capital) and goes on
// with bytes whose bit 5 is set; the zero byte ends the block.
constexpr std::uint8_t kSmallBit = 0x20;
constexpr std::size_t kBlockSize = sizeof(LibraryData::month_names);
constexpr std::uint16_t kMonthMask = 0x0F;

}  // namespace

// The name is written from the first byte of the string's text, but never
// past its length: a short string receives the name's first characters, and
// length tells the whole name's length.
void MONTH0(Machine& m, StringRef name, IntegerRef length, IntegerRef month) {
    const std::uint16_t k = static_cast<std::uint16_t>(((month.word(m) - 1u) & kMonthMask) + 1u);
    std::array<std::uint8_t, kBlockSize> block;
    m.memory().read_block(data_segment(m), KEEL_LIBDATA(month_names), block);
    std::size_t start = 0, end = 0;
    std::uint16_t seen = 0;
    for (std::size_t i = 0; i < kBlockSize && block[i] != 0; ++i) {
        if ((block[i] & kSmallBit) == 0) {
            if (++seen > k) break;
            start = i;
        }
        end = i + 1;
    }
    if (seen < k) start = end;  // the block holds fewer names: an empty one
    const auto count = static_cast<std::uint16_t>(end - start);
    TextBlock out = name.text(m);
    m.memory().write_block(out.segment, out.offset,
                           std::span<const std::uint8_t>(block.data() + start, std::min(count, out.length)));
    length.set_word(m, count);
}

}  // namespace keel
