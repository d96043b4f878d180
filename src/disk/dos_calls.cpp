// Calls into DOS through int 21h, and the swap of the disk transfer area
// that every searching routine makes around its find calls.

#include "disk/common.hpp"

namespace keel::disk {

// Works on a copy of the CPU's registers, so DS and the rest carry over unless the caller changes
// them. Function 44h with subfunction 08h gives AX = 4408h. Carry starts clear, so a set carry
// after the call is no leftover.
Registers dos_registers(Machine& m, std::uint8_t function, std::uint8_t subfunction) {
    Registers r = m.cpu();
    r.ax = static_cast<std::uint16_t>(function << 8 | subfunction);
    r.set_carry(false);
    return r;
}

std::uint16_t dos_version(Machine& m) {
    Registers r = dos_registers(m, dos::fn::kVersion);
    call_dos(m, r);
    return dos::version_word(r.al(), r.ah());
}

Registers open_to_read(Machine& m, std::uint8_t sharing) {
    using namespace dos::open_mode;
    const auto shared = static_cast<std::uint8_t>(sharing << kShareShift | kRead);
    // Below kFirstSharingDos the sharing bits are dropped and the mode is plain kRead. FILENAME
    // must already hold the name.
    return call_on_filename(m, dos::fn::kOpen, dos_version(m) >= kFirstSharingDos ? shared : kRead);
}

Registers close_file(Machine& m, std::uint16_t handle) {
    Registers r = dos_registers(m, dos::fn::kClose);
    r.bx = handle;
    call_dos_bracketed(m, r);
    return r;
}

Registers call_on_filename(Machine& m, std::uint8_t function, std::uint8_t subfunction) {
    Registers r = dos_registers(m, function, subfunction);
    r.dx = kFilenameOffset;
    call_dos_bracketed(m, r);
    return r;
}

DtaSwap::DtaSwap(Machine& m, std::uint16_t block) : m_(m) {
    Registers r = dos_registers(m, dos::fn::kGetDta);
    call_dos(m, r);
    // DOS answers in ES:BX; the old address must be read before the next call replaces it.
    saved_ = FarAddress{r.bx, r.es};
    Registers s = dos_registers(m, dos::fn::kSetDta);
    s.dx = block;
    call_dos(m, s);
}

void DtaSwap::restore() {
    Registers r = dos_registers(m_, dos::fn::kSetDta);
    // The saved area may lie in another segment, so DS is replaced too, in this copy only.
    r.ds = saved_.segment;
    r.dx = saved_.offset;
    call_dos(m_, r);
}

}  // namespace keel::disk
