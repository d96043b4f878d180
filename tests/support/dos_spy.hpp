#pragma once
// A spy on int 21h: records the registers of every call on the way in and on
// the way out, and passes each call on to the DOS that was there before.

#include <cstdint>
#include <vector>

#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::testing {

struct DosSpy {
    FarAddress dos{};
    std::vector<Registers> in, out;

    void clear() {
        in.clear();
        out.clear();
    }
    // AH of every call, in order.
    std::vector<std::uint8_t> functions() const {
        std::vector<std::uint8_t> f;
        for (const Registers& r : in) f.push_back(r.ah());
        return f;
    }
    // The calls of one function: (registers in, registers out).
    std::vector<std::pair<Registers, Registers>> calls(std::uint8_t function) const {
        std::vector<std::pair<Registers, Registers>> c;
        for (std::size_t i = 0; i < in.size() && i < out.size(); ++i)
            if (in[i].ah() == function) c.emplace_back(in[i], out[i]);
        return c;
    }
};

inline void dos_spy_handler(Machine& m, Registers& r) {
    DosSpy& s = m.state<DosSpy>();
    const std::size_t at = s.in.size();
    s.in.push_back(r);
    s.out.emplace_back();
    m.execute(s.dos, r);
    s.out[at] = r;
}

inline DosSpy& install_dos_spy(Machine& m) {
    DosSpy& s = m.state<DosSpy>();
    s.dos = m.vector(0x21);
    m.set_vector(0x21, m.install_native(layout::kDriverSegment, dos_spy_handler, "test: int 21h spy"));
    return s;
}

}  // namespace keel::testing
