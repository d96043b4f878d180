/*
 * Each interrupt handler keeps its screen and keyboard state in the BIOS data area of the
 * machine's memory, so a program that looks there directly sees the same cursor, mode and key
 * buffer as one that makes the INT. Keys travel through a ring buffer: keyboard_bytes() turns scan
 * codes into words and moves the tail, keyboard_bios() takes the words out and moves the head. The
 * screen routines work out the segment and the offsets from what set_mode() stored. install()
 * therefore has to come before the rest: it sets the vectors, empties the ring and sets mode 3.
 */
#pragma once
// TEST DOUBLES of the BIOS and DOS services the BASIC runner calls, for
// testing the runner before the real video BIOS, keyboard BIOS, keyboard
// controller and DOS are in place. They do the least that is needed: an
// 80x25 colour text screen (int 10h), the type-ahead buffer (int 16h) filled
// from scan code set 1 bytes, and int 21h functions 2Ah, 2Ch and 4Ch.

#include <cstdint>
#include <string>

#include "host/runner.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::testing::stand_in {

constexpr std::uint16_t kBda = layout::kBiosDataSegment;
// The end is exclusive. The ring has 16 words but holds 15 keys at most, because a full ring must
// still differ from an empty one, where head equals tail.
constexpr std::uint16_t kBufferStart = 0x1E, kBufferEnd = 0x3E;

inline Memory& mem(Machine& m) { return m.memory(); }
inline std::uint16_t columns(Machine& m) { return mem(m).read16(kBda, KEEL_BDA(video_columns)); }
// The segment follows the CRT port that set_mode() stored, so that port must be written before any
// cell is.
inline std::uint16_t video_segment(Machine& m) {
    return mem(m).read16(kBda, KEEL_BDA(crt_port)) == 0x3B4 ? layout::kMonoTextSegment : layout::kColourTextSegment;
}
inline int rows(Machine&) { return 25; }
// Byte offset of a cell at two bytes each, with row and column from 0: in 80 columns, row 1 column
// 5 is 2 * (80 + 5) = 170 past the page start.
inline std::uint16_t cell(Machine& m, int row, int col) {
    return static_cast<std::uint16_t>(mem(m).read16(kBda, KEEL_BDA(video_page_start)) + 2 * (row * columns(m) + col));
}
// The row is in the high byte and the column in the low one: 0A05h is row 10, column 5.
inline void get_cursor(Machine& m, int& row, int& col) {
    std::uint16_t p = mem(m).read16(kBda, KEEL_BDA(cursor_position));
    row = p >> 8, col = p & 0xFF;
}
inline void set_cursor(Machine& m, int row, int col) {
    mem(m).write16(kBda, KEEL_BDA(cursor_position), static_cast<std::uint16_t>((row << 8) | col));
}
// Copies from the top row down, so each source row is read before it is overwritten. For rows 0 to
// 24 and one line, row 0 takes row 1 and row 24, with no source inside the window, becomes blanks
// in attr.
inline void scroll_up(Machine& m, int lines, std::uint8_t attr, int top, int left, int bottom, int right) {
    const std::uint16_t seg = video_segment(m);
    const int height = bottom - top + 1;
    // With lines equal to the height no row has a source left, so a count of 0 clears the whole
    // window.
    if (lines == 0 || lines > height) lines = height;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            const int from = r + lines;
            std::uint16_t v = from <= bottom ? mem(m).read16(seg, cell(m, from, c)) : static_cast<std::uint16_t>((attr << 8) | ' ');
            mem(m).write16(seg, cell(m, r, c), v);
        }
}
inline void set_mode(Machine& m, std::uint8_t mode) {
    const bool mono = mode == 7;
    const int cols = (mode == 0 || mode == 1) ? 40 : 80;
    mem(m).write8(kBda, KEEL_BDA(video_mode), mode);
    mem(m).write16(kBda, KEEL_BDA(video_columns), static_cast<std::uint16_t>(cols));
    // The data area holds the number of the last row, not the count of rows.
    mem(m).write8(kBda, KEEL_BDA(video_rows), 24);
    mem(m).write16(kBda, KEEL_BDA(video_page_start), 0);
    mem(m).write16(kBda, KEEL_BDA(crt_port), mono ? 0x3B4 : 0x3D4);
    mem(m).write8(kBda, KEEL_BDA(active_page), 0);
    // Runs after the port is stored, since video_segment() reads it. 0720h is a space (20h) in
    // attribute 07h.
    for (int i = 0; i < cols * 25; ++i) mem(m).write16(video_segment(m), static_cast<std::uint16_t>(2 * i), 0x0720);
    set_cursor(m, 0, 0);
}

