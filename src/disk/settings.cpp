// RETRIES, GETVERIFY and SETVERIFY: DOS-wide settings, the sharing retry
// count and delay and the write-verify switch. None reports anything.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint16_t kFirstRetryDos = dos::version_word(3, 10);

}  // namespace

void RETRIES(Machine& m, IntegerRef count, IntegerRef delay) {
    if (dos_version(m) < kFirstRetryDos) return;
    Registers r = dos_registers(m, dos::fn::kIoctl, dos::fn::kSharingRetry);
    r.dx = count.word(m);
    r.cx = delay.word(m);
    call_dos(m, r);
}

void GETVERIFY(Machine& m, IntegerRef state) {
    Registers r = dos_registers(m, dos::fn::kGetVerify);
    call_dos(m, r);
    state.set(m, r.al() ? -1 : 0);
}

void SETVERIFY(Machine& m, IntegerRef state) {
    Registers r = dos_registers(m, dos::fn::kSetVerify, state.word(m) ? 1 : 0);
    r.set_dl(0);
    call_dos(m, r);
}

}  // namespace keel
