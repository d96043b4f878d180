#pragma once
// How an interrupt that offers several services picks one: a table from the
// function number (the byte in the register the interrupt dispatches on,
// AH as a rule) to its handler and the first version that has it, and one
// policy for a function the table does not have, and another (the same
// unless given) for one the machine's version lacks. Every such interrupt of the BIOS, DOS and the drivers
// dispatches through one of these, and so does every hook a driver puts in
// front of one, its policy for a call that is not its own being to pass it
// on to the handler it replaced. A function with subfunctions (AL, BL) keeps
// them in its handler.
//
// A service's policy for a function the table does not have answers as the
// modelled BIOS or DOS answers an unknown function, and tells the machine
// (report_unknown_function), which names it to the user once, or stops the
// run when it is strict. A version that lacks a function the table has is
// answered the same way, but quietly: that machine has no such function.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/registers.hpp"

namespace keel {

class Machine;
using ServiceHandler = void (*)(Machine&, Registers&);

struct Service {
    std::uint8_t function;
    ServiceHandler handler;
    // The first version that has it, compared as major × 256 + minor; 0 for
    // every version.
    std::uint16_t since = 0;
};

class ServiceTable {
public:
    // Any version: for interrupts whose services do not depend on one.
    static constexpr std::uint16_t kAnyVersion = 0xFFFF;

    constexpr ServiceTable(std::initializer_list<Service> services, ServiceHandler unknown,
                           ServiceHandler lacking = nullptr)
        : unknown_(unknown), lacking_(lacking ? lacking : unknown) {
        for (const Service& s : services) entries_[s.function] = Entry{s.handler, s.since};
    }

    // The handler of a function in a given version, or null.
    constexpr ServiceHandler find(std::uint8_t function, std::uint16_t version = kAnyVersion) const {
        const Entry& e = entries_[function];
        return e.handler && version >= e.since ? e.handler : nullptr;
    }

    // Runs the function's handler, or the table's policy for an unknown one.
    void dispatch(Machine& m, Registers& r, std::uint8_t function, std::uint16_t version = kAnyVersion) const {
        if (ServiceHandler h = find(function, version))
            h(m, r);
        else if (entries_[function].handler)
            lacking_(m, r);
        else
            unknown_(m, r);
    }

private:
    struct Entry {
        ServiceHandler handler = nullptr;
        std::uint16_t since = 0;
    };
    std::array<Entry, 256> entries_{};
    ServiceHandler unknown_;
    ServiceHandler lacking_;
};

// A function number as the documentation writes it: "7Fh".
std::string function_name(std::uint8_t function);
// A subfunction: "4410h" for AH 44h with AL 10h.
std::string function_name(std::uint8_t function, std::uint8_t subfunction);
// Tells the machine that a program called a function of an interrupt that
// the machine does not have (Machine::unimplemented).
void report_unknown_function(Machine& m, std::uint8_t vector, std::uint8_t function);

}  // namespace keel
