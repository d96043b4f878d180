/*
 * Mirrors the machine's text screen on a terminal and feeds typed keys back to the machine. A
 * timer callback that reschedules itself calls refresh, which renders the whole screen to a string
 * and writes it only if it differs from the last one shown. As an input source it first lets the
 * key queue run out; after that, terminal bytes are translated to key text, parsed into key events
 * and sent to the sink byte by byte.
 */
#include "host/live_display.hpp"

#include <cstdio>

#include "host/basic/text.hpp"
#include "host/runner.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

// The CGA colour numbers in ANSI order (black, red, green, yellow, blue,
// magenta, cyan, white).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Sequence {
    std::string_view bytes;
    std::string_view key;
};
// What xterm-style terminals send for the keys that have no character.
constexpr Sequence kSequences[] = {
    {"\x1b[A", "{UP}"},     {"\x1b[B", "{DOWN}"},  {"\x1b[C", "{RIGHT}"}, {"\x1b[D", "{LEFT}"},
    {"\x1b[H", "{HOME}"},   {"\x1b[F", "{END}"},   {"\x1b[1~", "{HOME}"}, {"\x1b[4~", "{END}"},
    {"\x1b[2~", "{INS}"},   {"\x1b[3~", "{DEL}"},  {"\x1b[5~", "{PGUP}"}, {"\x1b[6~", "{PGDN}"},
    {"\x1bOP", "{F1}"},     {"\x1bOQ", "{F2}"},    {"\x1bOR", "{F3}"},    {"\x1bOS", "{F4}"},
    {"\x1b[15~", "{F5}"},   {"\x1b[17~", "{F6}"},  {"\x1b[18~", "{F7}"},  {"\x1b[19~", "{F8}"},
    {"\x1b[20~", "{F9}"},   {"\x1b[21~", "{F10}"}, {"\x1b[23~", "{F11}"}, {"\x1b[24~", "{F12}"},
    {"\x1bOH", "{HOME}"},   {"\x1bOF", "{END}"},
};

}  // namespace

std::string terminal_keys(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B) {
            bool matched = false;
            // No sequence is a prefix of another, so the order of the table does not matter. A
            // sequence cut short at the end of the input does not match.
            for (const Sequence& s : kSequences)
                if (bytes.substr(i, s.bytes.size()) == s.bytes) {
                    out += s.key;
                    i += s.bytes.size();
                    matched = true;
                    break;
                }
            if (matched) continue;
            // An escape that starts no known sequence counts as the Esc key, and the bytes after
            // it are read as ordinary input.
            out += "{ESC}";
            ++i;
            continue;
        }
        ++i;
        if (c == '\r' || c == '\n')
            out += "{ENTER}";
        else if (c == '\t')
            out += "{TAB}";
        else if (c == 0x7F || c == 0x08)
            out += "{BKSP}";
        else if (c >= 1 && c <= 26)
            out += std::string("{CTRL+") + static_cast<char>('A' + c - 1) + "}";
        else if (c == '{')
            out += "{{";
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
    }
    return out;
}

