/*
 * Runs the driver loaders on one machine, in fixed order.
 */
#include "platform/drivers/drivers.hpp"

namespace keel::drivers {

void load(Machine& m) {
    load_mouse(m);
    load_ems(m);
    load_multitasker(m);
    load_restart(m);
}

}  // namespace keel::drivers
