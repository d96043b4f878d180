#pragma once
// The stand-in for the QuickBASIC host: it owns the data segment and calls
// the library's routines by name with the frame the real host uses: one word
// per argument pushed in declared order, a far call with DS = SS = the data
// segment and the direction flag clear, and a return that removes the
// arguments and leaves BP, SI, DI, DS and the stack as they were.

#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/registry.hpp"
#include "host/data_segment.hpp"
#include "platform/layout.hpp"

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

namespace detail {
constexpr unsigned host_type_bit(HostType t) {
    return 1u << static_cast<unsigned>(t);
}
// The host types each kind of parameter takes, one bit a type, by ArgKind.
inline constexpr unsigned kAcceptedTypes[] = {
    host_type_bit(HostType::kInteger),  // kInteger
    host_type_bit(HostType::kLong),     // kLong
    host_type_bit(HostType::kString),   // kString
    host_type_bit(HostType::kArray),    // kArray
    // kAny: any variable, but not a whole array or a value
    host_type_bit(HostType::kInteger) | host_type_bit(HostType::kLong) | host_type_bit(HostType::kSingle) |
        host_type_bit(HostType::kDouble) | host_type_bit(HostType::kString) |
        host_type_bit(HostType::kFixedString) | host_type_bit(HostType::kRecord),
    host_type_bit(HostType::kValue),  // kValue
};
}  // namespace detail

// Whether a routine's parameter of this kind accepts an argument of this type.
constexpr bool accepts(ArgKind parameter, HostType argument) {
    const auto k = static_cast<unsigned>(parameter);
    return k < std::size(detail::kAcceptedTypes) &&
           (detail::kAcceptedTypes[k] >> static_cast<unsigned>(argument) & 1u) != 0;
}

class Host {
public:
    explicit Host(Machine& m);

    Machine& machine() { return m_; }
    DataSegment& data() { return data_; }

    // The routine of this name (any case), or null.
    const Routine* find(std::string_view name) const {
        if (const Routine* r = lookup(name)) return r;
        return find_upper(name);
    }
    // Checks the arguments against the routine's declaration and calls it.
    // A FUNCTION's result comes back; a SUB gives nothing.
    std::optional<std::int16_t> call(std::string_view name, std::span<const Argument> args) {
        const Routine* r = find(name);
        if (!r) undefined(name);
        return call(*r, args);
    }
    // Inline, so that what the caller knows (the number of arguments, their
    // types) folds into the frame's setup.
    std::optional<std::int16_t> call(const Routine& routine, std::span<const Argument> args) {
        // The routine's view of its frame: argument i lies at SP + 4 + 2(n-1-i).
        std::uint16_t words[kMaxArguments];
        const std::size_t n = args.size();
        if (n != routine.args.size() || n > kMaxArguments) reject(routine, args);
        bool fit = true;
        for (std::size_t i = 0; i < n; ++i) {
            fit &= accepts(routine.args[i], args[i].type);
            words[i] = args[i].word;
        }
        if (!fit) reject(routine, args);

        Registers& cpu = m_.cpu();
        const std::uint16_t saved_cs = cpu.cs, sp = cpu.sp, bp = cpu.bp, si = cpu.si, di = cpu.di;
        const std::uint16_t segment = data_.segment();
        cpu.ds = cpu.ss = segment;
        cpu.set_flag(flag::kDirection, false);

        // Push the arguments, first one deepest, then the far return address.
        const auto entry_sp = static_cast<std::uint16_t>(sp - 2 * n - 4);
        if (std::uint8_t* const bytes = segment_bytes_; bytes && entry_sp < sp) {
            std::uint8_t* top = bytes + sp;
            for (std::size_t i = 0; i < n; ++i) put_word(top -= 2, words[i]);
            put_word(bytes + entry_sp, kReturnOffset);
            put_word(bytes + entry_sp + 2, layout::kHostCodeSegment);
        } else {
            push_wrapped(words, n, sp, entry_sp);
        }
        cpu.sp = entry_sp;
        cpu.cs = layout::kLibraryCodeSegment;

        const std::int16_t result = routine.invoke(m_, words);

        // RETF 2n.
        if (cpu.ds != segment || cpu.ss != segment || cpu.sp != entry_sp || cpu.bp != bp || cpu.si != si ||
            cpu.di != di || cpu.flag(flag::kDirection))
            unbalanced(routine);
        cpu.sp = static_cast<std::uint16_t>(entry_sp + 4 + 2 * n);
        cpu.cs = saved_cs;
        if (!routine.is_function) return std::nullopt;
        cpu.ax = static_cast<std::uint16_t>(result);
        return result;
    }
    std::optional<std::int16_t> call(std::string_view name, std::initializer_list<Argument> args) {
        return call(name, std::span<const Argument>(args.begin(), args.size()));
    }

private:
    // The routines by name: open addressing over a power-of-two table, a
    // name's slot found from a hash of its bytes.
    static constexpr std::size_t kNameSlots = 1024;
    // A name as two words, its first and its last eight bytes (zero-filled
    // below eight), and its length: for names of up to sixteen bytes equal
    // keys are equal names.
    struct NameKey {
        std::uint64_t head = 0, tail = 0;
        std::size_t length = 0;
        bool operator==(const NameKey&) const = default;
    };
    struct NameSlot {
        NameKey key;
        const Routine* routine = nullptr;
    };
    static NameKey name_key(std::string_view name) {
        NameKey k;
        const std::size_t n = name.size();
        k.length = n;
        if (n >= 8) {
            std::memcpy(&k.head, name.data(), 8);
            if (n > 8) std::memcpy(&k.tail, name.data() + n - 8, 8);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                k.head |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
        }
        return k;
    }
    static std::size_t name_hash(const NameKey& key) {
        const std::uint64_t h = (key.head ^ (key.tail << 1) ^ key.length) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 54) & (kNameSlots - 1);
    }
    // The routine of exactly this name, or null; inline, so that a name
    // known where it is called costs one probe.
    const Routine* lookup(std::string_view name) const {
        const NameKey key = name_key(name);
        for (std::size_t i = name_hash(key);; i = (i + 1) & (kNameSlots - 1)) {
            const NameSlot& slot = by_name_[i];
            if (!slot.routine) return nullptr;
            if (slot.key == key && (key.length <= 16 || slot.routine->name == name)) return slot.routine;
        }
    }
    const Routine* find_upper(std::string_view name) const;
    static constexpr std::size_t kMaxArguments = 16;
    // Where the host's CALL returns to, pushed as the far return address.
    static constexpr std::uint16_t kReturnOffset = 0x0100;
    // A word stored low byte first, as one store.
    static void put_word(std::uint8_t* at, std::uint16_t w) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)};
        std::memcpy(at, b, 2);
    }
    // The pushes of a frame whose stack wraps in its segment: word by word
    // through the memory map.
    void push_wrapped(const std::uint16_t* words, std::size_t n, std::uint16_t sp, std::uint16_t entry_sp);
    [[noreturn]] void undefined(std::string_view name) const;
    [[noreturn]] void unbalanced(const Routine& routine) const;
    [[noreturn]] void reject(const Routine& routine, std::span<const Argument> args) const;

    Machine& m_;
    DataSegment data_;
    std::vector<NameSlot> by_name_;
    // The data segment's bytes in the machine's storage (the stack is in
    // it), or null where its pages are not plain RAM.
    std::uint8_t* segment_bytes_ = nullptr;
};

}  // namespace keel
