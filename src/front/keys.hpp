#pragma once
// From what a terminal of the xterm family sends to what a PC keyboard and
// mouse would have produced: key strokes as scan code set 1 bytes for the
// keyboard controller, and SGR mouse reports as button and position events
// at text cells. The terminal reports no releases, so every stroke is a
// press followed at once by its release, inside the presses and releases of
// its modifier keys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace keel::front {

namespace modifier {
constexpr std::uint8_t kShift = 1;
constexpr std::uint8_t kAlt = 2;
constexpr std::uint8_t kCtrl = 4;
}  // namespace modifier

// Set 1 make codes of the keys the decoder uses by name (IBM PC AT
// Technical Reference, keyboard scan codes; the gray keys of the enhanced
// keyboard send E0h first).
namespace scan {
constexpr std::uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kCtrl = 0x1D;
constexpr std::uint8_t kLeftShift = 0x2A, kAlt = 0x38, kSpace = 0x39, kF1 = 0x3B, kF10 = 0x44;
constexpr std::uint8_t kF11 = 0x57, kF12 = 0x58;
constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kCentre = 0x4C, kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr std::uint8_t kExtended = 0xE0;
constexpr std::uint8_t kBreak = 0x80;
}  // namespace scan

// One key stroke. With alt_numpad non-zero the stroke types that character
// code the PC's way, Alt held while its decimal digits are keyed on the
// numeric keypad (how characters the keyboard lacks, such as accented
// letters typed in the terminal, reach the program).
struct KeyStroke {
    std::uint8_t code = 0;
    bool extended = false;
    std::uint8_t modifiers = 0;
    std::uint8_t alt_numpad = 0;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The bytes a PC keyboard sends for a stroke: modifier makes (Ctrl, Alt,
// Shift), the key's make and break, then the modifier breaks.
std::vector<std::uint8_t> scan_bytes(const KeyStroke& k);

// A mouse event at a text cell of the terminal (0-based). buttons is the
// state after the event in the mouse driver's bits: 0 left, 1 right, 2 middle.
struct MouseReport {
    enum class Kind { kPress, kRelease, kMove, kWheelUp, kWheelDown };
    Kind kind = Kind::kMove;
    int row = 0, column = 0;
    std::uint8_t buttons = 0;
    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// Keys that belong to the display rather than the program.
enum class Command { kLeave, kScreenshot };

using InputEvent = std::variant<KeyStroke, MouseReport, Command>;

// A key named as "ctrl+]", "ctrl+f12", "alt+x", "f1", "shift+tab": modifiers
// ctrl, alt, shift joined by '+', then one character or a key name (esc,
// tab, enter, backspace, space, ins, del, home, end, pgup, pgdn, up, down,
// left, right, f1-f12); case does not matter. Throws std::invalid_argument.
KeyStroke parse_key_name(std::string_view name);

class KeyDecoder {
public:
    static constexpr std::string_view kDefaultLeave = "ctrl+]";
    static constexpr std::string_view kDefaultScreenshot = "ctrl+f12";

    KeyDecoder() : KeyDecoder(parse_key_name(kDefaultLeave), parse_key_name(kDefaultScreenshot)) {}
    KeyDecoder(KeyStroke leave, KeyStroke screenshot) : leave_(leave), screenshot_(screenshot) {}

    // Decodes bytes as they arrive; a sequence cut between two reads is
    // kept until the rest comes.
    std::vector<InputEvent> feed(std::string_view bytes);
    // No more bytes came for a while: an Esc still waiting for what follows
    // is the Esc key itself, and a cut sequence is dropped.
    std::vector<InputEvent> timeout();
    bool pending() const { return !buffer_.empty(); }

private:
    // Decodes one event from the front of the buffer: the bytes it used, or
    // 0 when the buffer holds only the start of a sequence.
    std::size_t decode(std::string_view b, std::vector<InputEvent>& out, bool final);
    std::size_t decode_csi(std::string_view b, std::vector<InputEvent>& out, bool final);
    void key(std::vector<InputEvent>& out, KeyStroke k) const;
    void mouse(std::vector<InputEvent>& out, int b, int x, int y, bool release);

    KeyStroke leave_, screenshot_;
    std::string buffer_;
    std::uint8_t buttons_ = 0;
};

}  // namespace keel::front
