#pragma once
// What every machine test builds on: the test configuration (virtual time
// from a fixed moment, so that nothing depends on the host's clock), the
// one way a test makes an INT, and the fixture that holds a machine with a
// host on it and powers them on again with another configuration.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::testing {

inline MachineConfig test_config() {
    MachineConfig c;
    c.clock.mode = ClockMode::kVirtual;
    c.clock.start = "1994-03-15 10:30:00";
    return c;
}

// The registers a test's INT goes in with, given by position (AX, BX, CX,
// DX, ...) or by name ({.ax = 0x4B00, .es = seg}). DS and ES are what the
// call sets, and the host data segment when it does not: where a QuickBASIC
// program's registers stand when it calls an interrupt (DS its data
// segment, DGROUP), not the zero of a fresh register file. The flags are a
// fresh register file's, with carry as the call sets it.
struct IntRegisters {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
    std::uint16_t ds = layout::kHostDataSegment, es = layout::kHostDataSegment;
    bool carry = false;
};

// INT n with these registers, as a program makes it: the registers as the
// handler returns them.
inline Registers call_int(Machine& m, std::uint8_t n, const IntRegisters& in = {}) {
    Registers r;
    r.ax = in.ax;
    r.bx = in.bx;
    r.cx = in.cx;
    r.dx = in.dx;
    r.si = in.si;
    r.di = in.di;
    r.bp = in.bp;
    r.ds = in.ds;
    r.es = in.es;
    r.set_carry(in.carry);
    m.interrupt(n, r);
    return r;
}

// A machine of the test configuration (or the fixture's own, config()) and
// a host on it, powered on for each test. The test's stand-ins live in the
// fixture beside the machine that runs them; the machine runs nothing when
// it is destroyed.
class MachineTest : public ::testing::Test {
  public:
    // The configuration each test starts with.
    virtual MachineConfig config() { return test_config(); }
    // What the fixture puts in place on every machine it powers on (its
    // stand-ins, spies), after power-on and the host.
    virtual void powered_on() {}

    void SetUp() override { reboot(config()); }
    // The machine goes first, before the fixture's stand-ins and folders.
    void TearDown() override {
        host.reset();
        m.reset();
    }

    // A new machine of this configuration and a host on it, in place of the
    // old ones: what the test made on those (strings, arrays, hooks) is gone.
    void reboot(const MachineConfig& config) {
        host.reset();
        m.reset();
        m = std::make_unique<Machine>(config);
        host = std::make_unique<Host>(*m);
        powered_on();
    }

    Registers call_int(std::uint8_t n, const IntRegisters& in = {}) { return testing::call_int(*m, n, in); }

    // Variables of the host's data segment.
    DataSegment& ds() { return host->data(); }
    StringRef str(std::string_view text) { return ds().new_string(text); }
    std::string text(StringRef s) { return ds().text(s); }
    IntegerRef integer(std::int16_t v = 0) { return ds().new_integer(v); }
    std::int16_t get(IntegerRef r) { return r.get(*m); }

    // Calls a routine of INTEGER arguments, each a new variable holding the
    // value given, and gives every variable's value afterwards, in order.
    std::vector<int> values(std::string_view routine, const std::vector<int>& in) {
        std::vector<IntegerRef> refs;
        std::vector<Argument> args;
        for (int v : in) {
            refs.push_back(integer(static_cast<std::int16_t>(v)));
            args.push_back(Argument::integer(refs.back()));
        }
        host->call(routine, args);
        std::vector<int> out;
        for (IntegerRef r : refs) out.push_back(get(r));
        return out;
    }

    std::unique_ptr<Machine> m;
    std::unique_ptr<Host> host;
};

}  // namespace keel::testing
