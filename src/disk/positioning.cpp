// FSETREC and FSETEND: the file pointer at a record or at the end of the
// file (DOS function 42h). Neither reports anything.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint8_t kFromStart = 0;
constexpr std::uint8_t kFromEnd = 2;

void seek(Machine& m, std::uint16_t handle, std::uint8_t method, std::uint32_t offset) {
    CritBracket bracket(m);
    Registers r = dos_registers(m, dos::fn::kSeek, method);
    r.bx = handle;
    r.cx = static_cast<std::uint16_t>(offset >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    call_dos(m, r);
}

}  // namespace

void FSETREC(Machine& m, IntegerRef handle, IntegerRef record_length, IntegerRef record_number) {
    // An unsigned 16 × 16 bit product: record 0 wraps to record 65536.
    const std::uint16_t records_before = static_cast<std::uint16_t>(record_number.word(m) - 1);
    seek(m, handle.word(m), kFromStart, static_cast<std::uint32_t>(records_before) * record_length.word(m));
}

void FSETEND(Machine& m, IntegerRef handle) { seek(m, handle.word(m), kFromEnd, 0); }

}  // namespace keel
