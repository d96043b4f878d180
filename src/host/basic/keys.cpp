/*
 * Builds keyboard scan bytes from key text and feeds them to a machine at the pace its BIOS takes
 * them. parse_keys sends plain characters through char_stroke and braced names through braced, and
 * both lay out their bytes with stroke_event. A KeyQueue then hands the events out through pump,
 * which waiting and polled call before they judge whether input has run out. The pacing rests on
 * the head and tail of the BIOS keyboard buffer: a key goes out only when the two are equal and
 * the key before it is no longer in flight.
 */
#include "host/basic/keys.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/bios/data_area_access.hpp"
#include "platform/devices/keyboard.hpp"
#include "platform/layout.hpp"

namespace keel::basic {
namespace {

// Scan code set 1 make codes (IBM PC AT Technical Reference, "Keyboard";
// the US layout).
constexpr std::uint8_t kShift = 0x2A, kCtrl = 0x1D, kAlt = 0x38, kExtended = 0xE0, kBreak = 0x80;

struct NamedKey {
    std::string_view name;
    std::uint8_t scan;
    // The key's make and break codes each take an E0 prefix, which tells the cursor keys from the
    // keypad keys with the same codes.
    bool extended;
};
// Names must be in upper case, because braced compares them with the text after upper.
constexpr NamedKey kNamed[] = {
    {"ENTER", 0x1C, false}, {"ESC", 0x01, false}, {"TAB", 0x0F, false}, {"BKSP", 0x0E, false},
    {"SPACE", 0x39, false}, {"F1", 0x3B, false},  {"F2", 0x3C, false},  {"F3", 0x3D, false},
    {"F4", 0x3E, false},    {"F5", 0x3F, false},  {"F6", 0x40, false},  {"F7", 0x41, false},
    {"F8", 0x42, false},    {"F9", 0x43, false},  {"F10", 0x44, false}, {"F11", 0x57, false},
    {"F12", 0x58, false},   {"UP", 0x48, true},   {"DOWN", 0x50, true}, {"LEFT", 0x4B, true},
    {"RIGHT", 0x4D, true},  {"HOME", 0x47, true}, {"END", 0x4F, true},  {"PGUP", 0x49, true},
    {"PGDN", 0x51, true},   {"INS", 0x52, true},  {"DEL", 0x53, true},
};

struct Stroke {
    std::uint8_t scan;
    bool extended;
    bool shift;
};

// A character's key, from the keyboard's own US layout: its make code and
// whether Shift is held for it.
bool char_stroke(char c, Stroke& s) {
    const std::vector<std::uint8_t> bytes = devices::keystroke_bytes(c);
    // Two bytes are a plain make and break; four starting with Shift are Shift down, key down, key
    // up, Shift up, so the key's make code is at index 1.
    if (bytes.size() == 2) {
        s = Stroke{bytes[0], false, false};
        return true;
    }
    if (bytes.size() == 4 && bytes[0] == kShift) {
        s = Stroke{bytes[1], false, true};
        return true;
    }
    return false;  // none, or a control character typed with Ctrl
}

void press(std::vector<std::uint8_t>& out, std::uint8_t scan, bool extended) {
    if (extended) out.push_back(kExtended);
    out.push_back(scan);
}
// A break code is the make code with bit 7 set, and the prefix is repeated: UP goes down as E0 48
// and comes up as E0 C8.
void release(std::vector<std::uint8_t>& out, std::uint8_t scan, bool extended) {
    if (extended) out.push_back(kExtended);
    out.push_back(static_cast<std::uint8_t>(scan | kBreak));
}

// Modifiers go down in the order given and come up in reverse, so they enclose the key: {CTRL+F1}
// becomes 1D 3B BB 9D. The list is taken by value because Shift may be added to it.
KeyEvent stroke_event(Stroke s, std::vector<std::uint8_t> modifiers) {
    if (s.shift) modifiers.push_back(kShift);
    KeyEvent e;
    for (std::uint8_t m : modifiers) press(e.bytes, m, false);
    press(e.bytes, s.scan, s.extended);
    release(e.bytes, s.scan, s.extended);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) release(e.bytes, *it, false);
    return e;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

KeyEvent braced(std::string_view inner) {
    const std::string name = upper(inner);
    if (name.rfind("WAIT ", 0) == 0 || name.rfind("WAIT", 0) == 0) {
        std::string n = name.substr(4);
        char* end = nullptr;
        long ticks = std::strtol(n.c_str(), &end, 10);
        // Text that is empty, has anything after the number or is negative is refused; strtol
        // itself skips the blank in {WAIT 18}.
        if (n.empty() || *end || ticks < 0)
            throw std::invalid_argument("bad key {" + std::string(inner) + "}");
        KeyEvent e;
        e.wait_ticks = static_cast<std::uint32_t>(ticks);
        return e;
    }
    std::vector<std::uint8_t> modifiers;
    std::string rest = name;
    std::string_view original = inner;
    for (;;) {
        std::size_t plus = rest.find('+');
        // A plus at the very end is the key itself, not a separator: {CTRL++} takes CTRL off and
        // leaves "+".
        if (plus == std::string::npos || plus + 1 >= rest.size()) break;
        std::string mod = rest.substr(0, plus);
        if (mod == "ALT")
            modifiers.push_back(kAlt);
        else if (mod == "CTRL")
            modifiers.push_back(kCtrl);
        else if (mod == "SHIFT")
            modifiers.push_back(kShift);
        else
            break;
        rest = rest.substr(plus + 1);
        // Cut in step with rest. upper keeps the length, so the same offset fits both, and
        // original still has the case that char_stroke needs to choose Shift.
        original = original.substr(plus + 1);
    }
    for (const NamedKey& k : kNamed)
        if (k.name == rest) return stroke_event(Stroke{k.scan, k.extended, false}, modifiers);
    Stroke s;
    if (original.size() == 1 && char_stroke(original[0], s)) {
        // With a modifier a letter is its plain key: {CTRL+C}, {ALT+X}.
        if (!modifiers.empty() && std::isalpha(static_cast<unsigned char>(original[0]))) s.shift = false;
        return stroke_event(s, modifiers);
    }
    throw std::invalid_argument("unknown key {" + std::string(inner) + "}");
}

// "no key types 'é' (U+00E9)": the whole character the text has at i,
// UTF-8 or a control code, named so that the message is readable.
std::string no_key_for(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > text.size()) length = 1;
    // Keeps the payload bits of the lead byte: for C3 A9 the length is 2, the mask 1F and the
    // start value 3, and the loop then makes 3 * 64 + 29h = E9h.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        // A sequence broken off by a byte that does not continue it is reported as its first byte
        // alone.
        if ((b & 0xC0) != 0x80) {
            length = 1;
            cp = lead;
            break;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    // Control codes and lone bytes from 80h up are shown by code only, as they would spoil the
    // message.
    const bool printable = cp >= 0x20 && cp != 0x7F && !(length == 1 && cp >= 0x80);
    std::string out = "no key of the keyboard types ";
    out += printable ? "'" + std::string(text.substr(i, length)) + "' (" + code + ")" : std::string(code);
    return out;
}

}  // namespace

std::vector<KeyEvent> parse_keys(std::string_view text) {
    std::vector<KeyEvent> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{' && i + 1 < text.size() && text[i + 1] != '{') {
            std::size_t end = text.find('}', i + 1);
            if (end == std::string_view::npos) throw std::invalid_argument("unclosed { in keys");
            out.push_back(braced(text.substr(i + 1, end - i - 1)));
            // Leaves i on the closing brace; the loop's own step moves past it.
            i = end;
            continue;
        }
        if (c == '{') ++i;  // "{{" is a brace
        Stroke s;
        if (!char_stroke(c, s)) throw std::invalid_argument(no_key_for(text, i));
        out.push_back(stroke_event(s, {}));
    }
    return out;
}

KeyQueue::KeyQueue(std::vector<KeyEvent> events, KeySink sink)
    : events_(events.begin(), events.end()), sink_(std::move(sink)) {}

bool KeyQueue::buffer_empty(Machine& m) const {
    Memory& mem = m.memory();
    return bios::bda16(mem, KEEL_BDA(kbd_head)) == bios::bda16(mem, KEEL_BDA(kbd_tail));
}

// A sent key counts as under way until the BIOS moves the tail or kArrivalCycles have passed.
// Without this, the still empty buffer would let the next key out too early.
bool KeyQueue::in_flight(Machine& m) const {
    if (!sent_) return false;
    return bios::bda16(m, KEEL_BDA(kbd_tail)) == tail_at_send_ && m.clock().now() < sent_at_ + kArrivalCycles;
}

void KeyQueue::pump(Machine& m) {
    while (!events_.empty() && events_.front().wait_ticks) {
        hold_until_ = m.clock().now() + std::uint64_t{events_.front().wait_ticks} * Clock::kTickCycles;
        events_.pop_front();
        // Wakes the queue when the pause ends, even if the program does not ask for input then.
        // The callback holds this, so the queue must outlive the scheduled event.
        m.schedule(hold_until_, [this](Machine& mm) { pump(mm); });
    }
    if (events_.empty() || m.clock().now() < hold_until_ || !buffer_empty(m) || in_flight(m)) return;
    KeyEvent e = std::move(events_.front());
    events_.pop_front();
    sent_ = true;
    sent_at_ = m.clock().now();
    // Read before the bytes go out: if the sink had the key stored at once, a later reading would
    // already hold the new tail and the key would seem in flight until the time limit.
    tail_at_send_ = bios::bda16(m, KEEL_BDA(kbd_tail));
    for (std::uint8_t b : e.bytes) sink_(m, b);
}

bool KeyQueue::waiting(Machine& m, InputWait) {
    pump(m);
    if (!events_.empty() || !buffer_empty(m) || in_flight(m)) {
        wait_start_.reset();
        return false;
    }
    constexpr std::uint64_t kNewWaitCycles = 2 * Clock::kTickCycles;
    const std::uint64_t now = m.clock().now();
    // The first call of a wait sets its start, so the time elapsed is 0 there. A gap of more than
    // two ticks since the last call starts the count again, so separate short waits do not add up.
    if (!wait_start_ || now - last_wait_ > kNewWaitCycles) wait_start_ = now;
    last_wait_ = now;
    if (now - *wait_start_ >= kWaitLimitCycles) throw InputExhausted();
    return false;
}

// Unlike waiting, this has no test for gaps: time counts from the first poll that found nothing
// left, until a key turns up or more_to_come is called.
void KeyQueue::polled(Machine& m) {
    pump(m);
    if (!events_.empty() || !buffer_empty(m) || in_flight(m)) {
        polling_ = false;
        return;
    }
    const std::uint64_t now = m.clock().now();
    if (!polling_) {
        polling_ = true;
        poll_start_ = now;
    } else if (now - poll_start_ > kPollLimitCycles) {
        throw InputExhausted();
    }
}

}  // namespace keel::basic
