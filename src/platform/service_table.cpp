#include "platform/service_table.hpp"

#include <cstdio>

#include "platform/machine.hpp"

namespace keel {

std::string function_name(std::uint8_t function) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", function);
    return text;
}

std::string function_name(std::uint8_t function, std::uint8_t subfunction) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02Xh", function, subfunction);
    return text;
}

void report_unknown_function(Machine& m, std::uint8_t vector, std::uint8_t function) {
    m.unimplemented(vector, function_name(function));
}

}  // namespace keel
