#pragma once
// The public routines of the module PRT.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The module's table of public routines (prt/routines.cpp).
std::span<const Routine> prt_routines();

}  // namespace keel
