#pragma once
// A HostTest whose machine a test can power on again with a configuration of
// its own (another adapter, another DOS version).

#include <memory>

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

}  // namespace keel::testing
