#pragma once
// A HostTest whose machine a test can power on again with a configuration of
// its own (another adapter, another DOS version), and a spy on int 21h that
// records each call and passes it on to the real DOS.

#include <memory>
#include <vector>

#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel::testing {

class ConfiguredHostTest : public HostTest {
  protected:
    // A new machine of this configuration in place of the fixture's, and a
    // host on it: the test body goes on using m and host. Values made on
    // the old machine (strings, arrays, watches) are gone.
    void power_on_with(const MachineConfig& config) {
        std::destroy_at(&host);
        std::destroy_at(&m);
        std::construct_at(&m, config);
        std::construct_at(&host, m);
    }
};

// The registers of each int 21h call as it reached DOS.
struct DosCalls {
    FarAddress dos;
    std::vector<Registers> calls;
    std::vector<std::uint16_t> functions() const {
        std::vector<std::uint16_t> ax;
        for (const Registers& r : calls) ax.push_back(r.ax);
        return ax;
    }
};

inline void dos_call_spy(Machine& m, Registers& r) {
    DosCalls& spy = m.state<DosCalls>();
    spy.calls.push_back(r);
    m.execute(spy.dos, r);
}

// Hooks int 21h in front of DOS; returns the record.
inline DosCalls& spy_on_dos(Machine& m) {
    DosCalls& spy = m.state<DosCalls>();
    spy.dos = m.vector(0x21);
    m.set_vector(0x21, m.install_native(layout::kDosSegment, dos_call_spy, "test: int 21h spy"));
    return spy;
}

}  // namespace keel::testing
