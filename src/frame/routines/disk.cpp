/*
 * Supplies the DISK module's list of routines, an empty span.
 */
#include "frame/routines/disk.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> disk_routines() { return {}; }

}  // namespace keel
