/*
 * Turns the enums of the routine table into the names shown to people; both results view string
 * literals, so they stay valid for the whole run.
 */
#include "frame/registry.hpp"

namespace keel {

std::string_view kind_name(ArgKind kind) {
    switch (kind) {
        case ArgKind::kInteger: return "INTEGER";
        case ArgKind::kLong: return "LONG";
        case ArgKind::kString: return "STRING";
        case ArgKind::kArray: return "ARRAY";
        case ArgKind::kAny: return "ANY";
        case ArgKind::kValue: return "BYVAL INTEGER";
    }
    return "?";
}

std::string_view module_name(Module module) {
    constexpr std::string_view kNames[] = {"NUM", "STR", "VIDT", "INOUT", "MEM", "DISK",
                                           "SER", "TIME", "MISC", "VIDG", "PRT"};
    // The enum value is the index, so kNames must keep Module's order.
    return kNames[static_cast<int>(module)];
}

}  // namespace keel
