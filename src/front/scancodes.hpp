#pragma once
// The keys of a 101-key keyboard as a window system reports them (USB HID
// keyboard usages, which SDL's scan codes are) and the scan code set 1
// bytes the PC's keyboard sends for them (IBM PC AT Technical Reference,
// keyboard scan codes; the grey keys send E0h first, Pause and Print Screen
// send the sequences of the enhanced keyboard).

#include <cstdint>
#include <optional>
#include <vector>

namespace keel::front {

// A key's set 1 make code, and whether E0h comes before it.
struct Set1Key {
    std::uint8_t code = 0;
    bool extended = false;
    friend constexpr bool operator==(Set1Key, Set1Key) = default;
};

// The set 1 key of a USB HID usage; nothing for a key the 101-key keyboard
// does not have. Pause and Print Screen have no single code: see
// set1_bytes.
std::optional<Set1Key> set1_key(int usage);

// The usages of the keys with sequences of their own, and of the modifier
// keys.
namespace usage {
constexpr int kPrintScreen = 70, kPause = 72;
constexpr int kLeftCtrl = 224, kLeftShift = 225, kLeftAlt = 226, kRightCtrl = 228, kRightShift = 229,
              kRightAlt = 230;
}  // namespace usage

// Which modifier keys are down as a key goes down or up: Pause and Print
// Screen send other bytes under them.
struct HeldModifiers {
    bool shift = false, ctrl = false, alt = false;
};

// The bytes a key sends going down (again, for a typematic repeat) or up:
// make or break (make | 80h), after E0h for the grey keys. Pause sends
// E1 1D 45 E1 9D C5 going down and nothing going up, or Ctrl+Break's
// E0 46 E0 C6 under Ctrl; Print Screen sends E0 2A E0 37 and E0 B7 E0 AA,
// just E0 37 / E0 B7 under Shift or Ctrl, and SysRq's 54h / D4h under Alt.
// Empty for a usage the keyboard does not have.
std::vector<std::uint8_t> set1_bytes(int usage, bool down, HeldModifiers held);

}  // namespace keel::front
