#pragma once
// A spy on int 21h: records the registers of every call on the way in and on
// the way out, and passes each call on to the DOS that was there before.
// The test owns the spy; it must outlive the calls the machine makes
// through it.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::testing {

class DosSpy final : public NativeCode {
  public:
    std::vector<Registers> in, out;

    // Puts the spy in front of the machine's int 21h handler, with nothing
    // seen yet. Installed again on the same machine, it stays where it is.
    void install(Machine& m) {
        clear();
        const FarAddress at = m.install_native(layout::kDriverSegment, *this, "test: int 21h spy");
        if (m.vector(0x21) == at) return;
        dos_ = m.vector(0x21);
        m.set_vector(0x21, at);
    }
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

    void run(Machine& m, Registers& r) override {
        const std::size_t at = in.size();
        in.push_back(r);
        out.emplace_back();
        m.execute(dos_, r);
        out[at] = r;
    }

  private:
    FarAddress dos_{};
};

}  // namespace keel::testing
