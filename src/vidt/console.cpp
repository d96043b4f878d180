// DMPRINT, XMPRINT, MWINDOW and MPRINT: text sent through DOS, plainly,
// through a translation table, or inside a window that MPRINT keeps by
// moving the BIOS cursor of page 0 after each character.

#include "vidt/console.hpp"

#include "platform/dos/codes.hpp"
#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace vidt {

namespace {

constexpr std::uint8_t kAsksForInput = 0xFF;
constexpr std::uint8_t kTab = 0x09, kBackspace = 0x08, kFormFeed = 0x0C;
constexpr std::uint8_t kTabStops = 0xF8, kTabWidth = 8;
// MPRINT keeps its bookkeeping on page 0.
constexpr std::uint8_t kPage0 = 0;

struct Position {
    std::uint8_t row, column;
};
Position cursor(Machine& m) {
    const Registers r = cursor_of(m, kPage0);
    return {r.dh(), r.dl()};
}
void put_cursor(Machine& m, Position p) {
    set_cursor(m, kPage0, p.row, p.column);
}

// WINCLAMP: the cursor brought inside the window, once a call.
void win_clamp(Machine& m, const ConsoleWindow& w) {
    Position p = cursor(m);
    if (p.column < w.left) p.column = w.left;
    if (p.column > w.right) p.column = w.right;
    if (p.row < w.top) p.row = w.top;
    if (p.row > w.bottom) p.row = w.bottom;
    put_cursor(m, p);
}

// WINPUTCHAR: one character inside the window. Tabs, backspaces and form
// feeds move the cursor or blank through the BIOS and send nothing; every
// other character goes through DOS, and the cursor is brought back into the
// window after it, the window scrolling up a line at its bottom.
void win_put_char(Machine& m, const ConsoleWindow& w, std::uint8_t c) {
    switch (c) {
        case kTab: {
            Position p = cursor(m);
            p.column = static_cast<std::uint8_t>((p.column & kTabStops) + kTabWidth);
            // Compared as signed bytes.
            if (static_cast<std::int8_t>(p.column) > static_cast<std::int8_t>(w.right)) p.column = w.right;
            put_cursor(m, p);
            return;
        }
        case kBackspace: {
            Position p = cursor(m);
            if (p.column != w.left) {
                --p.column;
            } else if (p.row != w.top) {
                --p.row;
                p.column = w.right;
            }
            put_cursor(m, p);
            teletype(m, kPage0, kBlank);
            put_cursor(m, p);
            return;
        }
        case kFormFeed: {
            const std::uint8_t attribute = attribute_at_cursor(m, kPage0);
            scroll_window(m, Scroll::kUp, 0, attribute, w.top, w.left, w.bottom, w.right);
            put_cursor(m, {w.top, w.left});
            return;
        }
        default:
            break;
    }
    console_put(m, c);
    Position p = cursor(m);
    if (p.column > w.right) {
        ++p.row;
        p.column = w.left;
    }
    if (p.column < w.left) p.column = w.left;
    if (p.row > w.bottom) {
        put_cursor(m, {w.bottom, p.column});
        const std::uint8_t attribute = attribute_at_cursor(m, kPage0);
        scroll_window(m, Scroll::kUp, 1, attribute, w.top, w.left, w.bottom, w.right);
        return;
    }
    put_cursor(m, p);
}

}  // namespace

void console_put(Machine& m, std::uint8_t character) {
    Registers r = m.cpu();
    r.set_ah(dos::fn::kDirectConsoleIo);
    r.set_dl(character == kAsksForInput ? kBlank : character);
    m.interrupt(dos::kServicesVector, r);
}

}  // namespace vidt

using namespace vidt;

void DMPRINT(Machine& m, StringRef text) {
    const TextBlock t = text.text(m);
    for (std::uint32_t i = 0; i < t.length; ++i)
        console_put(m, m.memory().read8(t.segment, static_cast<std::uint16_t>(t.offset + i)));
}

void XMPRINT(Machine& m, StringRef text, StringRef table, IntegerRef row, IntegerRef column) {
    const TextBlock t = text.text(m);
    // The table's length is not read: it is taken to be 256 characters.
    const TextBlock to = table.text(m);
    Memory& mem = m.memory();
    for (std::uint32_t i = 0; i < t.length; ++i) {
        const std::uint8_t c = mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i));
        const std::uint8_t translated = mem.read8(to.segment, static_cast<std::uint16_t>(to.offset + c));
        if (translated != 0) console_put(m, translated);
    }
    const Registers cursor = cursor_of(m, video_state(m).page);
    row.set_word(m, static_cast<std::uint16_t>(cursor.dh() + 1));
    column.set_word(m, static_cast<std::uint16_t>(cursor.dl() + 1));
}

void MWINDOW(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2) {
    m.module_state<ConsoleWindow>() = {
        static_cast<std::uint8_t>(c1.byte(m) - 1), static_cast<std::uint8_t>(r1.byte(m) - 1),
        static_cast<std::uint8_t>(c2.byte(m) - 1), static_cast<std::uint8_t>(r2.byte(m) - 1)};
}

void MPRINT(Machine& m, StringRef text) {
    const TextBlock t = text.text(m);
    if (t.length == 0) return;
    const ConsoleWindow w = m.module_state<ConsoleWindow>();
    win_clamp(m, w);
    for (std::uint32_t i = 0; i < t.length; ++i)
        win_put_char(m, w, m.memory().read8(t.segment, static_cast<std::uint16_t>(t.offset + i)));
}

}  // namespace keel
