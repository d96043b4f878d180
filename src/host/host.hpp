#pragma once
// The stand-in for the QuickBASIC host: it owns the data segment and calls
// the library's routines by name with the frame the real host uses: one word
// per argument pushed in declared order, a far call with DS = SS = the data
// segment and the direction flag clear, and a return that removes the
// arguments and leaves BP, SI, DI, DS and the stack as they were.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/registry.hpp"
#include "host/data_segment.hpp"

namespace keel {

// What the host knows about an argument it passes.
enum class HostType : std::uint8_t {
    kInteger,
    kLong,
    kSingle,
    kDouble,
    kString,       // a variable-length string: the word is its descriptor
    kFixedString,  // STRING * n
    kRecord,       // a TYPE variable
    kArray,        // a whole array: the word is its array record
    kValue,        // an INTEGER passed by value
};
std::string_view host_type_name(HostType type);

struct Argument {
    HostType type;
    std::uint16_t word;  // the offset of the variable, or the value

    static Argument integer(IntegerRef r) { return {HostType::kInteger, r.offset}; }
    static Argument long_int(LongRef r) { return {HostType::kLong, r.offset}; }
    static Argument string(StringRef r) { return {HostType::kString, r.offset}; }
    static Argument array(const HostArray& a) { return {HostType::kArray, a.record.offset}; }
    static Argument value(std::uint16_t v) { return {HostType::kValue, v}; }
};

// Whether a routine's parameter of this kind accepts an argument of this type.
bool accepts(ArgKind parameter, HostType argument);

class Host {
public:
    explicit Host(Machine& m);

    Machine& machine() { return m_; }
    DataSegment& data() { return data_; }

    // The routine of this name (any case), or null.
    const Routine* find(std::string_view name) const;
    // Checks the arguments against the routine's declaration and calls it.
    // A FUNCTION's result comes back; a SUB gives nothing.
    std::optional<std::int16_t> call(std::string_view name, std::span<const Argument> args);
    std::optional<std::int16_t> call(const Routine& routine, std::span<const Argument> args);
    std::optional<std::int16_t> call(std::string_view name, std::initializer_list<Argument> args) {
        return call(name, std::span<const Argument>(args.begin(), args.size()));
    }

private:
    // The routines by name: open addressing over a power-of-two table, a
    // name's slot found from a hash of its bytes.
    static constexpr std::size_t kNameSlots = 1024;
    static std::size_t name_hash(std::string_view name);
    const Routine* lookup(std::string_view name) const;
    [[noreturn]] void reject(const Routine& routine, std::span<const Argument> args) const;

    Machine& m_;
    DataSegment data_;
    std::vector<const Routine*> by_name_;
    // The data segment's bytes in the machine's storage (the stack is in
    // it), or null where its pages are not plain RAM.
    std::uint8_t* segment_bytes_ = nullptr;
};

}  // namespace keel
