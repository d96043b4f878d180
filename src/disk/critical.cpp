// The critical-error bracket: for the length of one call the module's own
// handler sits on interrupt 24h, so that a disk or printer fault comes back
// as a status instead of reaching the host's handler. The vector's two
// words at 0000:0090h are read and written directly, not through DOS.

#include "disk/common.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

constexpr std::uint16_t kCritVectorOffset = 4 * 0x24;
constexpr std::uint16_t kCritVectorSegment = kCritVectorOffset + 2;
constexpr std::uint16_t kCritErrorBase = 18;  // CritCode + 18 = 19 + the code
constexpr std::uint8_t kAnswerIgnore = 0;

}  // namespace

void CRITHANDLER(Machine& m, Registers& r) {
    m.module_state<CritState>().CritCode = static_cast<std::uint8_t>((r.di & 0xFF) + 1);
    r.set_al(kAnswerIgnore);
}

void CRITINIT(Machine& m) {
    CritState& s = m.module_state<CritState>();
    Memory& mem = m.memory();
    s.SavedCritVector.offset = mem.read16(layout::kVectorSegment, kCritVectorOffset);
    s.SavedCritVector.segment = mem.read16(layout::kVectorSegment, kCritVectorSegment);
    const FarAddress handler = m.library_entry(CRITHANDLER, "DISK: CRITHANDLER");
    mem.write16(layout::kVectorSegment, kCritVectorOffset, handler.offset);
    mem.write16(layout::kVectorSegment, kCritVectorSegment, handler.segment);
    s.CritCode = 0;
}

void CRITERROR(Machine& m, Registers& r) {
    const std::uint8_t code = m.module_state<CritState>().CritCode;
    if (code == 0) return;
    r.ax = static_cast<std::uint16_t>(code + kCritErrorBase);
    r.set_carry(true);
}

void CRITDONE(Machine& m) {
    const CritState& s = m.module_state<CritState>();
    Memory& mem = m.memory();
    mem.write16(layout::kVectorSegment, kCritVectorOffset, s.SavedCritVector.offset);
    mem.write16(layout::kVectorSegment, kCritVectorSegment, s.SavedCritVector.segment);
}

}  // namespace keel
