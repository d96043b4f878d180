#pragma once
// The public routines of the module MISC.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The module's table of public routines (misc/routines.cpp).
std::span<const Routine> misc_routines();

}  // namespace keel
