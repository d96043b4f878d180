#pragma once
// The text-screen model the VIDT routines share: where the video segment,
// the page and the rows are, the status port and the wait for the display's
// retrace, and the row count SCREENROWS. The places follow the IBM PC AT
// Technical Reference (BIOS data area, CRT controller ports) and the IBM
// Color/Graphics Monitor Adapter manual (status register at 3DAh, bit 0 set
// while the display is not showing pixels).

#include <cstdint>

#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/devices/video_ports.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::vidt {

// Low bytes of the CRT controller base port word at 0040:0063.
constexpr auto kColourCrtLow = static_cast<std::uint8_t>(devices::video_port::kColourCrtc);  // D4h
constexpr auto kMonoCrtLow = static_cast<std::uint8_t>(devices::video_port::kMonoCrtc);      // B4h

constexpr std::uint16_t kFixedRowBytes = 160;  // 80 cells of 2 bytes
constexpr std::uint16_t kFixedColumns = 80;
constexpr std::uint16_t kScreenCells = 2000;  // 80 x 25
constexpr std::uint16_t kScreenBytes = 4000;
constexpr std::uint8_t kBlank = 0x20;

// The video BIOS's function numbers.
namespace int10 = bios::int10;

inline std::uint16_t crt_port(Machine& m) {
    return bios::bda16(m, KEEL_BDA(crt_port));
}
inline std::uint8_t crt_port_low(Machine& m) {
    return static_cast<std::uint8_t>(crt_port(m));
}
inline std::uint16_t status_port(Machine& m) {
    return static_cast<std::uint16_t>(crt_port(m) + devices::video_port::kStatusOffset);
}
inline std::uint16_t page_size(Machine& m) {
    return bios::bda16(m, KEEL_BDA(video_page_size));
}
inline std::uint16_t column_word(Machine& m) {
    return bios::bda16(m, KEEL_BDA(video_columns));
}
inline std::uint8_t column_byte(Machine& m) {
    return bios::bda8(m, KEEL_BDA(video_columns));
}

// Where a routine writes the screen. The routines choose the segment by one
// of two tests of the CRT port's low byte; for the two values the BIOS
// stores (B4h, D4h) they agree.
struct Screen {
    std::uint16_t segment;
    bool colour;
};
// D4h selects B800h, anything else B000h.
inline Screen screen_by_colour_port(Machine& m) {
    const bool colour = crt_port_low(m) == kColourCrtLow;
    return {colour ? layout::kColourTextSegment : layout::kMonoTextSegment, colour};
}
// B4h selects B000h, anything else B800h.
inline Screen screen_by_mono_port(Machine& m) {
    const bool colour = crt_port_low(m) != kMonoCrtLow;
    return {colour ? layout::kColourTextSegment : layout::kMonoTextSegment, colour};
}

// The start of a page on a colour adapter: page x page size, in 16 bits.
inline std::uint16_t page_start(Machine& m, const Screen& s, std::uint16_t page) {
    return s.colour ? static_cast<std::uint16_t>(std::uint32_t{page} * page_size(m)) : 0;
}

// SCREENROWS: the number of text rows, from the page size and the low byte
// of the column count. 26 or more means the BIOS's page size holds a spare
// row (EGA 43 lines: 7040 bytes, VGA 50 lines: 8160 bytes), so one is taken
// off. A column count of 0 gives 0 rows.
struct ScreenRows {
    std::uint16_t rows;
    std::uint8_t columns;
};
ScreenRows screen_rows(Machine& m);

// When interrupts go off during the retrace wait: before its first half (the
// direct printers keep them off across both halves) or between the halves.
enum class WaitCli : std::uint8_t { kBeforeWait, kBetweenHalves };

// The wait for the display's retrace before each cell access of one call:
// the status bit clear, then set, interrupts off for the access and back on
// after it. A status port that does not change within two frames' worth of
// machine time (no adapter there) ends that wait, and the rest of the call
// goes on without waiting.
class RetraceWait {
  public:
    RetraceWait(Machine& m, std::uint16_t status_port, WaitCli cli) : m_(m), port_(status_port), cli_(cli) {}

    template <class Access>
    void cell(Access&& access) {
        wait();
        access();
        m_.sti();
    }
    // False once the status port has stopped answering.
    bool answering() const { return answering_; }

  private:
    // Returns with interrupts disabled.
    void wait();
    bool poll_until(bool set);

    Machine& m_;
    std::uint16_t port_;
    WaitCli cli_;
    bool answering_ = true;
};

// Interrupt 10h with AH = function and the other registers as given.
Registers video_bios(Machine& m, Registers r);
inline Registers video_bios(Machine& m, std::uint8_t function) {
    Registers r = m.cpu();
    r.set_ah(function);
    return video_bios(m, r);
}

// The video BIOS's services as the routines make them.
struct VideoState {
    std::uint8_t columns;  // AH of function 0Fh
    std::uint8_t page;     // BH, the active page
};
VideoState video_state(Machine& m);  // function 0Fh
// Function 03h: the cursor of a page, DH row and DL column, CH and CL its
// start and end lines.
Registers cursor_of(Machine& m, std::uint8_t page);
void set_cursor(Machine& m, std::uint8_t page, std::uint8_t row, std::uint8_t column);  // function 02h
// Function 08h: the attribute of the cell under a page's cursor.
std::uint8_t attribute_at_cursor(Machine& m, std::uint8_t page);
// Function 09h with AX = 0920h: count blanks of one attribute from the
// cursor on, running on across the ends of rows.
void write_blanks(Machine& m, std::uint8_t page, std::uint8_t attribute, std::uint16_t count);
// Function 0Eh: a character written as a teletype writes it, the cursor
// moving on (BL, the colour in graphics modes, 0).
void teletype(Machine& m, std::uint8_t page, std::uint8_t character);
// Functions 06h (up) and 07h (down): the active page's window from (top,
// left) to (bottom, right), 0-based, moved by lines (0: blanked), the lines
// it vacates blanked with the attribute.
enum class Scroll : std::uint8_t { kUp = int10::kScrollUp, kDown = int10::kScrollDown };
void scroll_window(Machine& m, Scroll direction, std::uint8_t lines, std::uint8_t attribute, std::uint8_t top,
                   std::uint8_t left, std::uint8_t bottom, std::uint8_t right);

// Lets machine time run on by cycles, as work that takes that long on the
// PC: the timer's interrupts and scheduled events (the live display's
// frames among them) come on the way. Under virtual time the clock moves on
// at once; under real time the host waits.
void spend(Machine& m, std::uint64_t cycles);

// Fills count cells (up to 65536 x 2 bytes, wrapping inside the segment)
// with one character-and-attribute word.
void fill_cells(Machine& m, std::uint16_t segment, std::uint16_t offset, std::uint32_t count,
                std::uint16_t cell);

// One byte of every cell of a run: its character or its attribute.
enum class Half : std::uint8_t { kCharacter = 0, kAttribute = 1 };
// Stores a value into that byte of count consecutive cells from a byte
// offset (up to 32768 cells, wrapping inside the segment), leaving the
// other byte of each cell as it is.
void store_half(Machine& m, std::uint16_t segment, std::uint16_t offset, std::uint32_t count, Half half,
                std::uint8_t value);

inline std::uint16_t cell_word(std::uint8_t character, std::uint8_t attribute) {
    return static_cast<std::uint16_t>(character | (attribute << 8));
}

}  // namespace keel::vidt
