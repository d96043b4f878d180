#pragma once
// The public routines of the module MEM.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The module's table of public routines (mem/routines.cpp).
std::span<const Routine> mem_routines();

}  // namespace keel
