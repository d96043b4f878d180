#pragma once
// The keyboard's side of the link to the keyboard controller: what a real
// keyboard sends, one byte of scan code set 1 at a time (a release is the
// make code with bit 7 set; the extended keys send an E0h byte first).

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/ports.hpp"

namespace keel {
class Machine;
}

namespace keel::devices {

// A byte arrives from the keyboard: the machine's controller latches it at
// port 60h and requests IRQ 1, which reaches int 09h while interrupts are
// enabled. Bytes that arrive while one is latched wait in the keyboard, in
// order.
void keyboard_send(Machine& m, std::uint8_t scan_byte);

// The bytes a US 101-key keyboard sends when one character is typed: the
// key's make and break codes, with Shift or Ctrl held around them where the
// character needs it (Enter for CR and LF, Tab, Backspace, Esc, Ctrl+letter
// for codes 01h-1Ah). Empty for a character that no single key gives.
std::vector<std::uint8_t> keystroke_bytes(char c);

// Typematic delay (0-3) and rate (0-31) codes the keyboard was last given,
// through port 60h command F3h or int 16h function 03h. The BIOS sets and
// reads them here rather than through port 60h: the keyboard's answers to
// F3h would come back as IRQ 1 after the call, among the keys in flight,
// and no keyboard command reads the setting back (the PS/2 BIOS keeps it).
struct Typematic {
    std::uint8_t delay;
    std::uint8_t rate;
};

// The 8042 keyboard controller at ports 60h and 64h (IBM PC AT Technical
// Reference, "Keyboard Controller"), with the keyboard behind it: a part of
// the machine, m.keyboard_controller().
class KeyboardController final : public PortDevice {
  public:
    explicit KeyboardController(Machine& m);

    std::uint8_t in(std::uint16_t port) override;
    std::uint8_t peek(std::uint16_t port) const override;
    void out(std::uint16_t port, std::uint8_t value) override;

    // A byte from the keyboard (see keyboard_send).
    void receive(std::uint8_t byte);
    Typematic typematic() const { return typematic_; }
    void set_typematic(Typematic t) { typematic_ = t; }

  private:
    // Latches the next byte and delivers IRQ 1 while the CPU takes it.
    void pump();

    Machine& m_;
    Typematic typematic_{};
    std::deque<std::uint8_t> from_keyboard_;
    std::uint8_t data_ = 0;
    bool full_ = false;
    bool in_service_ = false;
    bool retry_scheduled_ = false;
    std::uint8_t pending_command_ = 0;
};

// Creates the controller and claims its ports: part of power-on.
std::unique_ptr<KeyboardController> attach_keyboard_controller(Machine& m);

}  // namespace keel::devices
