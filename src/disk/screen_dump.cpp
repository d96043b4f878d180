// CPRINTSCREEN1 and CPRINTSCREEN2: the 640 x 200 graphics page at B800h
// printed sideways on an Epson ESC/P dot-matrix printer through DOS handle
// 4. Each byte column of the screen is one band of an 800-column 120-dpi
// bit image: the screen's rows from the bottom up, each sent as four
// columns of the same byte, so that bit 7, the byte's leftmost pixel,
// drives the top pin. The commands and the counters are the library's data
// (ScreenDumpData); every write goes through the bracket, and the first that
// fails ends the dump.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint16_t kPrinterHandle = 4;
constexpr std::uint16_t kScreenSegment = 0xB800;
constexpr std::uint16_t kOddRows = 0x2000;  // the interleave: odd rows in the second bank
constexpr std::uint8_t kColumns = 80, kRows = 200, kCopies = 4;

constexpr std::uint16_t at(std::size_t field) {
    return static_cast<std::uint16_t>(kLibraryDataOffset + offsetof(LibraryData, printer_sequences) + field);
}

// One write of count bytes of the library's data to the printer; false
// when it failed.
bool send(Machine& m, std::uint16_t offset, std::uint16_t count) {
    Registers r = dos_registers(m, dos::fn::kWrite);
    r.bx = kPrinterHandle;
    r.cx = count;
    r.dx = offset;
    call_dos_bracketed(m, r);
    return !r.carry();
}

std::uint8_t screen_byte(Machine& m, std::uint8_t row, std::uint8_t column) {
    const auto offset = static_cast<std::uint16_t>((row & 1) * kOddRows + (row >> 1) * kColumns + column);
    return m.memory().read8(kScreenSegment, offset);
}

void print_screen(Machine& m) {
    Memory& mem = m.memory();
    const std::uint16_t ds = data_segment(m);
    const std::uint16_t column_data = at(offsetof(ScreenDumpData, column_data));
    if (!send(m, at(offsetof(ScreenDumpData, line_spacing)), sizeof ScreenDumpData::line_spacing)) return;
    for (std::uint8_t c = 0; c < kColumns; ++c) {
        mem.write8(ds, at(offsetof(ScreenDumpData, column_counter)), c);
        if (!send(m, at(offsetof(ScreenDumpData, graphics)), sizeof ScreenDumpData::graphics)) return;
        for (std::uint16_t r = kRows; r >= 1; --r) {
            mem.write8(ds, at(offsetof(ScreenDumpData, row_counter)), static_cast<std::uint8_t>(r));
            const std::uint8_t b = screen_byte(m, static_cast<std::uint8_t>(r - 1), c);
            mem.fill(ds, column_data, kCopies, b);
            if (!send(m, column_data, kCopies)) return;
        }
        if (!send(m, at(offsetof(ScreenDumpData, line_end)), sizeof ScreenDumpData::line_end)) return;
    }
    send(m, at(offsetof(ScreenDumpData, spacing_reset)), sizeof ScreenDumpData::spacing_reset);
}

}  // namespace

void CPRINTSCREEN1(Machine& m) {
    CritBracket bracket(m);
    print_screen(m);
}

void CPRINTSCREEN2(Machine& m) {
    CPRINTSCREEN1(m);
}

}  // namespace keel
