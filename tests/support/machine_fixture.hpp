#pragma once
// A fresh machine and host for each test, under virtual time from a fixed
// moment, so that nothing depends on the host's clock.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/host.hpp"

namespace keel::testing {

inline MachineConfig test_config() {
    MachineConfig c;
    c.clock.mode = ClockMode::kVirtual;
    c.clock.start = "1994-03-15 10:30:00";
    return c;
}

class HostTest : public ::testing::Test {
protected:
    Machine m{test_config()};
    Host host{m};
    DataSegment& ds() { return host.data(); }

    StringRef str(std::string_view text) { return ds().new_string(text); }
    std::string text(StringRef s) { return ds().text(s); }
    IntegerRef integer(std::int16_t v = 0) { return ds().new_integer(v); }
    std::int16_t get(IntegerRef r) { return r.get(m); }
};

}  // namespace keel::testing
