/*
 * Turns the bytes a terminal sends into key strokes, mouse reports and commands, and key strokes
 * into the PC keyboard's scan codes. KeyDecoder::feed appends to buffer_ and has decode take one
 * key or sequence at a time from its front; escape sequences go on to decode_csi, which hands them
 * to key, key_event or mouse. An incomplete tail stays in buffer_ until more bytes come or timeout
 * forces a reading. held_, down_ and buttons_ carry the modifier keys, other keys and mouse
 * buttons that are down from one report to the next. scan_bytes and parse_key_name stand apart
 * from the decoder and share its key tables.
 */
#include "front/keys.hpp"

#include <array>
#include <cctype>
#include <stdexcept>

#include "platform/cp437.hpp"

namespace keel::front {
namespace {

constexpr char kEsc = '\x1b';

// The printable ASCII characters on the US keyboard: make code, and whether
// Shift is needed.
struct CharKey {
    // 0 means that the US keyboard has no key for the character; callers test for it before they
    // use the entry.
    std::uint8_t code = 0;
    bool shift = false;
};

// Builds the table from the keyboard's rows, in which make codes run on from key to key. The place
// in the string is added to the row's first code: 'e' is at index 2 of the row that starts at 10h,
// so its code is 12h, and 'E' gets the same code with Shift. The two strings of a row must be
// equally long and in the same key order, since one index reads both.
constexpr std::array<CharKey, 128> make_char_keys() {
    std::array<CharKey, 128> t{};
    struct Row {
        const char* plain;
        const char* shifted;
        std::uint8_t first;
    };
    constexpr Row rows[] = {{"1234567890-=", "!@#$%^&*()_+", 0x02},
                            {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
                            {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
                            {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B}};
    for (const Row& r : rows)
        for (int i = 0; r.plain[i]; ++i) {
            const auto code = static_cast<std::uint8_t>(r.first + i);
            t[static_cast<unsigned char>(r.plain[i])] = {code, false};
            t[static_cast<unsigned char>(r.shifted[i])] = {code, true};
        }
    t[' '] = {scan::kSpace, false};
    return t;
}
constexpr std::array<CharKey, 128> kCharKeys = make_char_keys();

// The numeric keypad's digits 0-9, for Alt with a character code.
constexpr std::uint8_t kKeypadDigit[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// F1-F12 by number.
constexpr std::uint8_t function_key(int n) {
    // F1 to F10 have consecutive codes, while F11 and F12 lie elsewhere. Any n above 11 gives F12,
    // so callers have to check the range first.
    return n <= 10 ? static_cast<std::uint8_t>(scan::kF1 + n - 1) : (n == 11 ? scan::kF11 : scan::kF12);
}

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
std::uint8_t modifiers_of(int param) {
    // A parameter of 0 or 1 means no modifiers. For 6 the bits are 5, which is Shift and Ctrl;
    // Meta is folded into Alt because the PC has no such key.
    if (param < 2) return 0;
    const int bits = param - 1;
    std::uint8_t m = 0;
    if (bits & 1) m |= modifier::kShift;
    if (bits & (2 | 8)) m |= modifier::kAlt;
    if (bits & 4) m |= modifier::kCtrl;
    return m;
}

// The stroke of one byte typed without Esc before it.
std::optional<KeyStroke> byte_key(unsigned char c) {
    // These bytes are settled before the range of Ctrl+letter below, which contains some of them.
    // So Ctrl+H, Ctrl+I, Ctrl+J and Ctrl+M, whose bytes are the same, come out as Backspace, Tab,
    // Ctrl+Enter and Enter.
    switch (c) {
        case 0x00: return KeyStroke{0x03, false, modifier::kCtrl};  // Ctrl+2 types NUL
        case 0x08:
        case 0x7F: return KeyStroke{scan::kBackspace};
        case 0x09: return KeyStroke{scan::kTab};
        case 0x0A: return KeyStroke{scan::kEnter, false, modifier::kCtrl};  // Ctrl+Enter types LF
        case 0x0D: return KeyStroke{scan::kEnter};
        case 0x1B: return KeyStroke{scan::kEsc};
        case 0x1C: return KeyStroke{0x2B, false, modifier::kCtrl};  // Ctrl+backslash
        case 0x1D: return KeyStroke{0x1B, false, modifier::kCtrl};  // Ctrl+]
        case 0x1E: return KeyStroke{0x07, false, modifier::kCtrl};  // Ctrl+6 types RS
        case 0x1F: return KeyStroke{0x0C, false, modifier::kCtrl};  // Ctrl+minus types US
        default: break;
    }
    // The control bytes 1 to 1Ah stand for the letters in order: 03h gives 'a' + 2, the C key,
    // with Ctrl.
    if (c >= 0x01 && c <= 0x1A) {
        const CharKey k = kCharKeys['a' + c - 1];
        return KeyStroke{k.code, false, modifier::kCtrl};
    }
    if (c >= 0x20 && c < 0x7F) {
        const CharKey k = kCharKeys[c];
        return KeyStroke{k.code, false, k.shift ? modifier::kShift : std::uint8_t{0}};
    }
    // Only bytes from 80h up get here; decode handles those as UTF-8 before it would call this.
    return std::nullopt;
}

// A character code sent by the CSI u and modifyOtherKeys reports.
std::optional<KeyStroke> code_key(int code, std::uint8_t mods) {
    std::optional<KeyStroke> k;
    if (code == 13) k = KeyStroke{scan::kEnter};
    else if (code == 9) k = KeyStroke{scan::kTab};
    else if (code == 27) k = KeyStroke{scan::kEsc};
    else if (code == 127 || code == 8) k = KeyStroke{scan::kBackspace};
    else if (code >= 0x20 && code < 0x7F) k = byte_key(static_cast<unsigned char>(code));
    // The reported modifiers are added to those the character itself needs, so code 65 ('A')
    // carries Shift even when the report names no modifier.
    if (k) k->modifiers |= mods;
    return k;
}

// The length of the UTF-8 sequence a lead byte starts, or 0 if it is none.
int utf8_length(unsigned char c) {
    // C0h and C1h could only start overlong forms, and lead bytes above F4h would pass U+10FFFF,
    // so these count as stray, as do continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// The PC's modifier keys: the set 1 make codes of left and right Shift,
// Ctrl and Alt (the right Ctrl and Alt are grey keys, after E0h).
struct ModifierKey {
    std::uint8_t bit;  // of held::
    std::uint8_t code;
    bool extended;
};
// Each row holds a single bit of held::, so a mask of several keys is handled by walking the
// table. The order of the rows is also the order in which scan_bytes lifts the keys and presses
// them again.
constexpr ModifierKey kModifierKeys[] = {
    {held::kLeftShift, scan::kLeftShift, false}, {held::kRightShift, scan::kRightShift, false},
    {held::kLeftCtrl, scan::kCtrl, false},       {held::kRightCtrl, scan::kCtrl, true},
    {held::kLeftAlt, scan::kAlt, false},         {held::kRightAlt, scan::kAlt, true},
};

// Key codes of the keyboard enhancement protocol for keys that type no
// character (kitty's keyboard protocol, "Functional key definitions"): the
// C0 codes of Esc, Enter, Tab and Backspace, and private-use code points.
namespace kitty {
constexpr int kEscape = 27, kEnter = 13, kTab = 9, kBackspace = 127;
constexpr int kInsert = 57348, kDelete = 57349, kLeft = 57350, kRight = 57351, kUp = 57352, kDown = 57353;
constexpr int kPageUp = 57354, kPageDown = 57355, kHome = 57356, kEnd = 57357;
constexpr int kCapsLock = 57358, kScrollLock = 57359, kNumLock = 57360, kPrintScreen = 57361;
constexpr int kF1 = 57364;  // to F12 = 57375
constexpr int kKeypad0 = 57399, kKeypadBegin = 57427;
constexpr int kLeftShift = 57441, kLeftCtrl = 57442, kLeftAlt = 57443;
constexpr int kRightShift = 57447, kRightCtrl = 57448, kRightAlt = 57449;
// The modifier parameter's bits (after the 1 it adds) beyond Shift, Alt and Ctrl.
constexpr int kCapsLockOn = 64;
constexpr int kPress = 1, kRepeat = 2, kRelease = 3;
constexpr int kFirstPrivate = 57344;
}  // namespace kitty

// A key by its make code; extended marks the grey keys, for which scan_bytes sends a prefix byte
// before the code. Without that flag, the arrows here would be the keypad's.
struct PcKey {
    std::uint8_t code;
    bool extended;
};

// The PC key of a key the protocol names by a code that is no character.
std::optional<PcKey> functional_key(int key) {
    using namespace kitty;
    struct Row {
        int key;
        PcKey pc;
    };
    static constexpr Row rows[] = {
        {kEscape, {scan::kEsc, false}},
        {kEnter, {scan::kEnter, false}},
        {kTab, {scan::kTab, false}},
        {kBackspace, {scan::kBackspace, false}},
        {8, {scan::kBackspace, false}},
        {kInsert, {scan::kIns, true}},
        {kDelete, {scan::kDel, true}},
        {kLeft, {scan::kLeft, true}},
        {kRight, {scan::kRight, true}},
        {kUp, {scan::kUp, true}},
        {kDown, {scan::kDown, true}},
        {kPageUp, {scan::kPgUp, true}},
        {kPageDown, {scan::kPgDn, true}},
        {kHome, {scan::kHome, true}},
        {kEnd, {scan::kEnd, true}},
        {kCapsLock, {0x3A, false}},
        {kScrollLock, {0x46, false}},
        {kNumLock, {0x45, false}},
        {kPrintScreen, {0x37, true}},
        // The numeric keypad: 0-9, then . / * - + Enter = , and its cursor keys.
        {kKeypad0 + 10, {scan::kDel, false}},
        {kKeypad0 + 11, {0x35, true}},
        {kKeypad0 + 12, {0x37, false}},
        {kKeypad0 + 13, {0x4A, false}},
        {kKeypad0 + 14, {0x4E, false}},
        {kKeypad0 + 15, {scan::kEnter, true}},
        {kKeypad0 + 17, {scan::kDel, false}},
        {kKeypad0 + 18, {scan::kLeft, false}},
        {kKeypad0 + 19, {scan::kRight, false}},
        {kKeypad0 + 20, {scan::kUp, false}},
        {kKeypad0 + 21, {scan::kDown, false}},
        {kKeypad0 + 22, {scan::kPgUp, false}},
        {kKeypad0 + 23, {scan::kPgDn, false}},
        {kKeypad0 + 24, {scan::kHome, false}},
        {kKeypad0 + 25, {scan::kEnd, false}},
        {kKeypad0 + 26, {scan::kIns, false}},
        {kKeypad0 + 27, {scan::kDel, false}},
        {kKeypadBegin, {scan::kCentre, false}},
    };
    // Function keys and keypad digits are consecutive in the protocol, so they are worked out
    // rather than listed: kF1 + 2 gives function_key(3). The codes of F1 to F12 and the ten digits
    // must therefore stay unbroken runs.
    if (key >= kF1 && key < kF1 + 12) return PcKey{function_key(key - kF1 + 1), false};
    if (key >= kKeypad0 && key < kKeypad0 + 10) return PcKey{kKeypadDigit[key - kKeypad0], false};
    for (const Row& r : rows)
        if (r.key == key) return r.pc;
    // Character keys end here too; key_event takes the empty result as the sign to look at the
    // text and the key's own character.
    return std::nullopt;
}

// The protocol's code of a key an xterm sequence names by its final byte
// (CSI 1 ; modifiers A) or its number (CSI 2 ; modifiers ~).
int legacy_key(char final, int number) {
    using namespace kitty;
    // A letter names its key alone and the number is ignored; only '~' needs the number. With
    // number 0 the result thus tells whether the letter names a key at all, which is how
    // decode_csi uses it. 0 stands for no key.
    switch (final) {
        case 'A':
            return kUp;
        case 'B':
            return kDown;
        case 'C':
            return kRight;
        case 'D':
            return kLeft;
        case 'H':
            return kHome;
        case 'F':
            return kEnd;
        case 'E':
            return kKeypadBegin;
        case 'P':
            return kF1;
        case 'Q':
            return kF1 + 1;
        case 'R':
            return kF1 + 2;
        case 'S':
            return kF1 + 3;
        case '~':
            break;
        default:
            return 0;
    }
    struct Tilde {
        int n, key;
    };
    static constexpr Tilde tildes[] = {{2, kInsert},
                                       {3, kDelete},
                                       {5, kPageUp},
                                       {6, kPageDown},
                                       {7, kHome},
                                       {8, kEnd},
                                       {11, kF1},
                                       {12, kF1 + 1},
                                       {13, kF1 + 2},
                                       {14, kF1 + 3},
                                       {15, kF1 + 4},
                                       {17, kF1 + 5},
                                       {18, kF1 + 6},
                                       {19, kF1 + 7},
                                       {20, kF1 + 8},
                                       {21, kF1 + 9},
                                       {23, kF1 + 10},
                                       {24, kF1 + 11},
                                       {kKeypadBegin, kKeypadBegin}};
    for (const Tilde& t : tildes)
        if (t.n == number) return t.key;
    return 0;
}

// The modifier key a protocol code names, as a bit of held::.
std::uint8_t modifier_of(int key) {
    using namespace kitty;
    switch (key) {
        case kLeftShift:
            return held::kLeftShift;
        case kRightShift:
            return held::kRightShift;
        case kLeftCtrl:
            return held::kLeftCtrl;
        case kRightCtrl:
            return held::kRightCtrl;
        case kLeftAlt:
            return held::kLeftAlt;
        case kRightAlt:
            return held::kRightAlt;
        default:
            return 0;
    }
}

// A CSI sequence's parameters: fields separated by ';', each of
// sub-parameters separated by ':', -1 where one is left empty.
using CsiFields = std::vector<std::vector<int>>;
// Splits a sequence's body without losing empty places. "97;5:3" becomes {{97}, {5, 3}}, and an
// empty body becomes one field holding a single -1, so back() has an element to return at every
// step. Characters that are neither digits nor separators are skipped.
CsiFields csi_fields(std::string_view body) {
    CsiFields f(1, std::vector<int>(1, -1));
    for (char c : body) {
        if (c == ';') {
            f.emplace_back(1, -1);
        } else if (c == ':') {
            f.back().push_back(-1);
        } else if (c >= '0' && c <= '9') {
            int& v = f.back().back();
            // The cap, the highest Unicode code point, is applied after each digit, so a long run
            // of digits cannot overflow the int.
            v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 0x10FFFF);
        }
    }
    return f;
}
int csi_field(const CsiFields& f, std::size_t field, std::size_t sub, int dflt) {
    // A missing field, a missing sub-parameter and an empty one all give the default, as the
    // sequences allow their senders to leave out trailing parts.
    if (field >= f.size() || sub >= f[field].size() || f[field][sub] < 0) return dflt;
    return f[field][sub];
}

}  // namespace

// Spells a stroke as the bytes the keyboard would send. A press gives only the make code and a
// release only the break code, without regard to modifiers or lift, because those modifier keys
// travel as strokes of their own. Any other action is a complete tap, which brings its modifiers
// along and leaves none of them down.
std::vector<std::uint8_t> scan_bytes(const KeyStroke& k) {
    std::vector<std::uint8_t> out;
    auto make = [&](std::uint8_t code, bool extended) {
        if (extended) out.push_back(scan::kExtended);
        out.push_back(code);
    };
    auto brk = [&](std::uint8_t code, bool extended) {
        make(static_cast<std::uint8_t>(code | scan::kBreak), extended);
    };
    if (k.action == KeyStroke::Action::kPress) {
        make(k.code, k.extended);
        return out;
    }
    if (k.action == KeyStroke::Action::kRelease) {
        brk(k.code, k.extended);
        return out;
    }
    // Keys in lift are really held by the user, so they come up before the tap and go down again
    // after it. Without the second half the machine would think them released while decoder and
    // user still hold them.
    for (const ModifierKey& h : kModifierKeys)
        if (k.lift & h.bit) brk(h.code, h.extended);
    // The character is entered as Alt with its decimal code: 130 holds Alt, taps 1, 3 and 0 on the
    // keypad, then releases Alt, at which the PC's BIOS yields the character. The modifiers and
    // code of the stroke are not used in this form.
    if (k.alt_numpad != 0) {
        out.push_back(scan::kAlt);
        const std::string digits = std::to_string(k.alt_numpad);
        for (char d : digits) {
            const std::uint8_t key = kKeypadDigit[d - '0'];
            out.push_back(key);
            out.push_back(static_cast<std::uint8_t>(key | scan::kBreak));
        }
        out.push_back(scan::kAlt | scan::kBreak);
    } else {
        if (k.modifiers & modifier::kCtrl) out.push_back(scan::kCtrl);
        if (k.modifiers & modifier::kAlt) out.push_back(scan::kAlt);
        if (k.modifiers & modifier::kShift) out.push_back(scan::kLeftShift);
        make(k.code, k.extended);
        brk(k.code, k.extended);
        // The modifiers come up in the reverse of the order they went down, so the key's own make
        // and break lie inside all of them.
        if (k.modifiers & modifier::kShift) out.push_back(scan::kLeftShift | scan::kBreak);
        if (k.modifiers & modifier::kAlt) out.push_back(scan::kAlt | scan::kBreak);
        if (k.modifiers & modifier::kCtrl) out.push_back(scan::kCtrl | scan::kBreak);
    }
    for (const ModifierKey& h : kModifierKeys)
        if (k.lift & h.bit) make(h.code, h.extended);
    return out;
}

// Reads names such as "ctrl+f5" or "alt+x", in any letter case. Because the name is lowered first,
// "A" means the plain A key, and a capital has to be written "shift+a". An empty name or an
// unknown part throws std::invalid_argument.
KeyStroke parse_key_name(std::string_view name) {
    std::string s;
    for (char c : name) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::uint8_t mods = 0;
    for (;;) {
        const std::size_t plus = s.find('+');
        // A plus sign in last place is the key itself and no separator. "ctrl++" splits at index
        // 4, leaves "+", and then stops here; "+" alone stops at once.
        if (plus == std::string::npos || plus + 1 == s.size()) break;  // "ctrl++" names the plus key
        const std::string m = s.substr(0, plus);
        if (m == "ctrl" || m == "control") mods |= modifier::kCtrl;
        else if (m == "alt" || m == "meta") mods |= modifier::kAlt;
        else if (m == "shift") mods |= modifier::kShift;
        else throw std::invalid_argument("unknown modifier '" + m + "' in key " + std::string(name));
        s.erase(0, plus + 1);
    }
    struct Named {
        const char* name;
        std::uint8_t code;
        bool extended;
    };
    constexpr Named names[] = {
        {"esc", scan::kEsc, false},       {"escape", scan::kEsc, false},  {"tab", scan::kTab, false},
        {"enter", scan::kEnter, false},   {"return", scan::kEnter, false}, {"backspace", scan::kBackspace, false},
        {"space", scan::kSpace, false},   {"ins", scan::kIns, true},      {"insert", scan::kIns, true},
        {"del", scan::kDel, true},        {"delete", scan::kDel, true},   {"home", scan::kHome, true},
        {"end", scan::kEnd, true},        {"pgup", scan::kPgUp, true},    {"pgdn", scan::kPgDn, true},
        {"up", scan::kUp, true},          {"down", scan::kDown, true},    {"left", scan::kLeft, true},
        {"right", scan::kRight, true},
    };
    for (const Named& n : names)
        if (s == n.name) return KeyStroke{n.code, n.extended, mods};
    // At most two digits can follow, so stoi cannot overflow. "f" by itself is too short and is
    // taken as the letter below; "f0" and "f13" fail the range test and end in the exception.
    if (s.size() >= 2 && s.size() <= 3 && s[0] == 'f' && s.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = std::stoi(s.substr(1));
        if (n >= 1 && n <= 12) return KeyStroke{function_key(n), false, mods};
    }
    // A character that needs Shift brings it along: "!" gives the key of "1" with Shift added to
    // the named modifiers. The test of the code keeps out characters that the table leaves empty.
    if (s.size() == 1 && static_cast<unsigned char>(s[0]) < 0x80 && kCharKeys[static_cast<unsigned char>(s[0])].code) {
        const CharKey k = kCharKeys[static_cast<unsigned char>(s[0])];
        return KeyStroke{k.code, false, static_cast<std::uint8_t>(mods | (k.shift ? modifier::kShift : 0))};
    }
    throw std::invalid_argument("unknown key '" + std::string(name) + "'");
}

// Strokes that belong to the display itself become commands and are not passed on as keys. The
// leave key is compared first, so it wins if both commands have the same stroke.
void KeyDecoder::key(std::vector<InputEvent>& out, KeyStroke k) const {
    if (k == leave_)
        out.emplace_back(Command::kLeave);
    else if (k == screenshot_)
        out.emplace_back(Command::kScreenshot);
    else
        out.emplace_back(k);
}

// Sends the make or break of a single modifier key and records it in held_. Both happen together
// so that held_ matches what has been sent. `which` must be one bit, since the rows are compared
// for equality and a mask of two keys would match none.
void KeyDecoder::modifier_key(std::vector<InputEvent>& out, std::uint8_t which, bool down) {
    for (const ModifierKey& h : kModifierKeys)
        if (h.bit == which) {
            out.emplace_back(KeyStroke{h.code, h.extended, 0, 0,
                                       down ? KeyStroke::Action::kPress : KeyStroke::Action::kRelease});
            held_ = static_cast<std::uint8_t>(down ? held_ | which : held_ & ~which);
        }
}

// Brings the modifier keys sent so far into line with the modifiers a report names, for keys whose
// own press or release was not reported. With press_missing false it only releases.
void KeyDecoder::match_modifiers(std::vector<InputEvent>& out, std::uint8_t modifiers, bool press_missing) {
    struct Group {
        std::uint8_t modifier, keys, left;
    };
    constexpr Group groups[] = {{modifier::kCtrl, held::kCtrls, held::kLeftCtrl},
                                {modifier::kAlt, held::kAlts, held::kLeftAlt},
                                {modifier::kShift, held::kShifts, held::kLeftShift}};
    for (const Group& g : groups) {
        const bool wanted = (modifiers & g.modifier) != 0;
        // Either key of a pair satisfies the modifier, so a held right Ctrl is left as it is; if
        // neither is down, the left one is pressed in its stead.
        if (wanted && press_missing && !(held_ & g.keys)) modifier_key(out, g.left, true);
        // Both keys of the pair are released if both are down, as the report has a single bit for
        // the two.
        if (!wanted)
            for (const ModifierKey& h : kModifierKeys)
                if ((g.keys & h.bit) && (held_ & h.bit)) modifier_key(out, h.bit, false);
    }
}

// Handles a press, repeat or release from a terminal that reports all three. down_ keeps, under
// the protocol's key code, the stroke sent at the press, so the release lifts the same PC key even
// if the text or the modifiers have changed in between.
void KeyDecoder::key_event(std::vector<InputEvent>& out, int id, int mods, int type,
                           const std::u32string& text) {
    const int bits = mods > 0 ? mods - 1 : 0;
    const std::uint8_t modifiers = modifiers_of(mods) & (modifier::kShift | modifier::kAlt | modifier::kCtrl);
    // The modifier keys themselves: the PC's go down and up with them.
    if (const std::uint8_t which = modifier_of(id)) {
        // Comparing with held_ keeps a key from being sent down or up twice, for instance when
        // match_modifiers has already released it. Repeats of a modifier key send nothing.
        if (type == kitty::kRelease && (held_ & which)) modifier_key(out, which, false);
        if (type == kitty::kPress && !(held_ & which)) modifier_key(out, which, true);
        return;
    }
    const auto it = down_.find(id);
    if (type == kitty::kRelease) {
        // A release without a recorded press is dropped, so the machine sees no break for a key it
        // was not told of.
        if (it == down_.end()) return;
        // A tapped key has already sent its break, or was a command or a character with no key, so
        // its release only clears the entry.
        if (!it->second.tapped) {
            KeyStroke up = it->second.stroke;
            up.action = KeyStroke::Action::kRelease;
            out.emplace_back(up);
        }
        down_.erase(it);
        return;
    }
    // A tapped key does not take this way: its repeat runs through the code below again and
    // produces another whole tap. A repeat with no recorded press is likewise treated as a press.
    if (type == kitty::kRepeat && it != down_.end() && !it->second.tapped) {
        out.emplace_back(it->second.stroke);  // the keyboard's typematic repeat: the make again
        return;
    }

    // What the key is on the PC, and the stroke a plain terminal would have
    // sent for it (to know the display's own keys).
    Down d;
    KeyStroke legacy;
    bool typed = false;
    if (const auto pc = functional_key(id)) {
        // The stroke to send carries no modifiers, as these go out as keys of their own; legacy
        // carries them, because the command keys are compared as complete combinations.
        d.stroke = KeyStroke{pc->code, pc->extended, 0, 0, KeyStroke::Action::kPress};
        legacy = KeyStroke{pc->code, pc->extended, modifiers};
    } else {
        // A character key: the text it types if it types any, else (with
        // Ctrl or Alt) the key's own character. Either is pressed on its key
        // of the US layout.
        char32_t c = text.empty() ? 0 : text[0];
        typed = c >= 0x20 && c != 0x7F;
        // Ctrl+C types no text, so the key's own code, 99 for 'c', supplies the character. Codes
        // from the private range name keys and not characters, so they give 0, which has no key in
        // the table.
        if (!typed) c = id >= 0x20 && id < kitty::kFirstPrivate ? static_cast<char32_t>(id) : 0;
        // The terminal's Caps Lock is not the PC's: the PC applies its own.
        if (typed && (bits & kitty::kCapsLockOn) && c < 0x80 && std::isalpha(static_cast<int>(c))) c ^= 0x20;
        const CharKey us = c < 0x80 ? kCharKeys[c] : CharKey{};
        // The entry is stored as tapped even when nothing can be sent, so that the later release
        // stays silent.
        if (us.code == 0) {
            d.tapped = true;
            down_[id] = d;
            // A character the US keyboard lacks: typed on the keypad with Alt.
            const auto code = typed ? cp437_from_unicode(c) : std::nullopt;
            if (!code) return;
            KeyStroke k;
            k.alt_numpad = *code;
            // The held modifiers come up around the keypad digits, since a held Shift or Ctrl
            // would change what the PC makes of them.
            k.lift = held_;
            out.emplace_back(k);
            return;
        }
        d.stroke = KeyStroke{us.code, false, 0, 0, KeyStroke::Action::kPress};
        legacy = KeyStroke{us.code, false,
                           static_cast<std::uint8_t>(modifiers | (us.shift ? modifier::kShift : 0))};
        // A modifier the terminal no longer reports held has come up.
        if (typed) match_modifiers(out, modifiers, false);
        // A character is typed with exactly the modifiers it needs, Shift or
        // none: held modifiers that would change it come up around a tap.
        const std::uint8_t shifts = held_ & held::kShifts, others = held_ & (held::kCtrls | held::kAlts);
        // '@' typed without Shift on another layout has us.shift set and no shifts held, so it
        // becomes a tap of the 2 key with Shift added. '/' typed with Shift held needs none, so
        // the tap lifts all that is held. If the character needs Shift and it is down, only Ctrl
        // and Alt are lifted.
        if (typed && (others || (shifts != 0) != us.shift)) {
            d.tapped = true;
            d.stroke = KeyStroke{us.code,
                                 false,
                                 us.shift && !shifts ? modifier::kShift : std::uint8_t{0},
                                 0,
                                 KeyStroke::Action::kTap,
                                 us.shift ? others : held_};
        }
    }
    // This comes before match_modifiers so that a command presses no modifier on the machine.
    // Marking the key as tapped keeps its release from reaching the machine too.
    if (legacy == leave_ || legacy == screenshot_) {
        d.tapped = true;
        down_[id] = d;
        key(out, legacy);
        return;
    }
    // A key that typed no character needs its modifiers down to have its meaning, so missing ones
    // are pressed before its make code. For typed text they are not pressed: the tap above already
    // supplies a Shift that is lacking.
    match_modifiers(out, modifiers, !typed);
    down_[id] = d;
    out.emplace_back(d.stroke);
}

// Turns one mouse report into an event and keeps buttons_ up to date. The low two bits of b name
// the button, 32 marks motion and 64 the wheel; x and y count from 1 and are turned into a row and
// column from 0, with lower values held at 0.
void KeyDecoder::mouse(std::vector<InputEvent>& out, int b, int x, int y, bool release) {
    MouseReport r;
    r.row = std::max(y - 1, 0);
    r.column = std::max(x - 1, 0);
    // Terminal buttons 0 left, 1 middle, 2 right; the driver's bits 0 left,
    // 1 right, 2 middle.
    constexpr std::uint8_t kDriverBit[3] = {1, 4, 2};
    const int button = b & 3;
    // The wheel is tested first because its low bits give a direction and would otherwise be read
    // as buttons. It leaves buttons_ alone.
    if (b & 64) {
        r.kind = button == 0 ? MouseReport::Kind::kWheelUp : MouseReport::Kind::kWheelDown;
        if (button > 1) return;  // horizontal wheel
    } else if (b & 32) {
        r.kind = MouseReport::Kind::kMove;
    } else if (release || button == 3) {
        r.kind = MouseReport::Kind::kRelease;
        if (button == 3) buttons_ = 0;  // the old protocol does not say which button
        else buttons_ = static_cast<std::uint8_t>(buttons_ & ~kDriverBit[button]);
    } else {
        r.kind = MouseReport::Kind::kPress;
        buttons_ |= kDriverBit[button];
    }
    // Moves and wheel turns also carry the buttons, taken from the presses and releases seen so
    // far and not from b. After a right press (b = 2) the value is 2, as the driver numbers it.
    r.buttons = buttons_;
    out.emplace_back(r);
}

// Returns how many bytes of b it used, or 0 if the sequence is incomplete and more may follow.
// With final set there is nothing to wait for, so an incomplete sequence is used up whole and
// gives no event.
std::size_t KeyDecoder::decode_csi(std::string_view b, std::vector<InputEvent>& out, bool final) {
    // b starts with ESC [ (CSI) or ESC O (SS3).
    const bool ss3 = b[1] == 'O';
    std::size_t i = 2;
    while (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x20 && static_cast<unsigned char>(b[i]) < 0x40) ++i;
    if (i >= b.size()) return final ? b.size() : 0;  // cut short
    const char fin = b[i];
    const std::string_view body = b.substr(2, i - 2);
    std::size_t used = i + 1;
    // The offending byte is not counted as used, so decoding resumes with it; an Esc that cuts
    // into a sequence can thus start the next one.
    if (static_cast<unsigned char>(fin) < 0x40 || static_cast<unsigned char>(fin) > 0x7E) return i;  // broken: drop

    if (!ss3 && !body.empty() && body[0] == '?') {
        // A report: the keyboard enhancement's flags (CSI ? flags u), or
        // another answer (device attributes), which carries no key.
        if (fin == 'u') out.emplace_back(KeyboardProtocol{csi_field(csi_fields(body.substr(1)), 0, 0, 0)});
        return used;
    }
    // '~' is tested by itself because legacy_key gives 0 for it when the number is 0. Mouse
    // reports end in letters that name no key, so they pass on to the code below.
    if (key_events_ && !ss3 && (fin == 'u' || legacy_key(fin, 0) || fin == '~') &&
        body.find('<') == std::string_view::npos) {
        const CsiFields f = csi_fields(body);
        // The default 1 fits sequences such as CSI A, which leave the number out.
        const int number = csi_field(f, 0, 0, 1);
        if (fin == '~' && number == 27) return used;  // modifyOtherKeys: not from such a terminal
        const int key = fin == 'u' ? number : legacy_key(fin, number);
        std::u32string text;
        if (f.size() > 2)
            for (int c : f[2])
                if (c > 0) text += static_cast<char32_t>(c);
        // The second field holds the modifiers and, as its sub-parameter, the event type. CSI
        // 97;5:3u is therefore key 97 with Ctrl, released; without a type it counts as a press.
        if (key) key_event(out, key, csi_field(f, 1, 0, 1), csi_field(f, 1, 1, kitty::kPress), text);
        return used;
    }
    const bool private_lt = !body.empty() && body[0] == '<';
    // The plain sequences need no nesting, so ';' and ':' both just end a parameter here. "1;5"
    // gives {1, 5}; an empty place holds -1, which param replaces by the default, and the cap
    // keeps long numbers from overflowing.
    std::vector<int> p;
    {
        int v = -1;
        for (char c : body.substr(private_lt ? 1 : 0)) {
            if (c >= '0' && c <= '9') v = (v < 0 ? 0 : v) * 10 + (c - '0'), v = std::min(v, 100000);
            else if (c == ';' || c == ':') p.push_back(v), v = -1;
        }
        p.push_back(v);
    }
    auto param = [&](std::size_t n, int dflt) { return n < p.size() && p[n] >= 0 ? p[n] : dflt; };

    if (private_lt) {
        // In this form the final letter tells press from release: 'M' for a press, 'm' for a
        // release, which also names the button that came up.
        if (fin == 'M' || fin == 'm') mouse(out, param(0, 0), param(1, 1), param(2, 1), fin == 'm');
        return used;
    }
    if (!ss3 && fin == 'M' && body.empty()) {  // X10 mouse report: three bytes follow
        if (b.size() < used + 3) return final ? b.size() : 0;
        // Each of the three bytes has 32 added to it. The bytes 32, 33, 33 are the left button at
        // column 1, row 1, which mouse turns into 0, 0.
        const int cb = static_cast<unsigned char>(b[used]) - 32;
        mouse(out, cb, static_cast<unsigned char>(b[used + 1]) - 32, static_cast<unsigned char>(b[used + 2]) - 32,
              false);
        return used + 3;
    }
    if (!ss3 && fin == '[' && body.empty()) {  // Linux console: CSI [ A to E are F1 to F5
        if (b.size() < used + 1) return final ? b.size() : 0;
        const char f = b[used];
        if (f >= 'A' && f <= 'E') key(out, KeyStroke{function_key(f - 'A' + 1)});
        return used + 1;
    }
    // The modifiers are the second parameter: CSI 1;5A is 5, so Up with Ctrl. A bare CSI A falls
    // back to 1, no modifiers.
    const std::uint8_t mods = modifiers_of(param(1, 1));
    auto emit = [&](std::uint8_t code, bool extended, std::uint8_t m) { key(out, KeyStroke{code, extended, m}); };
    switch (fin) {
        case 'A': emit(scan::kUp, true, mods); return used;
        case 'B': emit(scan::kDown, true, mods); return used;
        case 'C': emit(scan::kRight, true, mods); return used;
        case 'D': emit(scan::kLeft, true, mods); return used;
        case 'H': emit(scan::kHome, true, mods); return used;
        case 'F': emit(scan::kEnd, true, mods); return used;
        case 'E': emit(scan::kCentre, false, mods); return used;  // keypad 5
        case 'P': emit(scan::kF1, false, mods); return used;
        case 'Q': emit(scan::kF1 + 1, false, mods); return used;
        case 'R': emit(scan::kF1 + 2, false, mods); return used;
        case 'S': emit(scan::kF1 + 3, false, mods); return used;
        case 'Z': emit(scan::kTab, false, static_cast<std::uint8_t>(mods | modifier::kShift)); return used;
        default: break;
    }
    // The tables below belong to CSI sequences; other SS3 sequences are used up without an event.
    if (ss3) return used;
    if (fin == 'u') {
        if (auto k = code_key(param(0, 0), mods)) key(out, *k);
        return used;
    }
    if (fin == '~') {
        const int n = param(0, 0);
        if (n == 27) {  // xterm modifyOtherKeys: CSI 27 ; modifiers ; code ~
            if (auto k = code_key(param(2, 0), modifiers_of(param(1, 1)))) key(out, *k);
            return used;
        }
        struct Tilde {
            int n;
            std::uint8_t code;
            bool extended;
        };
        // Terminals differ in their numbers for Home (1 or 7) and End (4 or 8), so both are
        // listed. A number not in the table sends nothing, yet its bytes still count as used.
        constexpr Tilde keys[] = {{1, scan::kHome, true},    {2, scan::kIns, true},      {3, scan::kDel, true},
                                  {4, scan::kEnd, true},     {5, scan::kPgUp, true},     {6, scan::kPgDn, true},
                                  {7, scan::kHome, true},    {8, scan::kEnd, true},      {11, function_key(1), false},
                                  {12, function_key(2), false}, {13, function_key(3), false},
                                  {14, function_key(4), false}, {15, function_key(5), false},
                                  {17, function_key(6), false}, {18, function_key(7), false},
                                  {19, function_key(8), false}, {20, function_key(9), false},
                                  {21, function_key(10), false}, {23, function_key(11), false},
                                  {24, function_key(12), false}};
        for (const Tilde& t : keys)
            if (t.n == n) emit(t.code, t.extended, mods);
    }
    return used;  // other sequences (focus, paste marks) carry no key
}

// Takes one key or sequence from the front of b, which must not be empty, and returns the bytes
// used. 0 asks for more bytes and occurs only while final is false; the loop in timeout depends on
// that to come to an end.
std::size_t KeyDecoder::decode(std::string_view b, std::vector<InputEvent>& out, bool final) {
    const auto c = static_cast<unsigned char>(b[0]);
    if (c == kEsc) {
        if (b.size() == 1) {
            // A lone Esc may be the key or the start of a sequence, and only the lack of further
            // bytes can tell them apart.
            if (!final) return 0;
            key(out, KeyStroke{scan::kEsc});
            return 1;
        }
        if (b[1] == '[' || b[1] == 'O') {
            if (b.size() == 2 && !final) return 0;
            if (b.size() == 2) {  // Alt+[ or Alt+O typed alone
                if (auto k = byte_key(static_cast<unsigned char>(b[1]))) {
                    k->modifiers |= modifier::kAlt;
                    key(out, *k);
                }
                return 2;
            }
            return decode_csi(b, out, final);
        }
        if (b[1] == kEsc) {  // Esc, then another Esc begins
            key(out, KeyStroke{scan::kEsc});
            return 1;
        }
        // Esc before a byte: the terminal's way of sending Alt with a key.
        std::vector<InputEvent> inner;
        // The byte here is none of Esc, '[' and 'O', so the inner call does not come back to this
        // branch and reads one plain byte or UTF-8 character.
        const std::size_t n = decode(b.substr(1), inner, final);
        if (n == 0) return 0;
        for (InputEvent& e : inner) {
            if (auto* k = std::get_if<KeyStroke>(&e); k && k->alt_numpad == 0) {
                k->modifiers |= modifier::kAlt;
                // The stroke goes through key a second time because Alt may make it one of the
                // command keys, which the inner call could not recognise.
                key(out, *k);
            } else {
                out.push_back(e);  // a typed character or a mouse report keeps its form
            }
        }
        return n + 1;
    }
    if (c >= 0x80) {
        const int len = utf8_length(c);
        if (len == 0) return 1;  // stray byte
        if (static_cast<int>(b.size()) < len) return final ? b.size() : 0;
        // The shift leaves just the lead byte's data bits: 1Fh for two bytes, 0Fh for three, 07h
        // for four. For C3h A9h this gives 3, and the loop makes it (3 << 6) | 29h = E9h.
        char32_t cp = c & (0x7F >> len);
        for (int i = 1; i < len; ++i) {
            const auto cc = static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
            // Only the bytes before the bad one are used up, so that it is read afresh as the
            // start of something else.
            if ((cc & 0xC0) != 0x80) return static_cast<std::size_t>(i);  // broken sequence
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A character that code page 437 has is typed by its code with Alt and the keypad; one
        // that it lacks is dropped, though its bytes still count as used.
        if (auto code = cp437_from_unicode(cp)) {
            KeyStroke k;
            k.alt_numpad = *code;
            out.emplace_back(k);
        }
        return static_cast<std::size_t>(len);
    }
    if (auto k = byte_key(c)) key(out, *k);
    return 1;
}

// Decodes as much as is complete and keeps the rest, so a sequence may arrive split over several
// calls at any point.
std::vector<InputEvent> KeyDecoder::feed(std::string_view bytes) {
    buffer_.append(bytes);
    std::vector<InputEvent> out;
    std::size_t at = 0;
    while (at < buffer_.size()) {
        const std::size_t n = decode(std::string_view(buffer_).substr(at), out, false);
        if (n == 0) break;
        at += n;
    }
    // Erasing waits until the loop is done, as decode reads through views into buffer_.
    buffer_.erase(0, at);
    return out;
}

// Settles a tail that no further bytes have completed: a lone Esc becomes the Esc key, and a
// cut-off sequence is discarded. Nothing remains in buffer_, so the next feed starts afresh.
std::vector<InputEvent> KeyDecoder::timeout() {
    std::vector<InputEvent> out;
    std::size_t at = 0;
    while (at < buffer_.size()) at += decode(std::string_view(buffer_).substr(at), out, true);
    buffer_.clear();
    return out;
}

}  // namespace keel::front
