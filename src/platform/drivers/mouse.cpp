#include "platform/drivers/drivers.hpp"
#include "platform/machine.hpp"

namespace keel::drivers {
void load_mouse(Machine&) {}
}  // namespace keel::drivers
