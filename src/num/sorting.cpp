// SORTI: sorts the first count elements of an INTEGER array in place, by an
// iterative quicksort with the middle element as pivot. The larger part of
// each partition waits on a fixed stack of 16 ranges and the smaller part
// is sorted at once, so the stack never holds more than log2(count) ranges.
// A range of a few elements is finished by straight insertion, which costs
// less than partitioning it further and gives the same order: the elements
// are plain INTEGERs, so no two orders of equal ones can be told apart.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "num/routines.hpp"
#include "num/work_buffer.hpp"

namespace keel {
namespace {

constexpr std::size_t kStackRanges = 16;
// The longest range finished by insertion instead of partitioning.
constexpr std::int32_t kInsertionRange = 32;

// 1-based element indices, compared as signed numbers: j may reach L - 1.
struct Range {
    std::int32_t left;
    std::int32_t right;
};

// The elements as host integers, reused from call to call: element k
// (1-based) is words[k], and words[0] is room for j to stop one before the
// first element.
struct SortBuffer {
    std::vector<std::int16_t> words;
};

// Sorts a[l..r] by straight insertion.
void insertion_sort(std::int16_t* a, std::int32_t l, std::int32_t r) {
    for (std::int32_t k = l + 1; k <= r; ++k) {
        const std::int16_t v = a[k];
        std::int32_t j = k;
        for (; j > l && v < a[j - 1]; --j) a[j] = a[j - 1];
        a[j] = v;
    }
}

// Sorts a[1..count].
void quicksort(std::int16_t* a, std::int32_t count) {
    std::array<Range, kStackRanges> stack;
    std::size_t depth = 0;
    stack[depth++] = {1, count};
    while (depth > 0) {
        auto [l, r] = stack[--depth];
        while (l < r) {
            if (r - l < kInsertionRange) {
                insertion_sort(a, l, r);
                break;
            }
            const std::int16_t x = a[static_cast<std::uint16_t>(l + r) / 2];
            // i and j as pointers to a[i] and a[j]: j may end one before a[l].
            std::int16_t* pi = &a[l];
            std::int16_t* pj = &a[r];
            do {
                while (*pi < x) ++pi;
                while (x < *pj) --pj;
                if (pi <= pj) {
                    std::swap(*pi, *pj);
                    ++pi;
                    --pj;
                }
            } while (pi <= pj);
            const auto i = static_cast<std::int32_t>(pi - a), j = static_cast<std::int32_t>(pj - a);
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
    const auto elements = static_cast<std::size_t>(n);
    words.resize(elements + 1);
    for (std::size_t k = 0; k < elements; ++k) words[k + 1] = num::word_at(bytes, k);
    quicksort(words.data(), n);
    for (std::size_t k = 0; k < elements; ++k) num::set_word_at(bytes, k, words[k + 1]);
    m.memory().write_block(d.data_segment, d.data_offset, bytes);
}

}  // namespace keel
