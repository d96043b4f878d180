/*
 * Builds the STR module's routine table at compile time, argument kinds coming from the
 * declarations, and returns a view of it.
 */
#include "frame/routines/str.hpp"

#include "frame/registry.hpp"

namespace keel {
namespace {

constexpr Routine kTable[] = {
    KEEL_ROUTINE(STR, CHECKSUM), KEEL_ROUTINE(STR, CRC),    KEEL_ROUTINE(STR, CRC1),    KEEL_ROUTINE(STR, CIPHER),
    KEEL_ROUTINE(STR, CIPHERP),  KEEL_ROUTINE(STR, SOUNDEX), KEEL_ROUTINE(STR, BICKEL),
};

}  // namespace

std::span<const Routine> str_routines() { return kTable; }

}  // namespace keel
