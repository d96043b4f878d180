#pragma once
// Calls into the resident drivers the way a program makes them: registers
// in, INT n, registers out.

#include <cstdint>

#include "platform/machine.hpp"

namespace keel::testing {

inline Registers call_int(Machine& m, std::uint8_t n, std::uint16_t ax, std::uint16_t bx = 0,
                          std::uint16_t cx = 0, std::uint16_t dx = 0, std::uint16_t es = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    r.ds = m.cpu().ds;
    m.interrupt(n, r);
    return r;
}

}  // namespace keel::testing
