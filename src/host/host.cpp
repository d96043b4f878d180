/*
 * Prepares the name table and registers that the inline call path works with, and holds the paths
 * that call leaves for: names in another case, error reports, and stack writes that cannot go
 * straight to storage. The constructor must finish first, since lookup and call read the table,
 * data segment and registers it sets up. Bad names or arguments raise HostError before the routine
 * runs; a broken frame raises MachineFault after it.
 */
#include "host/host.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/library.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

std::string upper(std::string_view s) {
    std::string u(s);
    // The parameter is unsigned char because toupper is undefined for negative values other than
    // EOF.
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::toupper(c); });
    return u;
}

std::string signature(const Routine& r) {
    std::string s;
    for (ArgKind k : r.args) s += (s.empty() ? "" : ", ") + std::string(kind_name(k));
    return s;
}

std::string ordinal(std::size_t i) { return "argument " + std::to_string(i + 1); }

}  // namespace

std::string_view host_type_name(HostType type) {
    switch (type) {
        case HostType::kInteger: return "INTEGER";
        case HostType::kLong: return "LONG";
        case HostType::kSingle: return "SINGLE";
        case HostType::kDouble: return "DOUBLE";
        case HostType::kString: return "STRING";
        case HostType::kFixedString: return "fixed-length STRING";
        case HostType::kRecord: return "record";
        case HostType::kArray: return "array";
        case HostType::kValue: return "value";
    }
    return "?";
}

Host::Host(Machine& m) : m_(m), data_(m), by_name_(kNameSlots) {
    for (std::span<const Routine> table : all_routines())
        for (const Routine& r : table) {
            if (lookup(r.name)) continue;  // the first of a name is the one called
            const NameKey key = name_key(r.name);
            // Follows the same probe sequence as lookup, wrapping from slot 1023 to 0. lookup
            // stops at an empty slot, so the table must never fill up. The slots point into the
            // routine tables, which have to outlive the host.
            std::size_t i = name_hash(key);
            while (by_name_[i].routine) i = (i + 1) & (kNameSlots - 1);
            by_name_[i] = NameSlot{key, &r};
        }
    Memory& mem = m_.memory();
    bool plain = true;
    // Plain when every span is the storage at its own address.
    std::uint32_t at = linear(data_.segment(), 0);
    mem.scan(data_.segment(), 0, 0x10000, [&](std::span<const std::uint8_t> span) {
        if (span.data() != mem.storage(at)) plain = false;
        at += static_cast<std::uint32_t>(span.size());
    });
    if (plain) segment_bytes_ = mem.storage(linear(data_.segment(), 0));
    Registers& cpu = m_.cpu();
    cpu.ds = cpu.ss = data_.segment();
    // The first push lands at EFFEh, just below the stack's top.
    cpu.sp = DataSegment::kStackTop;
    cpu.cs = layout::kHostCodeSegment;
}

const Routine* Host::find_upper(std::string_view name) const {
    return lookup(upper(name));
}

void Host::undefined(std::string_view name) const {
    throw HostError("Subprogram not defined: " + upper(name));
}

// call only notes that something did not fit; this repeats the checks in order to name the first
// mismatch. The last throw is reached when count and types agree but exceed kMaxArguments.
void Host::reject(const Routine& routine, std::span<const Argument> args) const {
    const std::string name(routine.name);
    if (args.size() != routine.args.size())
        throw HostError("Argument-count mismatch: " + name + " takes " + std::to_string(routine.args.size()) +
                        " argument" + (routine.args.size() == 1 ? "" : "s") + " (" + signature(routine) +
                        "), not " + std::to_string(args.size()));
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!accepts(routine.args[i], args[i].type))
            throw HostError("Parameter type mismatch: " + ordinal(i) + " of " + name + " must be " +
                            std::string(kind_name(routine.args[i])) + ", not " +
                            std::string(host_type_name(args[i].type)));
    throw HostError("too many arguments for " + name);
}

// call throws through here before it resets SP and CS, so the registers stay as the routine left
// them.
void Host::unbalanced(const Routine& routine) const {
    throw MachineFault(
        std::string(routine.name) +
        " did not return with BP, SI, DI, DS, the stack and the direction flag as the frame requires");
}

void Host::push_wrapped(const std::uint16_t* words, std::size_t n, std::uint16_t sp, std::uint16_t entry_sp) {
    Memory& mem = m_.memory();
    const std::uint16_t segment = data_.segment();
    for (std::size_t i = 0; i < n; ++i) {
        // The cast wraps SP within the segment: from 0004h, two words go to 0002h and 0000h, and
        // the return address to FFFCh. call itself sets the CPU's SP afterwards.
        sp = static_cast<std::uint16_t>(sp - 2);
        mem.write16(segment, sp, words[i]);
    }
    mem.write_far(segment, entry_sp, FarAddress{kReturnOffset, layout::kHostCodeSegment});
}

}  // namespace keel
