#include "frame/library_data.hpp"

#include <cstring>

namespace keel {
namespace {

// BICKEL's letter weights, A to Z; they add up to 130.
constexpr std::uint8_t kWeights[26] = {3, 6, 5, 4, 3, 5, 5, 4, 3, 8, 7, 4, 5,
                                       3, 3, 5, 7, 4, 3, 3, 4, 6, 5, 8, 8, 9};

template <std::size_t N, std::size_t M>
void put(std::uint8_t (&area)[N], const char (&text)[M]) {
    static_assert(M <= N, "initial text longer than its area");
    std::memcpy(area, text, M);  // with the terminating zero
}

}  // namespace

LibraryData initial_library_data() {
    LibraryData d{};
    std::memcpy(d.letter_weights, kWeights, sizeof kWeights);
    put(d.wildcard_all, "\\*.*");
    put(d.emm_name, "EMMXXXX0");
    put(d.month_names, "JanuaryFebruaryMarchAprilMayJuneJulyAugustSeptemberOctoberNovemberDecemberXXXXX");
    return d;
}

}  // namespace keel
