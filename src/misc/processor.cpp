// PROCESSOR and NUMPROC: the generation of the processor and of the numeric
// coprocessor, told by how each part runs a few instructions (the flags
// register, a shift count, a multiplication, the coprocessor's control
// word and its closure of infinity), never by asking the machine.

#include "frame/library_data.hpp"
#include "misc/routines.hpp"
#include "platform/cpu_model.hpp"

namespace keel {
namespace {

// FLAGS bits 15-12, which always read as 1 on the 8086 class (8086 to
// 80188), and bits 14-12 (NT, IOPL), which the 80286 holds at 0 in real
// mode.
constexpr std::uint16_t kHighNibble = 0xF000;
constexpr std::uint16_t kNtIopl = 0x7000;
// A shift count of 33: the 80186 and later use its low five bits (1).
constexpr std::uint16_t kShiftValue = 0xF000;
constexpr std::uint8_t kShiftCount = 0x21;
// 40h times 40h: a non-zero product, after which only the NEC parts have
// cleared the zero flag.
constexpr std::uint8_t kMultiplicand = 0x40;

// The codes the routines give.
constexpr std::int16_t k8086 = 0, kNecV20 = 1, k80186 = 2, k80286 = 3, k80386 = 4, k80486 = 5;
constexpr std::int16_t kNoCoprocessor = 0, k8087 = 1, k80287 = 2, k80387 = 3;

// The control word's high byte after FNINIT: precision and rounding
// fields at their defaults (03h).
constexpr std::uint8_t kInitialisedHigh = 0x03;
// IEM, the interrupt-enable mask of the 8087, which FDISI sets.
constexpr std::uint16_t kInterruptMask = 0x0080;
// C3 in the status word: FCOMPP found its operands equal.
constexpr std::uint16_t kConditionC3 = 0x4000;

// The 8086 class: the 80186 masks the shift count; the NEC V20 and V30
// clear the zero flag on a non-zero product.
std::int16_t identify_8086_class(Machine& m) {
    (void)cpu::shl16(m, kShiftValue, kShiftCount);
    if (m.cpu().carry()) return k80186;
    m.cpu().set_zero(true);  // XOR AX,AX
    (void)cpu::mul8(m, kMultiplicand, kMultiplicand);
    return m.cpu().zero() ? k8086 : kNecV20;
}

// The 80386 and later: only the 80486 and later let a program toggle the
// alignment-check bit of the 32-bit flags. (The test runs with the stack
// aligned to four bytes, so that setting AC faults nothing.)
std::int16_t identify_80386_class(Machine& m) {
    const std::uint32_t before = cpu::pushfd(m);
    cpu::popfd(m, before ^ cpu::kAlignmentCheck);
    const std::uint32_t after = cpu::pushfd(m);
    cpu::popfd(m, before);
    return ((before ^ after) & cpu::kAlignmentCheck) ? k80486 : k80386;
}

}  // namespace

void PROCESSOR(Machine& m, IntegerRef processor) {
    const std::uint16_t saved = cpu::pushf(m);
    std::int16_t code;
    cpu::popf(m, 0x0000);
    if ((cpu::pushf(m) & kHighNibble) == kHighNibble) {
        code = identify_8086_class(m);
    } else {
        cpu::popf(m, kNtIopl);
        code = (cpu::pushf(m) & kNtIopl) == 0 ? k80286 : identify_80386_class(m);
    }
    cpu::popf(m, saved);
    processor.set(m, code);
}

void NUMPROC(Machine& m, IntegerRef coprocessor) {
    const std::uint16_t ds = m.cpu().ds;
    constexpr std::uint16_t word = KEEL_LIBDATA(coprocessor_word);
    Memory& mem = m.memory();
    auto stored = [&] { return mem.read16(ds, word); };

    // Without a coprocessor the store does nothing and the word stays 0.
    cpu::fninit(m);
    mem.write16(ds, word, 0);
    cpu::fnstcw(m, ds, word);
    if ((stored() >> 8) != kInitialisedHigh) return coprocessor.set(m, kNoCoprocessor);

    mem.write16(ds, word, static_cast<std::uint16_t>(stored() & ~kInterruptMask));
    cpu::fldcw(m, ds, word);
    cpu::fdisi(m);
    cpu::fnstcw(m, ds, word);
    if (stored() & kInterruptMask) return coprocessor.set(m, k8087);

    // +inf = 1 / 0, compared with -inf: equal only under projective
    // closure, the 80287's default.
    cpu::fninit(m);
    cpu::fld1(m);
    cpu::fldz(m);
    cpu::fdivp(m);
    cpu::fld_st(m, 0);
    cpu::fchs(m);
    cpu::fcompp(m);
    cpu::fnstsw(m, ds, word);
    coprocessor.set(m, (stored() & kConditionC3) ? k80287 : k80387);
}

}  // namespace keel
