// The critical-error bracket: for the length of one call the module's own
// handler sits on interrupt 24h, so that a disk or printer fault comes back
// as a status instead of reaching the host's handler. The vector's two
// words at 0000:0090h are read and written directly, not through DOS.

#include "disk/common.hpp"
#include "platform/layout.hpp"

namespace keel::disk {
namespace {

constexpr std::uint16_t kCritVectorOffset = 4 * dos::kCriticalErrorVector;
constexpr std::uint16_t kCritVectorSegment = kCritVectorOffset + 2;
constexpr std::uint16_t kCritErrorBase = 18;  // CritCode + 18 = 19 + the code
constexpr std::uint8_t kAnswerIgnore = 0;

}  // namespace

void crit_handler(Machine& m, Registers& r) {
    m.module_state<CritState>().crit_code = static_cast<std::uint8_t>((r.di & 0xFF) + 1);
    r.set_al(kAnswerIgnore);
}

void crit_init(Machine& m) {
    CritState& s = m.module_state<CritState>();
    Memory& mem = m.memory();
    s.saved_crit_vector.offset = mem.read16(layout::kVectorSegment, kCritVectorOffset);
    s.saved_crit_vector.segment = mem.read16(layout::kVectorSegment, kCritVectorSegment);
    const FarAddress handler = m.library_entry(crit_handler, "DISK: CRITHANDLER");
    mem.write16(layout::kVectorSegment, kCritVectorOffset, handler.offset);
    mem.write16(layout::kVectorSegment, kCritVectorSegment, handler.segment);
    s.crit_code = 0;
}

void crit_error(Machine& m, Registers& r) {
    const std::uint8_t code = m.module_state<CritState>().crit_code;
    if (code == 0) return;
    r.ax = static_cast<std::uint16_t>(code + kCritErrorBase);
    r.set_carry(true);
}

void crit_done(Machine& m) {
    const CritState& s = m.module_state<CritState>();
    Memory& mem = m.memory();
    mem.write16(layout::kVectorSegment, kCritVectorOffset, s.saved_crit_vector.offset);
    mem.write16(layout::kVectorSegment, kCritVectorSegment, s.saved_crit_vector.segment);
}

}  // namespace keel::disk
