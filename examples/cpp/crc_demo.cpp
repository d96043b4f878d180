// A machine and a host in a C++ program: a string in the host's data
// segment, a routine called by its public name as a BASIC CALL would, the
// same routine called directly, and a look at the text screen after QPRINT.

#include <cstdio>

#include "host/data_segment.hpp"
#include "host/host.hpp"
#include "platform/machine.hpp"
#include "str/routines.hpp"

int main() {
    keel::MachineConfig config;
    config.clock.mode = keel::ClockMode::kVirtual;
    keel::Machine machine(config);
    keel::Host host(machine);
    keel::DataSegment& ds = host.data();

    // CALL CRC1("123456789", High%, Low%), by name.
    const keel::StringRef text = ds.new_string("123456789");
    const keel::IntegerRef high = ds.new_integer(), low = ds.new_integer();
    host.call("CRC1", {keel::Argument::string(text), keel::Argument::integer(high),
                       keel::Argument::integer(low)});
    std::printf("CRC1 by name: %02X%02X\n", high.byte(machine), low.byte(machine));

    // The same routine as a C++ function, with DS the host data segment.
    machine.cpu().ds = ds.segment();
    keel::CRC1(machine, text, high, low);
    std::printf("CRC1 directly: %02X%02X\n", high.byte(machine), low.byte(machine));

    // QPRINT writes straight into video memory: row 1, column 1 of B800h.
    const keel::StringRef hello = ds.new_string("Hello from keel");
    host.call("QPRINT", {keel::Argument::string(hello), keel::Argument::integer(ds.new_integer(1)),
                         keel::Argument::value(1), keel::Argument::integer(ds.new_integer(0)),
                         keel::Argument::integer(ds.new_integer(-1))});
    std::printf("screen row 1: ");
    for (int column = 0; column < 15; ++column)
        std::putchar(machine.memory().read8(0xB800, static_cast<std::uint16_t>(column * 2)));
    std::printf("\n");
    return 0;
}
