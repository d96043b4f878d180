#pragma once
// The kinds of argument a public routine takes. The host pushes one word per
// argument: for the reference kinds the offset of the variable in the host
// data segment, for WordValue the value itself. Each kind is its own type, so
// that a routine cannot read a string descriptor as an INTEGER by mistake.
//
// The frame sits below the machine: a reference reads and writes through any
// machine that offers the host data segment's memory and the CPU's DS, which
// the routine passes in.

#include <concepts>
#include <cstdint>
#include <string_view>

#include "frame/types.hpp"

namespace keel {

enum class ArgKind : std::uint8_t { kInteger, kLong, kString, kArray, kAny, kValue };
std::string_view kind_name(ArgKind kind);

// What an argument is read through: byte, word and doubleword access to
// memory by segment and offset, and the data segment of the call.
template <class M>
concept CallMachine = requires(M& m, std::uint16_t segment, std::uint16_t offset, std::uint16_t w,
                               std::uint32_t d) {
    { m.memory().read8(segment, offset) } -> std::convertible_to<std::uint8_t>;
    { m.memory().read16(segment, offset) } -> std::convertible_to<std::uint16_t>;
    { m.memory().read32(segment, offset) } -> std::convertible_to<std::uint32_t>;
    m.memory().write16(segment, offset, w);
    m.memory().write32(segment, offset, d);
    { m.cpu().ds } -> std::convertible_to<std::uint16_t>;
};

// The host data segment of the current call: DS on entry.
template <CallMachine M>
std::uint16_t data_segment(M& m) {
    return m.cpu().ds;
}

// An INTEGER variable, by reference: 16 bits, two's complement.
struct IntegerRef {
    std::uint16_t offset;

    template <CallMachine M>
    std::int16_t get(M& m) const {
        return static_cast<std::int16_t>(word(m));
    }
    // Counts and lengths are read as unsigned.
    template <CallMachine M>
    std::uint16_t word(M& m) const {
        return m.memory().read16(data_segment(m), offset);
    }
    // An INTEGER used as a byte: only the low 8 bits count.
    template <CallMachine M>
    std::uint8_t byte(M& m) const {
        return m.memory().read8(data_segment(m), offset);
    }
    template <CallMachine M>
    void set(M& m, std::int16_t v) const {
        set_word(m, static_cast<std::uint16_t>(v));
    }
    template <CallMachine M>
    void set_word(M& m, std::uint16_t v) const {
        m.memory().write16(data_segment(m), offset, v);
    }
};

// A LONG variable, by reference: 32 bits, low word first.
struct LongRef {
    std::uint16_t offset;

    template <CallMachine M>
    std::int32_t get(M& m) const {
        return static_cast<std::int32_t>(m.memory().read32(data_segment(m), offset));
    }
    template <CallMachine M>
    void set(M& m, std::int32_t v) const {
        m.memory().write32(data_segment(m), offset, static_cast<std::uint32_t>(v));
    }
};

// Bytes of a string's text, where they lie: inside the host data segment.
struct TextBlock {
    std::uint16_t segment;
    std::uint16_t offset;
    std::uint16_t length;
};

// A string, by reference to its descriptor. The descriptor is read, never
// written.
struct StringRef {
    std::uint16_t offset;

    template <CallMachine M>
    StringDescriptor descriptor(M& m) const {
        std::uint16_t ds = data_segment(m);
        return StringDescriptor{m.memory().read16(ds, offset),
                                m.memory().read16(ds, static_cast<std::uint16_t>(offset + 2))};
    }
    template <CallMachine M>
    TextBlock text(M& m) const {
        StringDescriptor d = descriptor(m);
        return TextBlock{data_segment(m), d.text, d.length};
    }
};

// A whole array, by reference to the host's array record; only its first
// two words (the ArrayDescriptor) are read.
struct ArrayRef {
    std::uint16_t offset;

    template <CallMachine M>
    ArrayDescriptor descriptor(M& m) const {
        std::uint16_t ds = data_segment(m);
        return ArrayDescriptor{m.memory().read16(ds, offset),
                               m.memory().read16(ds, static_cast<std::uint16_t>(offset + 2))};
    }
};

// Any variable by reference, for the routines that use the variable's own
// address or bytes.
struct AnyRef {
    std::uint16_t offset;
};

// A 16-bit argument passed by value.
struct WordValue {
    std::uint16_t value;
};

template <class T>
struct ArgTraits;
template <>
struct ArgTraits<IntegerRef> {
    static constexpr ArgKind kind = ArgKind::kInteger;
};
template <>
struct ArgTraits<LongRef> {
    static constexpr ArgKind kind = ArgKind::kLong;
};
template <>
struct ArgTraits<StringRef> {
    static constexpr ArgKind kind = ArgKind::kString;
};
template <>
struct ArgTraits<ArrayRef> {
    static constexpr ArgKind kind = ArgKind::kArray;
};
template <>
struct ArgTraits<AnyRef> {
    static constexpr ArgKind kind = ArgKind::kAny;
};
template <>
struct ArgTraits<WordValue> {
    static constexpr ArgKind kind = ArgKind::kValue;
};

}  // namespace keel
