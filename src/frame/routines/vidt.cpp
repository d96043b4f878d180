/*
 * Supplies the VIDT module's list of routines, an empty span.
 */
#include "frame/routines/vidt.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> vidt_routines() { return {}; }

}  // namespace keel
