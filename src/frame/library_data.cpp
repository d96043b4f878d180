#include "frame/library_data.hpp"

#include <cstring>
#include <initializer_list>
#include <iterator>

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

// BAUD_DIVISORS: the divisor latch for 300 to 115,200 bits a second (the
// UART's 1.8432 MHz clock over 16), low byte first.
constexpr std::uint16_t kBaudDivisors[10] = {384, 192, 96, 48, 24, 12, 6, 3, 2, 1};
// PARITY_BITS: none, odd, even, mark and space in the line control register.
constexpr std::uint8_t kParityBits[5] = {0x00, 0x08, 0x18, 0x28, 0x38};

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
    for (std::size_t i = 0; i < std::size(kBaudDivisors); ++i) {
        d.baud_divisors[2 * i] = static_cast<std::uint8_t>(kBaudDivisors[i]);
        d.baud_divisors[2 * i + 1] = static_cast<std::uint8_t>(kBaudDivisors[i] >> 8);
    }
    std::memcpy(d.parity_bits, kParityBits, sizeof kParityBits);
    d.printer_sequences = ScreenDumpData{{0x1B, '3', 24}, {0x1B, 'L', 800 & 0xFF, 800 >> 8}, {}, {'\r', '\n'},
                                         {0x1B, '2'}, 0, 0};
    d.rename_fcb.extended = 0xFF;
    d.rename_fcb.attribute = 0x10;
    for (auto* field : {&d.rename_fcb.old_name, &d.rename_fcb.new_name}) std::memset(*field, ' ', sizeof *field);
    for (auto* field : {&d.rename_fcb.old_extension, &d.rename_fcb.new_extension})
        std::memset(*field, ' ', sizeof *field);
    put(d.month_names, "JanuaryFebruaryMarchAprilMayJuneJulyAugustSeptemberOctoberNovemberDecemberXXXXX");
    return d;
}

}  // namespace keel
