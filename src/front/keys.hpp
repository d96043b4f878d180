#pragma once
// From what a terminal of the xterm family sends to what a PC keyboard and
// mouse would have produced: key strokes as scan code set 1 bytes for the
// keyboard controller, and SGR mouse reports as button and position events
// at text cells. A plain terminal reports no releases, so every stroke is a
// press followed at once by its release, inside the presses and releases of
// its modifier keys. A terminal that speaks the progressive keyboard
// enhancement protocol (kitty's "CSI u" keys, with event types, all keys as
// escape codes and the text they type) reports each key's press, repeat and
// release, the modifier keys themselves included, left and right apart: the
// PC's keys then go down and up as the user's do.

#include <cstdint>
#include <map>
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
constexpr std::uint8_t kLeftShift = 0x2A, kRightShift = 0x36, kAlt = 0x38, kSpace = 0x39, kF1 = 0x3B,
                       kF10 = 0x44;
constexpr std::uint8_t kF11 = 0x57, kF12 = 0x58;
constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kCentre = 0x4C, kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr std::uint8_t kExtended = 0xE0;
constexpr std::uint8_t kBreak = 0x80;
}  // namespace scan

// The PC's modifier keys, left and right apart, as bits of a set.
namespace held {
constexpr std::uint8_t kLeftShift = 0x01, kRightShift = 0x02, kLeftCtrl = 0x04, kRightCtrl = 0x08;
constexpr std::uint8_t kLeftAlt = 0x10, kRightAlt = 0x20;
constexpr std::uint8_t kShifts = kLeftShift | kRightShift, kCtrls = kLeftCtrl | kRightCtrl;
constexpr std::uint8_t kAlts = kLeftAlt | kRightAlt;
}  // namespace held

// One key stroke: a press and its release at once (a tap), or one of them.
// With alt_numpad non-zero the stroke types that character code the PC's
// way, Alt held while its decimal digits are keyed on the numeric keypad
// (how characters the keyboard lacks, such as accented letters typed in the
// terminal, reach the program). A tap makes its modifiers' keys go down
// around it, and lets the modifier keys in lift (of held::) come up around
// it and go down again after, for a character that needs other modifiers
// than the user holds (a shifted symbol of another layout).
struct KeyStroke {
    enum class Action : std::uint8_t { kTap, kPress, kRelease };
    std::uint8_t code = 0;
    bool extended = false;
    std::uint8_t modifiers = 0;
    std::uint8_t alt_numpad = 0;
    Action action = Action::kTap;
    std::uint8_t lift = 0;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The bytes a PC keyboard sends for a stroke: for a tap, lifted modifier
// breaks, modifier makes (Ctrl, Alt, Shift), the key's make and break, the
// modifier breaks and the lifted modifiers' makes again; for a press its
// make, for a release its break.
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

// The terminal answered the query for the progressive keyboard
// enhancement ("CSI ? u"): it speaks the protocol, its present flags given.
struct KeyboardProtocol {
    int flags = 0;
    friend bool operator==(const KeyboardProtocol&, const KeyboardProtocol&) = default;
};

using InputEvent = std::variant<KeyStroke, MouseReport, Command, KeyboardProtocol>;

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
    // The terminal now reports key events (presses, repeats, releases) of
    // the keyboard enhancement protocol, or no longer does: its keys become
    // PC presses and releases, starting with none held.
    void set_key_events(bool on) {
        key_events_ = on;
        held_ = 0;
        down_.clear();
    }

private:
    // Decodes one event from the front of the buffer: the bytes it used, or
    // 0 when the buffer holds only the start of a sequence.
    std::size_t decode(std::string_view b, std::vector<InputEvent>& out, bool final);
    std::size_t decode_csi(std::string_view b, std::vector<InputEvent>& out, bool final);
    void key(std::vector<InputEvent>& out, KeyStroke k) const;
    void mouse(std::vector<InputEvent>& out, int b, int x, int y, bool release);
    // One key event of the enhancement protocol: the key's code, the
    // modifier parameter, the event type (1 press, 2 repeat, 3 release) and
    // the text it types.
    void key_event(std::vector<InputEvent>& out, int id, int mods, int type, const std::u32string& text);
    // The PC's modifier keys made to match a key's modifiers (Shift, Ctrl,
    // Alt bits) before it goes down: released where the terminal reported
    // no release, and pressed where it reported no press (press_missing).
    void match_modifiers(std::vector<InputEvent>& out, std::uint8_t modifiers, bool press_missing);
    void modifier_key(std::vector<InputEvent>& out, std::uint8_t which, bool down);
    // A key the user holds, as the PC got it: pressed (released when the
    // user lets go), or typed at once as a tap (its release goes nowhere),
    // or one of the display's own keys (its release goes nowhere either).
    struct Down {
        KeyStroke stroke;
        bool tapped = false;
    };

    KeyStroke leave_, screenshot_;
    std::string buffer_;
    std::uint8_t buttons_ = 0;
    bool key_events_ = false;
    std::uint8_t held_ = 0;     // the PC's modifier keys down (held::)
    std::map<int, Down> down_;  // by the protocol's key code
};

}  // namespace keel::front
