/*
 * Spells function numbers as two upper-case hex digits per byte with a closing h, and passes
 * unknown calls on to the machine.
 */
#include "platform/service_table.hpp"

#include "platform/machine.hpp"

namespace keel {

namespace {

void append_hex(std::string& out, std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    // The high nibble goes first, and a zero one still gives a digit: 0x0A appends "0", then "A".
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

}  // namespace

std::string function_name(std::uint8_t function) {
    std::string text;
    append_hex(text, function);
    text += 'h';
    return text;
}

std::string function_name(std::uint8_t function, std::uint8_t subfunction) {
    std::string text;
    append_hex(text, function);
    append_hex(text, subfunction);
    text += 'h';
    return text;
}

void report_unknown_function(Machine& m, std::uint8_t vector, std::uint8_t function) {
    m.unimplemented(vector, function);
}

}  // namespace keel
