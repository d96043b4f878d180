#include "host/host.hpp"

#include <algorithm>
#include <cctype>

#include "host/library.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

// Where the host's CALL returns to, pushed as the far return address.
constexpr std::uint16_t kReturnOffset = 0x0100;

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

bool accepts(ArgKind parameter, HostType argument) {
    switch (parameter) {
        case ArgKind::kInteger: return argument == HostType::kInteger;
        case ArgKind::kLong: return argument == HostType::kLong;
        case ArgKind::kString: return argument == HostType::kString;
        case ArgKind::kArray: return argument == HostType::kArray;
        case ArgKind::kAny: return argument != HostType::kArray && argument != HostType::kValue;
        case ArgKind::kValue: return argument == HostType::kValue;
    }
    return false;
}

Host::Host(Machine& m) : m_(m), data_(m) {
    for (std::span<const Routine> table : all_routines())
        for (const Routine& r : table) by_name_.emplace(r.name, &r);
    Registers& cpu = m_.cpu();
    cpu.ds = cpu.ss = data_.segment();
    cpu.sp = DataSegment::kStackTop;
    cpu.cs = layout::kHostCodeSegment;
}

const Routine* Host::find(std::string_view name) const {
    auto it = by_name_.find(name);
    if (it != by_name_.end()) return it->second;
    it = by_name_.find(upper(name));
    return it == by_name_.end() ? nullptr : it->second;
}

std::optional<std::int16_t> Host::call(std::string_view name, std::span<const Argument> args) {
    const Routine* r = find(name);
    if (!r) throw HostError("Subprogram not defined: " + upper(name));
    return call(*r, args);
}

std::optional<std::int16_t> Host::call(const Routine& routine, std::span<const Argument> args) {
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

    Registers& cpu = m_.cpu();
    Memory& mem = m_.memory();
    const Registers saved = cpu;
    cpu.ds = cpu.ss = data_.segment();
    cpu.set_flag(flag::kDirection, false);

    // Push the arguments, first one deepest, then the far return address.
    for (const Argument& a : args) {
        cpu.sp = static_cast<std::uint16_t>(cpu.sp - 2);
        mem.write16(cpu.ss, cpu.sp, a.word);
    }
    cpu.sp = static_cast<std::uint16_t>(cpu.sp - 4);
    mem.write_far(cpu.ss, cpu.sp, FarAddress{kReturnOffset, layout::kHostCodeSegment});
    const Registers entry = cpu;
    cpu.cs = layout::kLibraryCodeSegment;

    // The routine's view of its frame: argument i lies at SP + 4 + 2(n-1-i).
    std::uint16_t words[16];
    const std::size_t n = args.size();
    if (n > std::size(words)) throw HostError("too many arguments for " + name);
    for (std::size_t i = 0; i < n; ++i)
        words[i] = mem.read16(entry.ss, static_cast<std::uint16_t>(entry.sp + 4 + 2 * (n - 1 - i)));
    const std::int16_t result = routine.invoke(m_, words);

    // RETF 2n.
    if (cpu.ds != entry.ds || cpu.ss != entry.ss || cpu.sp != entry.sp || cpu.bp != entry.bp ||
        cpu.si != entry.si || cpu.di != entry.di || cpu.flag(flag::kDirection))
        throw MachineFault(name + " did not return with BP, SI, DI, DS, the stack and the direction flag as the frame requires");
    cpu.sp = static_cast<std::uint16_t>(entry.sp + 4 + 2 * n);
    cpu.cs = saved.cs;
    if (!routine.is_function) return std::nullopt;
    cpu.ax = static_cast<std::uint16_t>(result);
    return result;
}

}  // namespace keel
