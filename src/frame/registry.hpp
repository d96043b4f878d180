#pragma once
// The table of public routines: each one's name, module and argument kinds,
// derived from its C++ declaration, and a way to call it with the argument
// words the host pushed.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "frame/args.hpp"

namespace keel {

class Machine;

enum class Module : std::uint8_t { NUM, STR, VIDT, INOUT, MEM, DISK, SER, TIME, MISC, VIDG, PRT };
std::string_view module_name(Module module);

struct Routine {
    std::string_view name;
    Module module;
    std::span<const ArgKind> args;
    bool is_function;  // returns an INTEGER (HTESTPIXEL)
    // Calls the routine with its argument words in declared order; a SUB
    // gives 0.
    std::int16_t (*invoke)(Machine&, const std::uint16_t* words);
};

namespace detail {
template <auto F>
struct Binding;
template <class R, class... A, R (*F)(Machine&, A...)>
struct Binding<F> {
    static_assert(std::is_same_v<R, void> || std::is_same_v<R, std::int16_t>,
                  "a routine is a SUB or a FUNCTION returning INTEGER");
    static constexpr std::array<ArgKind, sizeof...(A)> kinds{ArgTraits<A>::kind...};
    static constexpr bool is_function = !std::is_same_v<R, void>;
    template <std::size_t... I>
    static std::int16_t call(Machine& m, const std::uint16_t* w, std::index_sequence<I...>) {
        if constexpr (std::is_same_v<R, void>) {
            F(m, A{w[I]}...);
            return 0;
        } else {
            return F(m, A{w[I]}...);
        }
    }
    static std::int16_t invoke(Machine& m, const std::uint16_t* w) {
        return call(m, w, std::index_sequence_for<A...>{});
    }
};
}  // namespace detail

template <auto F>
constexpr Routine make_routine(std::string_view name, Module module) {
    using B = detail::Binding<F>;
    return Routine{name, module, B::kinds, B::is_function, &B::invoke};
}

#define KEEL_ROUTINE(module, name) ::keel::make_routine<&name>(#name, ::keel::Module::module)

}  // namespace keel
