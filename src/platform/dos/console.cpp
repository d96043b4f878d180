// The character devices: CON (screen through the BIOS teletype, keys
// through int 16h, with an ANSI.SYS escape-sequence interpreter), PRN and
// LPT1-3 (the printer through int 17h, with its faults as critical
// errors), AUX, COM1-4, NUL and CLOCK$; and the console functions of int 21h.

#include "platform/dos/console.hpp"

#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/dos/critical.hpp"
#include "platform/dos/files.hpp"
#include "platform/dos/services.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBell = 0x07, kBackspace = 0x08, kLineFeed = 0x0A, kReturn = 0x0D;
constexpr std::uint8_t kDefaultAttribute = 0x07;
// Counts the characters collected between "ESC [" and the final letter, not the numbers they form.
constexpr std::size_t kMaxParams = 32;
// The longest line typed to CON. With the CR and LF that device_read appends, 129 bytes can be
// waiting.
constexpr std::size_t kMaxLine = 127;
// ANSI colour numbers 0-7 (black, red, green, yellow, blue, magenta, cyan,
// white) as PC colour numbers.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// int 17h status bits (IBM PC AT Technical Reference, "Printer").
constexpr std::uint8_t kPrinterTimeout = 0x01, kPrinterIoError = 0x08, kPrinterPaperOut = 0x20;

std::uint8_t active_page(Machine& m) {
    return bios::bda8(m, KEEL_BDA(active_page));
}
// A column count of zero in the BIOS data area falls back to 80, so callers can subtract 1 from
// the result.
int screen_columns(Machine& m) {
    int c = bios::bda16(m, KEEL_BDA(video_columns));
    return c ? c : 80;
}
// The BIOS keeps the number of the last row, so 24 there means 25 rows. Zero also gives 25.
int screen_rows(Machine& m) {
    int r = bios::bda8(m, KEEL_BDA(video_rows));
    return r ? r + 1 : 25;
}

// Calls one int 10h service. The registers are set in a local copy, and what the service returns
// in it is dropped; cursor() makes its own call because it needs DX back.
void video(Machine& m, std::uint8_t function, std::uint8_t al, std::uint16_t bx, std::uint16_t cx = 0,
           std::uint16_t dx = 0) {
    Registers r = m.cpu();
    r.set_ah(function);
    r.set_al(al);
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    m.interrupt(bios::int10::kVector, r);
}

// BH carries the page and BL the default attribute, not the ANSI one. Colour comes from
// put_visible, which writes the cell first.
void teletype(Machine& m, std::uint8_t c) {
    video(m, bios::int10::kTeletype, c, static_cast<std::uint16_t>(active_page(m) << 8 | kDefaultAttribute));
}

// Row in the high byte, column in the low.
std::uint16_t cursor(Machine& m) {
    Registers r = m.cpu();
    r.ax = bios::int10::kGetCursor << 8;
    r.bx = static_cast<std::uint16_t>(active_page(m) << 8);
    m.interrupt(bios::int10::kVector, r);
    return r.dx;
}
// Takes a row and column counted from 0 and clamps both to the screen, so the ANSI movements need
// no checks of their own. On an 80 by 25 screen, ESC[999;999H arrives as 998, 998 and ends at row
// 24, column 79 (DX = 184Fh).
void set_cursor(Machine& m, int row, int col) {
    row = std::max(0, std::min(row, screen_rows(m) - 1));
    col = std::max(0, std::min(col, screen_columns(m) - 1));
    video(m, bios::int10::kSetCursor, 0, static_cast<std::uint16_t>(active_page(m) << 8), 0,
          static_cast<std::uint16_t>(row << 8 | col));
}

// Splits the collected text at semicolons, with -1 for a number left out: "5;;7" gives 5, -1, 7.
// Other characters, such as a leading '=' or '?', are skipped, so "=7" gives 7.
std::vector<int> parameters(const std::string& text) {
    std::vector<int> out;
    int cur = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            cur = (cur < 0 ? 0 : cur) * 10 + (c - '0');
            // The cap keeps a long run of digits from overflowing the int, and is still far beyond
            // a usual screen's edge.
            if (cur > 999) cur = 999;
        } else if (c == ';') {
            out.push_back(cur);
            cur = -1;
        }
    }
    // The last number has no semicolon after it, so it is stored here. Empty text thus yields a
    // single -1, which makes a bare ESC[m a reset.
    out.push_back(cur);
    return out;
}

