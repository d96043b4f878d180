#pragma once
// The public routines of the module SER.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The module's table of public routines (ser/routines.cpp).
std::span<const Routine> ser_routines();

}  // namespace keel