std::string render_screen(const Machine& m) {
    const Memory& mem = m.memory();
    const auto bda8 = [&](std::uint16_t off) { return mem.peek8(linear(layout::kBiosDataSegment, off)); };
    const auto bda16 = [&](std::uint16_t off) { return mem.peek16(layout::kBiosDataSegment, off); };
    // A zero in the BIOS data area falls back to 80 by 25. The rows are stored less one, so 24
    // means 25.
    const int columns = bda16(KEEL_BDA(video_columns)) ? bda16(KEEL_BDA(video_columns)) : 80;
    const int rows = bda8(KEEL_BDA(video_rows)) ? bda8(KEEL_BDA(video_rows)) + 1 : 25;
    const std::uint16_t segment = bda16(KEEL_BDA(crt_port)) == 0x3B4 ? layout::kMonoTextSegment : layout::kColourTextSegment;
    const std::uint16_t start = bda16(KEEL_BDA(video_page_start));
    std::string out = "\x1b[H";
    int last = -1;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            // Two bytes per cell, character then attribute; the cast wraps the offset within the
            // segment.
            const auto at = static_cast<std::uint16_t>(start + 2 * (row * columns + col));
            const std::uint8_t ch = mem.peek8(linear(segment, at));
            const std::uint8_t attr = mem.peek8(linear(segment, static_cast<std::uint16_t>(at + 1)));
            // Colours are sent only when the attribute changes, which keeps the output short.
            if (attr != last) {
                const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
                char sgr[48];
                // Attribute 1Eh gives 93 and 44, bright yellow on blue. Bit 7 is masked off, so
                // blinking is not shown.
                std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%dm", (fg & 8 ? 90 : 30) + kAnsiColour[fg & 7], 40 + kAnsiColour[bg]);
                out += sgr;
                last = attr;
            }
            basic::append_utf8(out, basic::cp437_to_unicode(ch));
        }
        out += "\x1b[0m";
        // The reset above dropped the colours, so the next row must send its own even if the
        // attribute is the same.
        last = -1;
        if (row + 1 < rows) out += "\r\n";
    }
    // The cursor where the BIOS has it.
    const std::uint16_t cursor = bda16(static_cast<std::uint16_t>(KEEL_BDA(cursor_position) + 2 * bda8(KEEL_BDA(active_page))));
    // The BIOS keeps the row in the high byte and the column in the low one, both from 0, while
    // the terminal counts from 1: 0A05h becomes 11;6.
    char pos[48];
    std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", (cursor >> 8) + 1, (cursor & 0xFF) + 1);
    out += pos;
    return out;
}

// The callback holds this object's address, so the machine must not run on after the display is
// destroyed.
LiveDisplay::LiveDisplay(Machine& m, Terminal& terminal, basic::KeyQueue& queue, basic::KeySink sink)
    : m_(m), terminal_(terminal), queue_(queue), sink_(std::move(sink)) {
    terminal_.write("\x1b[2J");
    m_.schedule(m_.clock().now() + Clock::kTickCycles, [this](Machine& mm) { tick(mm); });
}

// Forces a last frame, since the redraw limit may have held back the final output, then restores
// the terminal's colours.
LiveDisplay::~LiveDisplay() {
    refresh(true);
    terminal_.write("\x1b[0m\r\n");
}

void LiveDisplay::tick(Machine& m) {
    refresh();
    m.schedule(m.clock().now() + Clock::kTickCycles, [this](Machine& mm) { tick(mm); });
}

// A change that comes too soon after the last drawing is not lost: shown_ stays as it was, so a
// later tick still sees the difference. Forcing skips the time limit but not the comparison.
void LiveDisplay::refresh(bool force) {
    const std::uint64_t now = terminal_.now_ms();
    if (!force && now - drawn_at_ < kRedrawMs) return;
    std::string screen = render_screen(m_);
    if (screen == shown_) return;
    terminal_.write(screen);
    shown_ = std::move(screen);
    drawn_at_ = now;
}

void LiveDisplay::type(Machine& m, int timeout_ms) {
    const std::string typed = terminal_.read(timeout_ms);
    if (typed.empty()) return;
    for (const basic::KeyEvent& e : basic::parse_keys(terminal_keys(typed)))
        for (std::uint8_t b : e.bytes) sink_(m, b);
}

// Queued keys go first, and the terminal is not read until they are used up. The forced redraw
// shows a prompt before the read, which gets one redraw interval as its timeout.
void LiveDisplay::waiting(Machine& m) {
    if (!queue_.exhausted()) {
        queue_.pump(m);
        return;
    }
    refresh(true);
    type(m, static_cast<int>(kRedrawMs));
}

// The same order of sources, but with a zero timeout, so that a program polling in a loop is not
// held up.
void LiveDisplay::polled(Machine& m) {
    if (!queue_.exhausted()) {
        queue_.pump(m);
        return;
    }
    type(m, 0);
}

}  // namespace keel
