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

constexpr char kEscape = '\x1B';

// The ANSI colour of each PC colour number: blue is 34, red 31.
constexpr char kAnsiHue[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

AnsiSequences initial_ansi_sequences() {
    AnsiSequences a{};
    put(a.clear_to_end_of_line, {kEscape, '[', 'K', 0});
    put(a.clear_screen, {kEscape, '[', '2', 'J', 0});
    put(a.colour_start, {kEscape, '[', '0', ';', 0});
    put(a.bright, "1;");
    put(a.blinking, "5;");
    for (int c = 0; c < 8; ++c) {
        put(a.foreground[c], {'3', kAnsiHue[c], ';', 0});
        put(a.background[c], {'4', kAnsiHue[c], 'm', 0});
    }
    put(a.position_start, {kEscape, '[', 0});
    put(a.position_middle, ";");
    put(a.position_end, "H");
    return a;
}

}  // namespace

LibraryData initial_library_data() {
    LibraryData d{};
    std::memcpy(d.letter_weights, kWeights, sizeof kWeights);
    d.ansi_sequences = initial_ansi_sequences();
    put(d.wildcard_all, "\\*.*");
    put(d.emm_name, "EMMXXXX0");
    put(d.month_names, "JanuaryFebruaryMarchAprilMayJuneJulyAugustSeptemberOctoberNovemberDecemberXXXXX");
    return d;
}

}  // namespace keel
