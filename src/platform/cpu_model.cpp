/*
 * Emulates the flag, shift, multiply and coprocessor instructions whose results differ between
 * processor generations, choosing the behaviour from the configured parts at each call. PUSHF and
 * POPF pass the low flags word through one filter, while the upper half is kept in the machine's
 * Model. The coprocessor functions share the Fpu in that Model: a ring of eight registers
 * addressed from top, a full mark for each register, and exception flags that stay set until
 * fninit. Construction and fninit give the same starting state. Errors are recorded in the flags,
 * and a program sees them when fnstsw assembles the status word.
 */
#include "platform/cpu_model.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "platform/machine.hpp"

namespace keel::cpu {
namespace {

// FLAGS bits a program can change on every part: CF, PF, AF, ZF, SF, TF, IF,
// DF, OF.
constexpr std::uint16_t kArithmeticAndControl = 0x0FD5;
// IOPL (bits 13-12) and NT (bit 14): settable in real mode from the 80386 on.
constexpr std::uint16_t kIoplAndNt = 0x7000;
// Bits 15-12 of the 8086 class, which always read as 1.
constexpr std::uint16_t kHighNibble = 0xF000;

// Relies on the order of the Processor enumerators: the NEC parts, k80188 and k80186 all stand
// before k80286. A new processor must be inserted at its proper place there, since the other range
// tests in this file depend on the same order.
bool is_8086_class(Processor p) {
    return p <= Processor::k80186;
}
bool is_nec(Processor p) {
    return p == Processor::kV20 || p == Processor::kV30;
}
// The 80186 and 80188 are the first to mask shift counts to five bits.
bool masks_shift_count(Processor p) {
    return p >= Processor::k80188;
}

Processor processor(Machine& m) {
    return m.config().cpu.processor;
}

// PF covers the low byte alone, even for 16-bit results, and is set for an even number of 1 bits:
// 03h has two and sets it, 01h has one and clears it, 00h sets it.
std::uint16_t parity_flag(std::uint8_t low) {
    int bits = 0;
    for (int i = 0; i < 8; ++i) bits += (low >> i) & 1;
    return (bits % 2 == 0) ? flag::kParity : 0;
}

// The masks are moved down 16 bits to match Model::flags_high: 0004h on the 80486, 0024h on the
// Pentium. Elsewhere the result is 0, so nothing written to the upper half is kept.
std::uint16_t writable_high(Processor p) {
    switch (p) {
        case Processor::k80486:
            return static_cast<std::uint16_t>(kAlignmentCheck >> 16);
        case Processor::kPentium:
            return static_cast<std::uint16_t>((kAlignmentCheck | kIdFlag) >> 16);
        default:
            return 0;
    }
}

// --- coprocessor -----------------------------------------------------------

// Control word (8087 data sheet, "Control Word"; 80387 Programmer's Reference).
constexpr std::uint16_t kInvalidMask = 0x0001;
constexpr std::uint16_t kZeroDivideMask = 0x0004;
constexpr std::uint16_t kExceptionMasks = 0x003F;
constexpr std::uint16_t kReservedOne = 0x0040;          // bit 6 reads as 1
constexpr std::uint16_t kInterruptEnableMask = 0x0080;  // IEM, 8087 only
constexpr std::uint16_t kInfinityControl = 0x1000;      // 1 affine, 0 projective
// Both masks drop bits 15-13 and bit 6, which fldcw then forces to 1; the 8087's mask alone keeps
// bit 7. Loading FFFFh therefore gives 1FFFh on the 8087 and 1F7Fh on later units.
constexpr std::uint16_t kCw8087Writable = 0x1FBF;
constexpr std::uint16_t kCwLaterWritable = 0x1F3F;
constexpr std::uint16_t kCwInit8087 = 0x03FF;
constexpr std::uint16_t kCwInitLater = 0x037F;

// Status word.
constexpr std::uint16_t kInvalid = 0x0001;
constexpr std::uint16_t kZeroDivide = 0x0004;
constexpr std::uint16_t kStackFault = 0x0040;  // 80387 and later
constexpr std::uint16_t kErrorSummary = 0x0080;
constexpr std::uint16_t kC0 = 0x0100;
constexpr std::uint16_t kC1 = 0x0200;
constexpr std::uint16_t kC2 = 0x0400;
constexpr std::uint16_t kC3 = 0x4000;
constexpr int kTopShift = 11;

// Never yields kAuto, which sorts after the real units and would wrongly pass tests such as ">=
// k80387".
Coprocessor coprocessor(Machine& m) {
    return fitted_coprocessor(m.config());
}

// FNINIT's state, which is also the power-on reset's.
Fpu initialised(Coprocessor c) {
    Fpu f;
    f.cw = c == Coprocessor::k8087 ? kCwInit8087 : kCwInitLater;
    return f;
}

Fpu& fpu(Machine& m) {
    return m.cpu_model().fpu;
}

// Register numbers wrap around the ring: with top at 6, ST(3) is register 1.
int physical(const Fpu& f, int i) {
    return (f.top + i) & 7;
}

// An exception: its flag, and the error summary when it is unmasked.
void signal_exception(Fpu& f, std::uint16_t exception) {
    // Only the exception flag is stored. The error summary is worked out in fnstsw from the flags
    // and the control word at that moment, so a later fldcw can change it.
    f.flags = static_cast<std::uint16_t>(f.flags | exception);
}

bool masked(const Fpu& f, std::uint16_t mask) {
    return (f.cw & mask) != 0;
}

void push(Machine& m, double v) {
    Fpu& f = fpu(m);
    // The stack grows downwards: from top 0 the first push lands in register 7.
    f.top = (f.top - 1) & 7;
    if (f.full[f.top]) {
        // Stack overflow: the invalid operation, and the indefinite pushed.
        signal_exception(f, kInvalid);
        if (coprocessor(m) >= Coprocessor::k80387) f.flags |= kStackFault | kC1;
        if (!masked(f, kInvalidMask)) return;
        v = std::numeric_limits<double>::quiet_NaN();
    }
    f.reg[f.top] = v;
    f.full[f.top] = true;
}

void pop(Fpu& f) {
    // The value itself stays in reg; the full mark alone tells whether it counts, which is why
    // readers go through check_full first.
    f.full[f.top] = false;
    f.top = (f.top + 1) & 7;
}

// A read of an empty register: stack underflow.
bool check_full(Machine& m, Fpu& f, int i) {
    if (f.full[physical(f, i)]) return true;
    signal_exception(f, kInvalid);
    if (coprocessor(m) >= Coprocessor::k80387) {
        f.flags |= kStackFault;
        // With the stack fault flag set, C1 tells the direction: 0 here for underflow, 1 in push
        // for overflow.
        f.flags &= static_cast<std::uint16_t>(~kC1);
    }
    return false;
}

bool projective(Machine& m, const Fpu& f) {
    Coprocessor c = coprocessor(m);
    return (c == Coprocessor::k8087 || c == Coprocessor::k80287) && (f.cw & kInfinityControl) == 0;
}

// What the flags register holds when a word is loaded into it.
std::uint16_t flags_as_held(Processor p, std::uint16_t value) {
    // FFFFh is held as FFD7h on the 8086 class, 0FD7h on the 80286 and 7FD7h from the 80386 on.
    std::uint16_t v = value & kArithmeticAndControl;
    if (is_8086_class(p))
        v |= kHighNibble;
    else if (p >= Processor::k80386)
        v |= value & kIoplAndNt;
    return static_cast<std::uint16_t>(v | flag::kReserved1);
}

}  // namespace

Model::Model(const MachineConfig& config) : fpu(initialised(fitted_coprocessor(config))) {}

Coprocessor fitted_coprocessor(const MachineConfig& config) {
    const Processor p = config.cpu.processor;
    // An explicit setting wins even if it doesn't match the processor, and kNone counts as
    // explicit.
    if (config.cpu.coprocessor != Coprocessor::kAuto) return config.cpu.coprocessor;
    if (is_8086_class(p)) return Coprocessor::k8087;
    if (p == Processor::k80286) return Coprocessor::k80287;
    if (p == Processor::k80386) return Coprocessor::k80387;
    return Coprocessor::k80487;
}

void popf(Machine& m, std::uint16_t value) {
    const std::uint16_t v = flags_as_held(processor(m), value);
    // The old interrupt state has to be read before the flags are overwritten, or the change from
    // disabled to enabled could not be seen.
    const bool was_enabled = m.interrupts_enabled();
    m.cpu().flags = v;
    // Called after the whole word is stored, and only when IF goes from clear to set, so that
    // interrupts let in here find the new flags in place.
    if (!was_enabled && (v & flag::kInterrupt) != 0) m.sti();
}

std::uint16_t pushf(Machine& m) {
    return flags_as_held(processor(m), m.cpu().flags);
}

void popfd(Machine& m, std::uint32_t value) {
    const Processor p = processor(m);
    if (p < Processor::k80386) throw MachineFault("POPFD is an invalid opcode before the 80386");
    // The upper half is set before popf, because popf may let interrupts in and both halves should
    // be complete by then.
    m.cpu_model().flags_high = static_cast<std::uint16_t>((value >> 16) & writable_high(p));
    popf(m, static_cast<std::uint16_t>(value));
}

std::uint32_t pushfd(Machine& m) {
    if (processor(m) < Processor::k80386) throw MachineFault("PUSHFD is an invalid opcode before the 80386");
    return (static_cast<std::uint32_t>(m.cpu_model().flags_high) << 16) | pushf(m);
}

std::uint16_t shl16(Machine& m, std::uint16_t value, std::uint8_t count) {
    // A count of 33 becomes 1 on a masking part but clears the whole value on the others; 32
    // becomes 0 and so leaves the flags alone.
    if (masks_shift_count(processor(m))) count &= 0x1F;
    if (count == 0) return value;
    Registers& r = m.cpu();
    // The last bit shifted out is bit 16 - count, so a count of 16 still takes bit 0. Beyond that
    // CF is 0, and the range test also keeps the C++ shift count from going negative.
    const bool carry = count <= 16 && ((value >> (16 - count)) & 1) != 0;
    const std::uint16_t result = count >= 16 ? 0 : static_cast<std::uint16_t>(value << count);
    r.set_carry(carry);
    r.set_zero(result == 0);
    r.set_flag(flag::kSign, (result & 0x8000) != 0);
    r.set_flag(flag::kParity, parity_flag(static_cast<std::uint8_t>(result)) != 0);
    // OF is set when CF and the new sign differ: 4000h shifted by 1 gives 8000h with CF 0, so OF
    // is 1.
    r.set_flag(flag::kOverflow, carry != ((result & 0x8000) != 0));
    return result;
}

std::uint16_t mul8(Machine& m, std::uint8_t al, std::uint8_t operand) {
    Registers& r = m.cpu();
    const std::uint16_t product = static_cast<std::uint16_t>(al * operand);
    // 10h times 10h is 0100h, which sets CF and OF; 0Fh times 11h is 00FFh, which clears them.
    const bool high = (product >> 8) != 0;
    r.set_carry(high);
    r.set_flag(flag::kOverflow, high);
    if (is_nec(processor(m))) r.set_zero(product == 0);
    return product;
}

bool coprocessor_present(Machine& m) {
    return coprocessor(m) != Coprocessor::kNone;
}

void fninit(Machine& m) {
    if (!coprocessor_present(m)) return;
    // Replaces the whole Fpu, so the register values, full marks, flags and top are reset together
    // with the control word.
    fpu(m) = initialised(coprocessor(m));
}

void fnstcw(Machine& m, std::uint16_t segment, std::uint16_t offset) {
    if (!coprocessor_present(m)) return;
    m.memory().write16(segment, offset, fpu(m).cw);
}

void fldcw(Machine& m, std::uint16_t segment, std::uint16_t offset) {
    if (!coprocessor_present(m)) return;
    const std::uint16_t writable = coprocessor(m) == Coprocessor::k8087 ? kCw8087Writable : kCwLaterWritable;
    fpu(m).cw = static_cast<std::uint16_t>((m.memory().read16(segment, offset) & writable) | kReservedOne);
}

void fdisi(Machine& m) {
    if (coprocessor(m) == Coprocessor::k8087) fpu(m).cw |= kInterruptEnableMask;
}

void feni(Machine& m) {
    if (coprocessor(m) == Coprocessor::k8087) fpu(m).cw &= static_cast<std::uint16_t>(~kInterruptEnableMask);
}

void fld1(Machine& m) {
    if (coprocessor_present(m)) push(m, 1.0);
}

void fldz(Machine& m) {
    if (coprocessor_present(m)) push(m, 0.0);
}

void fld_st(Machine& m, int i) {
    if (!coprocessor_present(m)) return;
    Fpu& f = fpu(m);
    i &= 7;
    // ST(i) must be read before push moves top, which would make the same i name a different
    // register.
    double v = check_full(m, f, i) ? f.reg[physical(f, i)] : std::numeric_limits<double>::quiet_NaN();
    push(m, v);
}

void fdivp(Machine& m) {
    if (!coprocessor_present(m)) return;
    Fpu& f = fpu(m);
    if (!check_full(m, f, 0) || !check_full(m, f, 1)) {
        if (masked(f, kInvalidMask)) {
            // The masked answer to an empty operand: ST(1) is marked full with a NaN, and the pop
            // makes it the new ST(0). Unmasked, the operands and the stack stay as they were.
            f.reg[physical(f, 1)] = std::numeric_limits<double>::quiet_NaN();
            f.full[physical(f, 1)] = true;
            pop(f);
        }
        return;
    }
    const double divisor = f.reg[physical(f, 0)];
    const double dividend = f.reg[physical(f, 1)];
    double result;
    // Zero divided by zero must be caught ahead of the zero-divide case, which would otherwise
    // report it as ZE and give an infinity.
    if (divisor == 0.0 && (dividend == 0.0 || std::isnan(dividend))) {
        signal_exception(f, kInvalid);
        if (!masked(f, kInvalidMask)) return;
        result = std::numeric_limits<double>::quiet_NaN();
    } else if (divisor == 0.0 && !std::isinf(dividend)) {
        signal_exception(f, kZeroDivide);
        if (!masked(f, kZeroDivideMask)) return;
        // signbit also sees the sign of a zero, which a comparison with 0.0 would miss: 1 / -0.0
        // gives minus infinity.
        const bool negative = std::signbit(divisor) != std::signbit(dividend);
        result =
            negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    } else if (std::isinf(divisor) && std::isinf(dividend)) {
        signal_exception(f, kInvalid);
        if (!masked(f, kInvalidMask)) return;
        result = std::numeric_limits<double>::quiet_NaN();
    } else if (divisor == 0.0) {
        // An infinity divided by zero is an exact infinity.
        const bool negative = std::signbit(divisor) != std::signbit(dividend);
        result =
            negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    } else {
        result = dividend / divisor;
    }
    // Stored while top still points at the divisor; the pop then turns this register into ST(0).
    // Popping first would shift the index by one.
    f.reg[physical(f, 1)] = result;
    pop(f);
}

void fchs(Machine& m) {
    if (!coprocessor_present(m)) return;
    Fpu& f = fpu(m);
    if (check_full(m, f, 0)) f.reg[physical(f, 0)] = -f.reg[physical(f, 0)];
}

void fcompp(Machine& m) {
    if (!coprocessor_present(m)) return;
    Fpu& f = fpu(m);
    // The old condition codes are cleared because the new ones are ORed in below; the exception
    // flags are kept.
    f.flags &= static_cast<std::uint16_t>(~(kC0 | kC2 | kC3));
    bool unordered = !check_full(m, f, 0) || !check_full(m, f, 1);
    // These may be leftovers of an empty register, but unordered is then already true and the
    // tests below ignore them.
    const double a = f.reg[physical(f, 0)];
    const double b = f.reg[physical(f, 1)];
    std::uint16_t cc = 0;
    if (!unordered && (std::isnan(a) || std::isnan(b))) {
        signal_exception(f, kInvalid);
        unordered = true;
    }
    if (!unordered && projective(m, f) && (std::isinf(a) || std::isinf(b))) {
        // Projective closure: one unsigned infinity, equal only to itself and
        // not ordered against finite numbers.
        if (std::isinf(a) && std::isinf(b)) {
            // This is how +inf and -inf, say from 1 / 0 and its fchs, compare equal on an 8087
            // after fninit, while an 80387 reports them as different.
            cc = kC3;
        } else {
            signal_exception(f, kInvalid);
            unordered = true;
        }
    } else if (!unordered) {
        // ST(0) greater gives no bits, ST(0) less gives C0, equal gives C3. Finite operands come
        // here under projective closure too.
        cc = a > b ? 0 : a < b ? kC0 : kC3;
    }
    if (unordered) cc = kC3 | kC2 | kC0;
    f.flags |= cc;
    pop(f);
    pop(f);
}

void fnstsw(Machine& m, std::uint16_t segment, std::uint16_t offset) {
    if (!coprocessor_present(m)) return;
    const Fpu& f = fpu(m);
    // TOP is kept apart from the flags and merged here into bits 13-11: after fninit and one load,
    // top is 7 and the word is 3800h.
    std::uint16_t sw = static_cast<std::uint16_t>(f.flags | (f.top << kTopShift));
    // An exception counts once its mask bit is 0: ZE (0004h) with control word 037Bh sets the
    // summary, with 037Fh it does not.
    if ((f.flags & kExceptionMasks & ~f.cw) != 0) sw |= kErrorSummary;
    m.memory().write16(segment, offset, sw);
}

}  // namespace keel::cpu
