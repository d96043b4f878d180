/*
 * Calls library routines by name with the frame a QuickBASIC program would build. The constructor
 * fills a hash table from the routine tables, finds out whether the data segment can be written
 * directly, and sets the segment registers and stack pointer. A call by name resolves the routine
 * through find; the other overload then checks the arguments, pushes them below the current SP,
 * invokes the routine and compares the registers with what they were on entry. Mismatched
 * arguments go to reject, which turns them into a HostError before the stack is touched.
 */
#include "host/host.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/library.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

// Where the host's CALL returns to, pushed as the far return address.
constexpr std::uint16_t kReturnOffset = 0x0100;

// The unsigned char parameter keeps bytes from 80h up from reaching toupper as negative numbers,
// for which it is undefined.
std::string upper(std::string_view s) {
    std::string u(s);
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

// Types must match exactly: an INTEGER is not widened to a LONG, and a fixed-length string does
// not pass for a variable-length one.
bool accepts(ArgKind parameter, HostType argument) {
    switch (parameter) {
        case ArgKind::kInteger: return argument == HostType::kInteger;
        case ArgKind::kLong: return argument == HostType::kLong;
        case ArgKind::kString: return argument == HostType::kString;
        case ArgKind::kArray: return argument == HostType::kArray;
        // Takes the offset of a variable of whatever type; a by-value word is a number, not an
        // offset, so it is refused.
        case ArgKind::kAny: return argument != HostType::kArray && argument != HostType::kValue;
        case ArgKind::kValue: return argument == HostType::kValue;
    }
    return false;
}

Host::Host(Machine& m) : m_(m), data_(m), by_name_(kNameSlots, nullptr) {
    for (std::span<const Routine> table : all_routines())
        for (const Routine& r : table) {
            if (lookup(r.name)) continue;  // the first of a name is the one called
            // Linear probing: a taken slot sends the name to the next one, and the mask wraps 1023
            // to 0. Both this loop and lookup stop at an empty slot, so the distinct names must
            // stay below kNameSlots.
            std::size_t i = name_hash(r.name);
            while (by_name_[i]) i = (i + 1) & (kNameSlots - 1);
            // Points at the table's own entry, so the routine tables must outlive the Host.
            by_name_[i] = &r;
        }
    Memory& mem = m_.memory();
    bool plain = true;
    // Plain when every span is the storage at its own address.
    std::uint32_t at = linear(data_.segment(), 0);
    mem.scan(data_.segment(), 0, 0x10000, [&](std::span<const std::uint8_t> span) {
        if (span.data() != mem.storage(at)) plain = false;
        at += static_cast<std::uint32_t>(span.size());
    });
    // Decided once, here: call writes through this pointer without asking the memory map again, so
    // the segment's pages must stay mapped as they are now.
    if (plain) segment_bytes_ = mem.storage(linear(data_.segment(), 0));
    Registers& cpu = m_.cpu();
    cpu.ds = cpu.ss = data_.segment();
    // SP is lowered before a word is stored, so the first push lands at EFFEh and leaves
    // LibraryData at F000h alone.
    cpu.sp = DataSegment::kStackTop;
    cpu.cs = layout::kHostCodeSegment;
}

std::size_t Host::name_hash(std::string_view name) {
    // The first and the last eight bytes (routine names have at most
    // thirteen), mixed by one multiplication.
    std::uint64_t a = 0, b = 0;
    const std::size_t n = name.size();
    std::memcpy(&a, name.data(), std::min<std::size_t>(n, 8));
    // The two halves may overlap: a 13-byte name gives bytes 0-7 and 5-12, so each byte still
    // counts.
    if (n > 8) std::memcpy(&b, name.data() + n - 8, 8);
    const std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull) ^ n) * 0xBF58476D1CE4E5B9ull;
    // The shift leaves the top ten bits, 0 to 1023; a larger kNameSlots would need a smaller shift
    // to be filled evenly.
    return static_cast<std::size_t>(h >> 54) & (kNameSlots - 1);
}

const Routine* Host::lookup(std::string_view name) const {
    for (std::size_t i = name_hash(name);; i = (i + 1) & (kNameSlots - 1)) {
        const Routine* r = by_name_[i];
        if (!r || r->name == name) return r;
    }
}

// The name is tried as given first, so a caller that already has the table's spelling avoids the
// upper-case copy.
const Routine* Host::find(std::string_view name) const {
    if (const Routine* r = lookup(name)) return r;
    return lookup(upper(name));
}

std::optional<std::int16_t> Host::call(std::string_view name, std::span<const Argument> args) {
    const Routine* r = find(name);
    if (!r) throw HostError("Subprogram not defined: " + upper(name));
    return call(*r, args);
}