inline void video(Machine& m, Registers& r) {
    int row, col;
    get_cursor(m, row, col);
    const int cols = columns(m);
    switch (r.ah()) {
        case 0x00: set_mode(m, r.al()); break;
        case 0x01:
            mem(m).write8(kBda, KEEL_BDA(cursor_start), r.ch());
            mem(m).write8(kBda, KEEL_BDA(cursor_end), r.cl());
            break;
        case 0x02: set_cursor(m, r.dh(), r.dl()); break;
        case 0x03:
            r.dx = static_cast<std::uint16_t>((row << 8) | col);
            r.cx = static_cast<std::uint16_t>((mem(m).read8(kBda, KEEL_BDA(cursor_start)) << 8) |
                                              mem(m).read8(kBda, KEEL_BDA(cursor_end)));
            break;
        case 0x06: scroll_up(m, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl()); break;
        case 0x09:
            // Stops at the right edge instead of wrapping, and leaves the cursor where it was.
            for (int i = 0; i < r.cx && col + i < cols; ++i)
                mem(m).write16(video_segment(m), cell(m, row, col + i), static_cast<std::uint16_t>((r.bl() << 8) | r.al()));
            break;
        case 0x0E:
            if (r.al() == 13) {
                col = 0;
            } else if (r.al() == 10) {
                ++row;
            } else if (r.al() == 8) {
                if (col) --col;
            } else if (r.al() != 7) {
                // Only the character byte is written, so the cell keeps its attribute.
                mem(m).write8(video_segment(m), cell(m, row, col), r.al());
                if (++col >= cols) col = 0, ++row;
            }
            // Reached by a line feed or by a wrap on the last row: the screen moves up one line
            // and the cursor stays on row 24.
            if (row >= rows(m)) {
                scroll_up(m, 1, 0x07, 0, 0, rows(m) - 1, cols - 1);
                row = rows(m) - 1;
            }
            set_cursor(m, row, col);
            break;
        case 0x0F:
            r.ax = static_cast<std::uint16_t>((cols << 8) | mem(m).read8(kBda, KEEL_BDA(video_mode)));
            r.set_bh(0);
            break;
        default: break;
    }
}

// Reading a key moves the head on; functions 01h and 11h only look, so the same key is still there
// for the next read. The zero flag set means that no key is waiting.
inline void keyboard_bios(Machine& m, Registers& r) {
    auto head = [&] { return mem(m).read16(kBda, KEEL_BDA(kbd_head)); };
    auto tail = [&] { return mem(m).read16(kBda, KEEL_BDA(kbd_tail)); };
    switch (r.ah()) {
        case 0x00:
        case 0x10: {
            while (head() == tail()) m.wait_for_input();
            r.ax = mem(m).read16(kBda, head());
            std::uint16_t h = static_cast<std::uint16_t>(head() + 2);
            // After the word at 3Ch the head would be 3Eh, the end, and goes back to 1Eh.
            mem(m).write16(kBda, KEEL_BDA(kbd_head), h == kBufferEnd ? kBufferStart : h);
            break;
        }
        case 0x01:
        case 0x11:
            m.input_polled();
            if (head() == tail()) {
                r.set_zero(true);
            } else {
                r.set_zero(false);
                r.ax = mem(m).read16(kBda, head());
            }
            break;
        case 0x02: r.set_al(mem(m).read8(kBda, KEEL_BDA(shift_flags))); break;
        default: break;
    }
}