// Applies the numbers from left to right, each to the result of the one before. From 07h,
// "1;33;44" gives 0Fh, then 0Eh, then 1Eh: bright yellow on blue. Then 7 would swap the two
// colours but keep the bright and blink bits in place (69h), while 8 instead would copy the
// background into the foreground (11h). Numbers not handled leave the attribute alone.
void select_rendition(AnsiState& a, const std::vector<int>& ps) {
    for (int p : ps) {
        if (p <= 0)
            a.attribute = kDefaultAttribute;
        else if (p == 1)
            a.attribute |= 0x08;
        else if (p == 5)
            a.attribute |= 0x80;
        else if (p == 7)
            a.attribute = static_cast<std::uint8_t>((a.attribute & 0x88) | (a.attribute & 0x07) << 4 |
                                                    (a.attribute & 0x70) >> 4);
        else if (p == 8)
            a.attribute = static_cast<std::uint8_t>((a.attribute & 0xF0) | (a.attribute & 0x70) >> 4);
        else if (p >= 30 && p <= 37)
            a.attribute = static_cast<std::uint8_t>((a.attribute & 0xF8) | kAnsiToPc[p - 30]);
        else if (p >= 40 && p <= 47)
            a.attribute = static_cast<std::uint8_t>((a.attribute & 0x8F) | kAnsiToPc[p - 40] << 4);
    }
}

// One escape sequence of ANSI.SYS, ended by its final letter.
void execute(Machine& m, AnsiState& a, char final) {
    std::vector<int> ps = parameters(a.params);
    // A number that is missing, left out or zero takes the fallback, so ESC[A and ESC[0A both move
    // up one row.
    auto param = [&](std::size_t i, int fallback) { return i < ps.size() && ps[i] > 0 ? ps[i] : fallback; };
    const std::uint16_t at = cursor(m);
    const int row = at >> 8, col = at & 0xFF;
    const std::uint16_t page = static_cast<std::uint16_t>(active_page(m) << 8);
    switch (final) {
        case 'H':
        case 'f':
            // ANSI positions count from 1, the BIOS's from 0.
            set_cursor(m, param(0, 1) - 1, param(1, 1) - 1);
            break;
        case 'A':
            set_cursor(m, row - param(0, 1), col);
            break;
        case 'B':
            set_cursor(m, row + param(0, 1), col);
            break;
        case 'C':
            set_cursor(m, row, col + param(0, 1));
            break;
        case 'D':
            set_cursor(m, row, col - param(0, 1));
            break;
        case 's':
            a.saved_cursor = at;
            break;
        case 'u':
            // The saved position goes through the clamp again, since the screen may have fewer
            // rows or columns by now.
            set_cursor(m, a.saved_cursor >> 8, a.saved_cursor & 0xFF);
            break;
        case 'J':
            // Only parameter 2 clears the screen; with another value or none, the sequence is
            // dropped.
            if (param(0, 0) == 2) {
                // A scroll by 0 lines blanks the whole window, here from row 0, column 0 (CX = 0)
                // to the bottom right corner, filled with the attribute in BH.
                video(m, bios::int10::kScrollUp, 0, static_cast<std::uint16_t>(a.attribute << 8), 0,
                      static_cast<std::uint16_t>((screen_rows(m) - 1) << 8 | (screen_columns(m) - 1)));
                set_cursor(m, 0, 0);
            }
            break;
        case 'K':
            // Blanks from the cursor to the end of the row with the current attribute. This BIOS
            // service leaves the cursor where it was. The check keeps the count above zero.
            if (col < screen_columns(m))
                video(m, bios::int10::kWriteCharAttr, ' ', static_cast<std::uint16_t>(page | a.attribute),
                      static_cast<std::uint16_t>(screen_columns(m) - col));
            break;
        case 'm':
            select_rendition(a, ps);
            break;
        default:
            break;  // sequences ANSI.SYS does not know are dropped
    }
}

