#include "platform/drivers/drivers.hpp"
#include "platform/machine.hpp"

namespace keel::drivers {
void load_multitasker(Machine&) {}
}  // namespace keel::drivers
