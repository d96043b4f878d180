// The keyboard controller's receiving side. The full 8042 model and the BIOS
// keyboard interrupt come with the BIOS keyboard services; until then a byte
// is latched and nobody takes it.

#include "platform/devices/keyboard.hpp"

#include "platform/machine.hpp"

namespace keel::devices {
namespace {
struct KeyboardLatch {
    std::uint8_t data = 0;
    bool full = false;
};
}  // namespace

void keyboard_send(Machine& m, std::uint8_t scan_byte) {
    KeyboardLatch& latch = m.state<KeyboardLatch>();
    latch.data = scan_byte;
    latch.full = true;
}

}  // namespace keel::devices
