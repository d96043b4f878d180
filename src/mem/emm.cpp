/*
 * Wraps int 67h: map_page_zero and page_frame go through emm_call, which does not test the vector,
 * so manager_reachable must come first.
 */
#include "mem/emm.hpp"

namespace keel::mem {

bool manager_reachable(Machine& m) {
    return !m.vector(kEmmVector).is_null();
}

Registers emm_call(Machine& m, std::uint8_t function, std::uint8_t al, std::uint16_t bx, std::uint16_t dx) {
    Registers r = m.cpu();
    r.ax = static_cast<std::uint16_t>(function << 8 | al);
    r.bx = bx;
    r.dx = dx;
    m.interrupt(kEmmVector, r);
    return r;
}

bool map_page_zero(Machine& m, std::uint16_t handle, std::uint16_t logical) {
    // The arguments change order here: logical goes in BX, handle in DX.
    return emm_call(m, emm::kMap, 0, logical, handle).ah() == emm::kOk;
}

std::optional<std::uint16_t> page_frame(Machine& m) {
    const Registers r = emm_call(m, emm::kPageFrame);
    if (r.ah() != emm::kOk) return std::nullopt;
    return r.bx;
}

}  // namespace keel::mem