// In text modes the BIOS teletype keeps the attribute already in the cell. The character is
// therefore written once with the ANSI attribute, then again by the teletype, which advances the
// cursor and scrolls. Bell, backspace, line feed and return skip the first step, which would draw
// them as glyphs.
void put_visible(Machine& m, std::uint8_t c) {
    DosState& s = m.dos();
    if (c != kBell && c != kBackspace && c != kLineFeed && c != kReturn)
        video(m, bios::int10::kWriteCharAttr, c,
              static_cast<std::uint16_t>(active_page(m) << 8 | s.ansi.attribute), 1);
    teletype(m, c);
}

// This prints the byte as well as asking for the status: each call sends c to the printer once and
// returns the AH that int 17h gives back.
std::uint8_t printer_status(Machine& m, int lpt, std::uint8_t c) {
    Registers r = m.cpu();
    r.set_ah(bios::int17::kPrint);
    r.set_al(c);
    r.dx = static_cast<std::uint16_t>(lpt);
    m.interrupt(bios::int17::kVector, r);
    return r.ah();
}

// One byte of a key read through int 16h; extended keys come as 0, then
// their scan code on the next read.
std::uint8_t read_key(Machine& m) {
    DosState& s = m.dos();
    // The second half of an extended key is handed out before the keyboard is asked again.
    if (s.pending_key) {
        std::uint8_t c = *s.pending_key;
        s.pending_key.reset();
        return c;
    }
    Registers r = m.cpu();
    r.ax = bios::int16::kRead << 8;
    m.interrupt(bios::int16::kVector, r);
    // AL = 0 marks an extended key, whose scan code is kept for the next call. F1 is read as 0,
    // then 3Bh.
    if (r.al() == 0) s.pending_key = r.ah();
    return r.al();
}

// A kept scan code counts as a waiting key. Otherwise int 16h reports through the zero flag, set
// when there is none, and leaves the key in its buffer.
bool key_waiting(Machine& m) {
    if (m.dos().pending_key) return true;
    Registers r = m.cpu();
    r.ax = bios::int16::kStatus << 8;
    m.interrupt(bios::int16::kVector, r);
    return !r.zero();
}

// A character to CON: through ANSI.SYS's escape sequences when it is loaded.
void console_output(Machine& m, std::uint8_t c) {
    DosState& s = m.dos();
    if (!m.config().dos.ansi) return teletype(m, c);
    AnsiState& a = s.ansi;
    // The phase and the parameters live in DosState, so a sequence may be spread over several
    // writes or calls. For ESC [ 2 J the phases run kEscape, kParams, kParams, and the J executes
    // the clearing and returns to kText.
    switch (a.phase) {
        case AnsiState::Phase::kText:
            if (c == kEscape)
                a.phase = AnsiState::Phase::kEscape;
            else
                put_visible(m, c);
            return;
        case AnsiState::Phase::kEscape:
            if (c == '[') {
                a.params.clear();
                a.phase = AnsiState::Phase::kParams;
                return;
            }
            // Without a '[' this is no sequence: the ESC is lost and the character after it is
            // shown as text.
            a.phase = AnsiState::Phase::kText;
            put_visible(m, c);
            return;
        case AnsiState::Phase::kParams:
            if ((c >= '0' && c <= '9') || c == ';' || c == '=' || c == '?') {
                // Characters past the limit are dropped but the sequence goes on, so its tail is
                // not printed as text.
                if (a.params.size() < kMaxParams) a.params += static_cast<char>(c);
                return;
            }
            // Any other byte ends the sequence, whether or not execute() knows it, and is not
            // printed.
            a.phase = AnsiState::Phase::kText;
            execute(m, a, static_cast<char>(c));
            return;
    }
}

}  // namespace

std::uint16_t device_info(Device d) {
    switch (d) {
        case Device::kCon:
            return 0x80D3;  // character device, special, standard input and output
        case Device::kNul:
            return 0x8084;
        case Device::kClock:
            return 0x8088;
        case Device::kPrn:
        case Device::kLpt1:
        case Device::kLpt2:
        case Device::kLpt3:
            return 0xA0C0;
        default:
            return 0x80C0;
    }
}

