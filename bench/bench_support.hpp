#pragma once
// What every benchmark machine shares: virtual time from a fixed moment, so
// that nothing depends on the host's clock.

#include "platform/config.hpp"

namespace keel::bench {

inline MachineConfig bench_config() {
    MachineConfig c;
    c.clock.start = "1994-03-15 10:30:00";
    return c;
}

}  // namespace keel::bench
