// SPEEDKEY and KBDTYPE: the typematic delay and rate, and whether an
// enhanced keyboard is installed on a BIOS that reports one.

#include "inout/calls.hpp"
#include "inout/routines.hpp"
#include "platform/bios/bios.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

using namespace inout;

// 0040:0096 bit 4: a 101/102-key keyboard.
constexpr std::uint8_t kEnhancedKeyboard = 0x10;
// Machines below this model byte keep no enhanced-keyboard flag.
constexpr std::uint8_t kFirstReportingModel = 0xE6;
// The year of the BIOS date "mm/dd/yy", tens and units.
constexpr std::uint16_t kYearTens = bios::kRomDate + 6;
constexpr std::uint16_t kYearUnits = bios::kRomDate + 7;
// BIOSes dated 1910 to 1982 predate the flag; 00-09 are 2000-2009.
constexpr int kFirstOldYear = 10, kLastOldYear = 82;

bool digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void SPEEDKEY(Machine& m, IntegerRef delay, IntegerRef rate) {
    Registers r = registers_for(m, bios::int16::kTypematic, bios::int16::kSetTypematic);
    r.set_bh(delay.byte(m));
    r.set_bl(rate.byte(m));
    keyboard_bios(m, r);
}

void KBDTYPE(Machine& m, IntegerRef enhanced) {
    Memory& rom = m.memory();
    const std::uint8_t model = rom.read8(layout::kBiosSegment, bios::kRomModel);
    const std::uint8_t tens = rom.read8(layout::kBiosSegment, kYearTens);
    const std::uint8_t units = rom.read8(layout::kBiosSegment, kYearUnits);
    bool reports = model >= kFirstReportingModel && digit(tens) && digit(units);
    if (reports) {
        const int year = (tens - '0') * 10 + (units - '0');
        reports = year < kFirstOldYear || year > kLastOldYear;
    }
    set_truth(m, enhanced, reports && (bios::bda8(m, KEEL_BDA(kbd_status)) & kEnhancedKeyboard));
}

}  // namespace keel
