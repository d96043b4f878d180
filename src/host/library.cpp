/*
 * Joins the modules' routine tables into one list and searches it for an exact public name.
 */
#include "host/library.hpp"

#include "disk/routines.hpp"
#include "inout/routines.hpp"
#include "mem/routines.hpp"
#include "misc/routines.hpp"
#include "num/routines.hpp"
#include "prt/routines.hpp"
#include "ser/routines.hpp"
#include "str/routines.hpp"
#include "time/routines.hpp"
#include "vidg/routines.hpp"
#include "vidt/routines.hpp"

namespace keel {

// The order matters: where two tables hold the same name, the earlier one wins, here and in the
// Host's hash table.
std::array<std::span<const Routine>, 11> all_routines() {
    return {num_routines(),  str_routines(),  vidt_routines(), inout_routines(),
            mem_routines(),  disk_routines(), ser_routines(),  time_routines(),
            misc_routines(), vidg_routines(), prt_routines()};
}

// A linear search that is case-sensitive; the pointer returned leads into the module's table, not
// into the temporary array.
const Routine* find_routine(std::string_view name) {
    for (std::span<const Routine> table : all_routines())
        for (const Routine& r : table)
            if (r.name == name) return &r;
    return nullptr;
}

}  // namespace keel
