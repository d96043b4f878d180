// GETLIMM, GETLIMV and GETLIMHANDLES: whether an expanded memory manager
// is there, its version and the handles in use.

#include "frame/library_data.hpp"
#include "mem/emm.hpp"
#include "mem/routines.hpp"
#include "platform/dos/codes.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kGetVector = 0x35;    // int 21h: AL vector; ES:BX
constexpr std::uint16_t kDeviceName = 0x0A;  // the name in a device driver's header
constexpr std::uint16_t kNameLength = 8;

// The manager detection: the 8 bytes at offset 000Ah of the int 67h
// vector's segment (the name of the manager's device header) are
// "EMMXXXX0". The vector's offset is not looked at.
bool manager_present(Machine& m) {
    Registers r = m.cpu();
    r.ax = static_cast<std::uint16_t>(kGetVector << 8 | mem::kEmmVector);
    m.interrupt(dos::kServicesVector, r);
    Memory& memory = m.memory();
    const std::uint16_t ds = data_segment(m);
    for (std::uint16_t i = 0; i < kNameLength; ++i)
        if (memory.read8(r.es, static_cast<std::uint16_t>(kDeviceName + i)) !=
            memory.read8(ds, static_cast<std::uint16_t>(KEEL_LIBDATA(emm_name) + i)))
            return false;
    return true;
}

}  // namespace

void GETLIMM(Machine& m, IntegerRef total, IntegerRef free) {
    std::uint16_t pages = 0, unallocated = 0;
    if (manager_present(m)) {
        const Registers r = mem::emm_call(m, mem::emm::kPageCounts);
        if (r.ah() == mem::emm::kOk) pages = r.dx, unallocated = r.bx;
    }
    total.set_word(m, pages);
    free.set_word(m, unallocated);
}

// With status 0 in AH, AX shifted right by 4 is AL's high digit; a manager
// that refuses the call leaves its status in the high bits. Without a
// manager: 0 and 0.
void GETLIMV(Machine& m, IntegerRef major, IntegerRef minor) {
    std::uint16_t ax = 0;
    if (mem::manager_reachable(m)) ax = mem::emm_call(m, mem::emm::kVersion).ax;
    minor.set_word(m, ax & 0x0F);
    major.set_word(m, static_cast<std::uint16_t>(ax >> 4));
}

// BX goes in as 0, so a manager that refuses the call, and no manager,
// give 0.
void GETLIMHANDLES(Machine& m, IntegerRef handles) {
    std::uint16_t in_use = 0;
    if (mem::manager_reachable(m)) in_use = mem::emm_call(m, mem::emm::kHandleCount).bx;
    handles.set_word(m, in_use);
}

}  // namespace keel
