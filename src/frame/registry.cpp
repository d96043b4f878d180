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
    return kNames[static_cast<int>(module)];
}

std::array<std::span<const Routine>, 11> all_routines() {
    return {num_routines(),  str_routines(), vidt_routines(), inout_routines(), mem_routines(), disk_routines(),
            ser_routines(),  time_routines(), misc_routines(), vidg_routines(), prt_routines()};
}

const Routine* find_routine(std::string_view name) {
    for (std::span<const Routine> table : all_routines())
        for (const Routine& r : table)
            if (r.name == name) return &r;
    return nullptr;
}

}  // namespace keel
