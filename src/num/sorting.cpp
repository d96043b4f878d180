// SORTI: sorts the first count elements of an INTEGER array in place, by an
// iterative quicksort with the middle element as pivot. The larger part of
// each partition waits on a fixed stack of 16 ranges and the smaller part
// is sorted at once, so the stack never holds more than log2(count) ranges.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "num/routines.hpp"
#include "num/work_buffer.hpp"

namespace keel {
namespace {

constexpr std::size_t kStackRanges = 16;

// 1-based element indices, compared as signed numbers: j may reach L - 1.
struct Range {
    std::int32_t left;
    std::int32_t right;
};

// The elements as host integers, reused from call to call.
struct SortBuffer {
    std::vector<std::int16_t> words;
};

// Element k (1-based) of the range being sorted.
class Elements {
public:
    explicit Elements(std::int16_t* words) : words_(words) {}
    std::int16_t& operator[](std::int32_t k) const { return words_[k - 1]; }

private:
    std::int16_t* words_;
};

void quicksort(std::int16_t* words, std::int32_t count) {
    const Elements a(words);
    std::array<Range, kStackRanges> stack;
    std::size_t depth = 0;
    stack[depth++] = {1, count};
    while (depth > 0) {
        auto [l, r] = stack[--depth];
        while (l < r) {
            std::int32_t i = l, j = r;
            const std::int16_t x = a[static_cast<std::uint16_t>(l + r) / 2];
            do {
                while (a[i] < x) ++i;
                while (x < a[j]) --j;
                if (i <= j) {
                    std::swap(a[i], a[j]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            // Each range that waits is larger than the one that goes on, so
            // the range that goes on at least halves with every push: with
            // count below 2^15 at most 15 ranges wait.
            if (depth == kStackRanges) throw MachineFault("SORTI: more than 16 ranges waiting");
            if (j - l < r - i) {
                if (i < r) stack[depth++] = {i, r};
                r = j;
            } else {
                if (l < j) stack[depth++] = {l, j};
                l = i;
            }
        }
    }
}

}  // namespace

void SORTI(Machine& m, ArrayRef array, IntegerRef count) {
    const std::int16_t n = count.get(m);
    if (n <= 1) return;
    const ArrayDescriptor d = array.descriptor(m);
    std::span<std::uint8_t> bytes = num::load_words(m, d.data_segment, d.data_offset, static_cast<std::uint32_t>(n));
    std::vector<std::int16_t>& words = m.module_state<SortBuffer>().words;
    words.resize(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = num::word_at(bytes, k);
    quicksort(words.data(), n);
    for (std::size_t k = 0; k < words.size(); ++k) num::set_word_at(bytes, k, words[k]);
    m.memory().write_block(d.data_segment, d.data_offset, bytes);
}

}  // namespace keel
