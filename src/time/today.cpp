// GETTIME, WEEKDAY0 and PCDATE: the time of day and the day of the week as
// DOS keeps them, and the release date of the ROM BIOS.

#include <algorithm>
#include <array>

#include "platform/bios/bios.hpp"
#include "time/common.hpp"
#include "time/routines.hpp"

namespace keel {
namespace {

using namespace time;

constexpr std::uint16_t kRomDateLength = 8;
// The ROM's date is mm/dd/yy; its third byte tells that one is there.
constexpr std::uint16_t kRomDateSeparatorAt = 2;
constexpr std::string_view kNoDate = "No Date ";
static_assert(kNoDate.size() == kRomDateLength);

}  // namespace

void GETTIME(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, IntegerRef hundredths) {
    const Registers r = dos_call(m, dos::fn::kGetTime);
    hour.set_word(m, r.ch());
    minute.set_word(m, r.cl());
    second.set_word(m, r.dh());
    hundredths.set_word(m, r.dl());
}

// 1 for Sunday to 7 for Saturday; DOS counts from 0.
void WEEKDAY0(Machine& m, IntegerRef weekday) {
    const Registers r = dos_call(m, dos::fn::kGetDate);
    weekday.set_word(m, static_cast<std::uint16_t>(r.al() + 1));
}

// The eight bytes at F000:FFF5 when their third is a slash or a hyphen,
// else "No Date "; a text shorter than eight characters is left alone.
void PCDATE(Machine& m, StringRef text) {
    const TextBlock t = text.text(m);
    if (t.length < kRomDateLength) return;
    std::array<std::uint8_t, kRomDateLength> date;
    m.memory().read_block(layout::kBiosSegment, bios::kRomDate, date);
    const std::uint8_t separator = date[kRomDateSeparatorAt];
    if (separator != '/' && separator != '-') std::copy(kNoDate.begin(), kNoDate.end(), date.begin());
    m.memory().write_block(t.segment, t.offset, date);
}

}  // namespace keel
