#pragma once
// A small stand-in for the int 21h functions some routines call, for tests
// of those routines without DOS: the version (30h), direct console input
// without echo from a queue of key bytes (07h), and the capitalise-string
// call (6521h), which only records that it was called and upper-cases ASCII.

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::testing {

struct DosStandIn {
    std::uint8_t major = 3, minor = 30;
    std::deque<std::uint8_t> keys;   // what function 07h returns, in order
    int capitalise_calls = 0;
    std::uint16_t capitalise_ds = 0, capitalise_dx = 0, capitalise_cx = 0;
    std::vector<std::uint16_t> functions;  // AX of every call
};

// Raised when function 07h finds no key left: a test that waits for more
// keys than it queued ends instead of hanging.
class NoMoreKeys : public std::runtime_error {
public:
    NoMoreKeys() : std::runtime_error("int 21h 07h: no key queued") {}
};

inline void dos_stand_in_handler(Machine& m, Registers& r) {
    DosStandIn& dos = m.state<DosStandIn>();
    dos.functions.push_back(r.ax);
    switch (r.ah()) {
        case 0x30:
            r.ax = static_cast<std::uint16_t>(dos.major | (dos.minor << 8));
            r.bx = 0;
            r.cx = 0xDEAD;  // DOS may change CX
            break;
        case 0x07:
            if (dos.keys.empty()) throw NoMoreKeys();
            r.set_al(dos.keys.front());
            dos.keys.pop_front();
            break;
        case 0x65:
            if (r.al() == 0x21) {
                ++dos.capitalise_calls;
                dos.capitalise_ds = r.ds;
                dos.capitalise_dx = r.dx;
                dos.capitalise_cx = r.cx;
                for (std::uint16_t i = 0; i < r.cx; ++i) {
                    const auto at = static_cast<std::uint16_t>(r.dx + i);
                    std::uint8_t c = m.memory().read8(r.ds, at);
                    if (c >= 'a' && c <= 'z') m.memory().write8(r.ds, at, static_cast<std::uint8_t>(c - 0x20));
                }
                r.set_carry(false);
            }
            break;
        default:
            break;
    }
}

// Points int 21h at the stand-in and returns its state.
inline DosStandIn& install_dos_stand_in(Machine& m) {
    m.set_vector(0x21, m.install_native(layout::kDosSegment, dos_stand_in_handler, "test: int 21h stand-in"));
    return m.state<DosStandIn>();
}

}  // namespace keel::testing
