#pragma once
// What the interpreter's files share: the run-time records (an array's
// shape and place, the frame of a running procedure), the limits of a run,
// and reads of the BIOS data area. The files:
//   interpreter.cpp      set-up, the loop over statements, assignment
//   consoles.cpp         where PRINT writes: standard output or the screen
//   run_expressions.cpp  operators and the values of expressions
//   run_storage.cpp      variables, array elements and fields in memory
//   run_calls.cpp        SUBs, FUNCTIONs, the library's routines, INTERRUPT
//   run_builtins.cpp     the built-in functions, RND and RANDOMIZE
//   run_io.cpp           PRINT, READ, SLEEP
//   run_screen.cpp       CLS, LOCATE, COLOR, SCREEN, WIDTH
// Nothing outside src/host/basic includes it; interpreter.hpp is the interface.

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "host/basic/interpreter.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/layout.hpp"

namespace keel::basic {

struct Interpreter::ArrayInfo {
    Type element;
    int dims = 0;
    std::int32_t lo[2] = {0, 0};
    std::int32_t extent[2] = {0, 0};
    std::uint32_t count = 0;
    FarAddress data{};
    // The elements' bytes where direct() has them all and the array has
    // one subscript, else null.
    std::uint8_t* vector = nullptr;
    std::uint16_t record = 0;
    bool allocated = false;
    bool dynamic = false;
    bool far = false;
};

struct Interpreter::Frame {
    std::vector<FarAddress> addr;
    std::vector<std::uint8_t*> host;  // each variable's bytes where direct() has them, else null
    std::vector<ArrayInfo*> arrays;
    std::vector<std::unique_ptr<ArrayInfo>> own;
    std::vector<int> gosubs;
};

struct Interpreter::Storage {
    Frame globals;
    std::vector<std::unique_ptr<Frame>> statics;  // per procedure: the frame of a STATIC one
};

inline Interpreter::ArrayInfo& Interpreter::array(Slot slot) {
    return *(slot.scope == Scope::kGlobal ? global_arrays_[slot.index] : frame_->arrays[slot.index]);
}

// The host bytes of a one-subscript element of an array with its subscript
// exact, or null where the array's are not direct.
[[gnu::always_inline]] inline std::uint8_t* Interpreter::element_host(const Node& e) {
    const ArrayInfo& a = array(e.slot());
    if (!a.vector) [[unlikely]]
        return nullptr;
    const std::int64_t k = std::int64_t{subscript(fast_[static_cast<std::size_t>(&e - nodes_)])} - a.lo[0];
    if (k < 0 || k >= a.extent[0]) fail("Subscript out of range");
    return a.vector + k * a.element.size;
}

inline FarAddress Interpreter::element_at(const Node& e) {
    ArrayInfo& a = array(e.slot());
    if (!a.allocated || a.dims != 1) [[unlikely]]
        return place_op(e);
    const std::int64_t k = std::int64_t{run_int(e.first)} - a.lo[0];
    if (k < 0 || k >= a.extent[0]) fail("Subscript out of range");
    return FarAddress{static_cast<std::uint16_t>(a.data.offset + k * a.element.size), a.data.segment};
}

// Exchanges two values of n bytes (at most 8) in host memory: both are read,
// the first place then the second, before either is written (as a move and
// a copy would leave overlapping places); the common sizes go as whole
// words.
[[gnu::always_inline]] inline void exchange_bytes(std::uint8_t* a, std::uint8_t* b, std::size_t n) {
    std::uint8_t x[8], y[8];
    auto exchange = [&](std::size_t k) {
        std::memcpy(x, a, k);
        std::memcpy(y, b, k);
        std::memcpy(a, y, k);
        std::memcpy(b, x, k);
    };
    switch (n) {
        case 2: return exchange(2);
        case 4: return exchange(4);
        case 8: return exchange(8);
        default: return exchange(n);
    }
}

// NEXT of an INTEGER or LONG counter variable: false when the loop ends.
template <Ty ty>
[[gnu::always_inline]] inline bool Interpreter::next_integer(const Stmt& s) {
    const Node &counter = arg(s, 0), &limit = arg(s, 1), &step = arg(s, 2);
    std::uint8_t *p = host_of(counter), *l = host_of(limit), *st = host_of(step);
    if (!p || !l || !st) [[unlikely]]
        return next_mapped(s, ty);
    using Word = std::conditional_t<ty == Ty::kLng, std::uint32_t, std::uint16_t>;
    using Value = std::conditional_t<ty == Ty::kLng, std::int32_t, std::int16_t>;
    const std::int32_t by = static_cast<Value>(load<Word>(st));
    const std::int32_t v = check_integer(ty, std::int64_t{static_cast<Value>(load<Word>(p))} + by);
    store(p, static_cast<Word>(v));
    m_.clock().charge(2 * kStatementCycles);
    const std::int32_t last = static_cast<Value>(load<Word>(l));
    return by >= 0 ? v <= last : v >= last;
}

// An INTEGER or LONG variable given the sum or difference of two exact
// values, computed in the operator's working type.
template <bool subtract>
[[gnu::always_inline]] inline void Interpreter::assign_sum(const Stmt& s) {
    const Node &target = arg(s, 0), &value = arg(s, 1);
    const std::int64_t a = run_int(value.first), b = run_int(value.first + 1);
    const std::int32_t v = check_integer(value.work, subtract ? a - b : a + b);
    if (std::uint8_t* p = host_of(target)) [[likely]] {
        if (target.ty == Ty::kLng) return store(p, static_cast<std::uint32_t>(v));
        if (v >= -32768 && v <= 32767) return store(p, static_cast<std::uint16_t>(v));
    }
    write_integer(address(target), target.ty, v);
}

// The program ended (END, SYSTEM, STOP, or the end of the module).
struct EndProgram {
    int code;
};

constexpr int kMaxDepth = 400;              // procedure calls
constexpr std::uint16_t kRecordSize = 16;  // HostArrayRecord

}  // namespace keel::basic
