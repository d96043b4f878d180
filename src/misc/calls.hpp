#pragma once
// How the system-information routines reach DOS, the BIOS and the resident
// programs: an INT with the registers of the call, DS the host data
// segment.

#include <cstdint>

#include "frame/address.hpp"
#include "platform/dos/codes.hpp"
#include "platform/machine.hpp"

namespace keel::misc {

// INT n with the caller's registers but for AX and BX; the registers as the
// handler returns them.
inline Registers call(Machine& m, std::uint8_t n, std::uint16_t ax, std::uint16_t bx = 0) {
    Registers r = m.cpu();
    r.ax = ax;
    r.bx = bx;
    m.interrupt(n, r);
    return r;
}

// DOS get vector (int 21h, AH = 35h): the vector of an interrupt.
inline FarAddress dos_vector(Machine& m, std::uint8_t n) {
    const Registers r =
        call(m, dos::kServicesVector, static_cast<std::uint16_t>(dos::fn::kGetVector << 8 | n));
    return FarAddress{r.bx, r.es};
}

// Whether anything answers the multiplex interrupt: a vector of 0000:0000,
// as DOS 2 leaves it, is never called.
inline bool multiplex_installed(Machine& m) {
    const FarAddress v = dos_vector(m, dos::kMultiplexVector);
    return v.segment != 0 || v.offset != 0;
}

}  // namespace keel::misc