// Date and time come from the machine's clock, so under virtual time they don't depend on the
// host. Function 4Ch leaves by an exception that carries AL as the exit code.
inline void dos(Machine& m, Registers& r) {
    const CivilTime t = m.clock().wall_time();
    switch (r.ah()) {
        case 0x4C: throw ProgramExit(r.al());
        case 0x2A:
            r.cx = static_cast<std::uint16_t>(t.year);
            r.set_dh(static_cast<std::uint8_t>(t.month));
            r.set_dl(static_cast<std::uint8_t>(t.day));
            break;
        case 0x2C:
            r.set_ch(static_cast<std::uint8_t>(t.hour));
            r.set_cl(static_cast<std::uint8_t>(t.minute));
            r.set_dh(static_cast<std::uint8_t>(t.second));
            r.set_dl(0);
            break;
        default: r.set_carry(true); break;
    }
}

// The keyboard interrupt's part: scan code set 1 bytes to (ASCII, scan)
// words in the type-ahead buffer, US layout, Shift, Ctrl and Alt.
constexpr char kPlain[] = "\0\x1b" "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
// Must match kPlain position for position, because one bound, taken from kPlain, covers both
// tables. The index is the scan code, and 0 marks a key without a character.
constexpr char kShifted[] = "\0\x1b" "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
// Kept with the machine between calls, since a prefix or a held modifier affects bytes that arrive
// later.
struct KeyboardState {
    bool shift = false, ctrl = false, alt = false, extended = false;
};
// Takes one byte a call. Bit 7 marks a release, so 1Eh presses a key and 9Eh lets it go; E0h only
// marks the next byte as extended.
inline void keyboard_bytes(Machine& m, std::uint8_t b) {
    KeyboardState& k = m.state<KeyboardState>();
    if (b == 0xE0) {
        k.extended = true;
        return;
    }
    const bool up = (b & 0x80) != 0;
    const std::uint8_t code = b & 0x7F;
    const bool extended = k.extended;
    k.extended = false;
    if (code == 0x2A || code == 0x36) k.shift = !up;
    if (code == 0x1D) k.ctrl = !up;
    if (code == 0x38) k.alt = !up;
    if (up || code == 0x2A || code == 0x36 || code == 0x1D || code == 0x38) return;
    std::uint8_t ascii = 0, scan = code;
    // Extended keys get no ASCII code: E0h 48h ends up as the word 4800h.
    if (!extended && code < sizeof kPlain - 1) ascii = static_cast<std::uint8_t>((k.shift ? kShifted : kPlain)[code]);
    if (k.alt) ascii = 0;
    // Ctrl with c gives 63h & 1Fh = 03h.
    if (k.ctrl && ascii >= 'a' && ascii <= 'z') ascii = static_cast<std::uint8_t>(ascii & 0x1F);
    // Shifted function keys have scan codes of their own: 3Bh becomes 54h, and 44h becomes 5Dh.
    if (k.shift && code >= 0x3B && code <= 0x44) scan = static_cast<std::uint8_t>(code + 0x19);
    const std::uint16_t tail = mem(m).read16(kBda, KEEL_BDA(kbd_tail));
    std::uint16_t next = static_cast<std::uint16_t>(tail + 2);
    if (next == kBufferEnd) next = kBufferStart;
    // A key that would make the tail meet the head is dropped, or the full ring would look empty.
    if (next == mem(m).read16(kBda, KEEL_BDA(kbd_head))) return;  // full
    mem(m).write16(kBda, tail, static_cast<std::uint16_t>((scan << 8) | ascii));
    mem(m).write16(kBda, KEEL_BDA(kbd_tail), next);
}

inline void install(Machine& m) {
    m.set_vector(0x10, m.install_native(layout::kBiosSegment, video, "test double: int 10h"));
    m.set_vector(0x16, m.install_native(layout::kBiosSegment, keyboard_bios, "test double: int 16h"));
    m.set_vector(0x21, m.install_native(layout::kDosSegment, dos, "test double: int 21h"));
    mem(m).write16(kBda, KEEL_BDA(kbd_head), kBufferStart);
    mem(m).write16(kBda, KEEL_BDA(kbd_tail), kBufferStart);
    set_mode(m, 3);
}

}  // namespace keel::testing::stand_in