// Returns the count, or nullopt with error set when a printer fault is answered with neither retry
// nor ignore. Bytes before the failing one have already been sent by then. On success error is
// left untouched.
std::optional<std::uint16_t> device_write(Machine& m, Registers& r, OpenFile& f, const std::uint8_t* data,
                                          std::uint16_t count, std::uint16_t& error) {
    DosState& s = m.dos();
    switch (f.device) {
        case Device::kCon:
            for (std::uint16_t i = 0; i < count; ++i) console_output(m, data[i]);
            return count;
        case Device::kPrn:
        case Device::kLpt1:
        case Device::kLpt2:
        case Device::kLpt3: {
            // PRN is the first printer, port 0. The others are numbered by their distance from
            // kLpt1, so their enumerators must stay consecutive.
            const int lpt =
                f.device == Device::kPrn ? 0 : static_cast<int>(f.device) - static_cast<int>(Device::kLpt1);
            const Device header = f.device;
            for (std::uint16_t i = 0; i < count; ++i) {
                // One turn per attempt at the same byte: a retry comes round again, while success
                // or ignore leaves the loop for the next byte.
                for (;;) {
                    // A configured fault comes before the printer: while it is set, no byte is
                    // sent.
                    std::optional<Fault> fault = s.printer_fault;
                    if (!fault) {
                        std::uint8_t st = printer_status(m, lpt, data[i]);
                        // Several bits may be set together, and the first match decides: 28h is
                        // reported as out of paper, not as a write fault.
                        if (st & kPrinterPaperOut)
                            fault = Fault::kOutOfPaper;
                        else if (st & kPrinterIoError)
                            fault = Fault::kWriteFault;
                        else if (st & kPrinterTimeout)
                            fault = Fault::kNotReady;
                    }
                    if (!fault) break;
                    CriticalRequest q;
                    q.character = true;
                    q.write = true;
                    q.area = Area::kDos;
                    q.fault = *fault;
                    q.ignore_allowed = true;
                    q.header = s.device_header[static_cast<int>(header)];
                    Answer a = critical_error(m, r, q);
                    if (a == Answer::kRetry) continue;
                    // An ignored byte counts as written, so the caller still gets the full count.
                    if (a == Answer::kIgnore) break;
                    error =
                        static_cast<std::uint16_t>(error::kCriticalBase + static_cast<std::uint8_t>(*fault));
                    return std::nullopt;
                }
            }
            return count;
        }
        default:
            return count;  // NUL, CLOCK$, AUX and COM ports take everything
    }
}

namespace {

// A line typed at the console, as DOS edits it: each character echoed,
// Backspace taking back the last one, extended keys (0 and a scan code)
// ignored, Enter ending the line (neither stored nor echoed here). Once
// the line holds max characters, any key but Enter and Backspace rings the
// bell instead.
template <class Echo>
std::string edit_line(Machine& m, std::size_t max, Echo echo) {
    std::string line;
    for (;;) {
        const std::uint8_t c = read_key(m);
        if (c == 0) {
            // Takes the scan code that read_key has kept, which would otherwise be stored as a
            // typed character.
            read_key(m);
            continue;
        }
        if (c == kReturn) return line;
        if (c == kBackspace) {
            if (!line.empty()) {
                line.pop_back();
                // Backspace only moves the cursor, so a space wipes the character and a second
                // backspace returns to its place. An empty line echoes nothing, which protects a
                // prompt before it.
                for (std::uint8_t e : {kBackspace, static_cast<std::uint8_t>(' '), kBackspace}) echo(e);
            }
            continue;
        }
        if (line.size() < max) {
            line += static_cast<char>(c);
            echo(c);
        } else {
            echo(kBell);
        }
    }
}

}  // namespace