// Repeats the checks of call in the same order to find the one that failed. The last throw is
// reached only when count and types agree, which means more arguments than the frame buffer holds.
void Host::reject(const Routine& routine, std::span<const Argument> args) const {
    const std::string name(routine.name);
    if (args.size() != routine.args.size())
        throw HostError("Argument-count mismatch: " + name + " takes " + std::to_string(routine.args.size()) +
                        " argument" + (routine.args.size() == 1 ? "" : "s") + " (" + signature(routine) + "), not " +
                        std::to_string(args.size()));
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!accepts(routine.args[i], args[i].type))
            throw HostError("Parameter type mismatch: " + ordinal(i) + " of " + name + " must be " +
                            std::string(kind_name(routine.args[i])) + ", not " +
                            std::string(host_type_name(args[i].type)));
    throw HostError("too many arguments for " + name);
}

std::optional<std::int16_t> Host::call(const Routine& routine, std::span<const Argument> args) {
    // The routine's view of its frame: argument i lies at SP + 4 + 2(n-1-i).
    std::uint16_t words[16];
    const std::size_t n = args.size();
    // The count comes first because the loop below uses one index for both lists and for the
    // sixteen words.
    if (n != routine.args.size() || n > std::size(words)) reject(routine, args);
    for (std::size_t i = 0; i < n; ++i) {
        if (!accepts(routine.args[i], args[i].type)) reject(routine, args);
        words[i] = args[i].word;
    }

    Registers& cpu = m_.cpu();
    const std::uint16_t saved_cs = cpu.cs;
    cpu.ds = cpu.ss = data_.segment();
    cpu.set_flag(flag::kDirection, false);

    // Push the arguments, first one deepest, then the far return address.
    const auto entry_sp = static_cast<std::uint16_t>(cpu.sp - 2 * n - 4);
    // With SP at F000h and two arguments, entry_sp is EFF8h: the arguments go to EFFEh and EFFCh,
    // the return address to EFF8h-EFFBh. An entry_sp above SP means the subtraction wrapped below
    // zero, where a plain pointer would leave the segment.
    if (segment_bytes_ && entry_sp < cpu.sp) {
        std::uint8_t* top = segment_bytes_ + cpu.sp;
        for (std::size_t i = 0; i < n; ++i) {
            top -= 2;
            top[0] = static_cast<std::uint8_t>(words[i]), top[1] = static_cast<std::uint8_t>(words[i] >> 8);
        }
        // Offset in the lower word, segment above it, as a far return pops them.
        const std::uint16_t ret[2] = {kReturnOffset, layout::kHostCodeSegment};
        for (int i = 0; i < 2; ++i)
            segment_bytes_[entry_sp + 2 * i] = static_cast<std::uint8_t>(ret[i]),
                          segment_bytes_[entry_sp + 2 * i + 1] = static_cast<std::uint8_t>(ret[i] >> 8);
    } else {
        // The stack wraps in its segment: word by word through the memory map.
        Memory& mem = m_.memory();
        std::uint16_t sp = cpu.sp;
        for (std::size_t i = 0; i < n; ++i) {
            sp = static_cast<std::uint16_t>(sp - 2);
            mem.write16(cpu.ss, sp, words[i]);
        }
        mem.write_far(cpu.ss, entry_sp, FarAddress{kReturnOffset, layout::kHostCodeSegment});
    }
    cpu.sp = entry_sp;
    // Taken after DS, SS and SP have their entry values; these are what the routine must hand
    // back.
    const std::uint16_t bp = cpu.bp, si = cpu.si, di = cpu.di, ds = cpu.ds, ss = cpu.ss;
    cpu.cs = layout::kLibraryCodeSegment;

    const std::int16_t result = routine.invoke(m_, words);

    // RETF 2n.
    if (cpu.ds != ds || cpu.ss != ss || cpu.sp != entry_sp || cpu.bp != bp || cpu.si != si || cpu.di != di ||
        cpu.flag(flag::kDirection))
        throw MachineFault(std::string(routine.name) +
                           " did not return with BP, SI, DI, DS, the stack and the direction flag as the frame requires");
    // Drops the return address and the arguments: EFF8h + 4 + 4 is F000h again for two arguments.
    cpu.sp = static_cast<std::uint16_t>(entry_sp + 4 + 2 * n);
    cpu.cs = saved_cs;
    if (!routine.is_function) return std::nullopt;
    cpu.ax = static_cast<std::uint16_t>(result);
    return result;
}

}  // namespace keel
