#pragma once
// The library as the host sees it: every module's table of public routines,
// and the lookup of a routine by its public name.

#include <array>
#include <span>
#include <string_view>

#include "frame/registry.hpp"

namespace keel {

// Every module's table, in module order.
std::array<std::span<const Routine>, 11> all_routines();
// The routine with this public name (upper case), or null.
const Routine* find_routine(std::string_view name);

}  // namespace keel