// Reads CON a line at a time and hands it out in pieces. If "dir" is typed, a read of 3 bytes gets
// "dir" and the next gets CR LF without waiting for a key. Other devices return 0, which a program
// takes as end of file.
std::uint16_t device_read(Machine& m, OpenFile& f, std::uint8_t* data, std::uint16_t count) {
    if (f.device != Device::kCon || count == 0) return 0;
    DosState& s = m.dos();
    if (s.console_line.empty()) {
        s.console_line = edit_line(m, kMaxLine, [&](std::uint8_t c) { console_output(m, c); }) + "\r\n";
        // edit_line does not echo Enter, so the cursor is moved to the next line here.
        console_output(m, kReturn);
        console_output(m, kLineFeed);
    }
    std::uint16_t n = static_cast<std::uint16_t>(std::min<std::size_t>(count, s.console_line.size()));
    for (std::uint16_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(s.console_line[i]);
    s.console_line.erase(0, n);
    return n;
}

namespace {

// A character to standard output, handle 1, wherever it leads.
void standard_output(Machine& m, Registers& r, std::uint8_t c) {
    // The handle is looked up for each character, so output follows a redirection. If handle 1 is
    // not open, the character is dropped.
    OpenFile* f = file_of_handle(m, 1);
    if (!f) return;
    if (f->kind == StreamKind::kDevice) {
        std::uint16_t e = 0;
        // The error number is discarded, as these functions have no way to return one; a printer
        // fault still goes through the critical-error handler, which is why r is passed.
        device_write(m, r, *f, &c, 1, e);
    } else if (f->file->write_at(f->position, std::span<const std::uint8_t>(&c, 1)) == 1) {
        // The position moves on only after the byte has been written.
        ++f->position;
        f->written = f->kind == StreamKind::kFile;
    }
}

}  // namespace

// An extended key returns 0 here, and its scan code comes with the next input call.
void fn_01_input_echo(Machine& m, Registers& r) {
    std::uint8_t c = read_key(m);
    standard_output(m, r, c);
    r.set_al(c);
}
void fn_02_output(Machine& m, Registers& r) {
    standard_output(m, r, r.dl());
    r.set_al(r.dl());
}
void fn_06_direct_io(Machine& m, Registers& r) {
    if (r.dl() != 0xFF) {
        standard_output(m, r, r.dl());
        r.set_al(r.dl());
        return;
    }
    // DL = FFh asks for input and never prints.
    if (!key_waiting(m)) {
        // The zero flag is what tells "no key" from the 0 that begins an extended key, as AL is 0
        // in both cases.
        r.set_al(0);
        r.set_zero(true);
        return;
    }
    r.set_al(read_key(m));
    r.set_zero(false);
}
void fn_07_input_raw(Machine& m, Registers& r) {
    r.set_al(read_key(m));
}
void fn_08_input(Machine& m, Registers& r) {
    r.set_al(read_key(m));
}
void fn_09_print_string(Machine& m, Registers& r) {
    // The offset wraps within the segment, and the limit ends a string without '$' after one pass
    // over its 64 KiB.
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        std::uint8_t c = m.memory().read8(r.ds, static_cast<std::uint16_t>(r.dx + i));
        if (c == '$') break;
        standard_output(m, r, c);
    }
    r.set_al('$');
}
// DS:DX: the size of the buffer (Enter included), then the count read
// comes back, then the characters and a carriage return.
void fn_0a_buffered_input(Machine& m, Registers& r) {
    const std::uint8_t size = m.memory().read8(r.ds, r.dx);
    if (size == 0) return;
    // One place is kept for the carriage return: a size of 81 takes 80 characters, and a size of 1
    // accepts nothing but Enter.
    const std::string line = edit_line(m, size - 1u, [&](std::uint8_t c) { standard_output(m, r, c); });
    standard_output(m, r, kReturn);
    const auto text = static_cast<std::uint16_t>(r.dx + 2);
    for (std::size_t i = 0; i < line.size(); ++i)
        m.memory().write8(r.ds, static_cast<std::uint16_t>(text + i), static_cast<std::uint8_t>(line[i]));
    m.memory().write8(r.ds, static_cast<std::uint16_t>(text + line.size()), kReturn);
    // The count leaves out the carriage return: "dir" stores 3 here, with the return at offset 5
    // of the buffer.
    m.memory().write8(r.ds, static_cast<std::uint16_t>(r.dx + 1), static_cast<std::uint8_t>(line.size()));
}
void fn_0b_input_status(Machine& m, Registers& r) {
    r.set_al(key_waiting(m) ? 0xFF : 0x00);
}
// Goes straight to CON, not through handle 1, so redirecting standard output does not affect it.
void int29_fast_output(Machine& m, Registers& r) {
    console_output(m, r.al());
}

}  // namespace keel::dos
