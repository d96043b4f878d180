#pragma once
// The few instructions by which a program tells the generation of the
// processor and of the numeric coprocessor, each with the behaviour of the
// part the machine is configured with (Intel iAPX 86/88, 186/188 User's
// Manual; 80286, 80386 and i486 Programmer's Reference Manuals; 8087, 80287
// and 80387 data sheets; NEC V20/V30 User's Manual). The processor
// instructions work on the machine's own register file, m.cpu(); the
// coprocessor's stores and loads reach memory through the machine, and do
// nothing at all when no coprocessor is fitted, as an ESC instruction does
// then.

#include <array>
#include <cstdint>

#include "platform/config.hpp"

namespace keel {
class Machine;
}

namespace keel::cpu {

using Processor = MachineConfig::CpuSettings::Processor;
using Coprocessor = MachineConfig::CpuSettings::Coprocessor;

// The coprocessor's registers.
struct Fpu {
    std::uint16_t cw = 0;
    std::uint16_t flags = 0;  // exception flags, SF and C0-C3
    int top = 0;
    std::array<double, 8> reg{};
    std::array<bool, 8> full{};
};

// What the processor and the coprocessor hold beyond the register file
// (m.cpu()): a part of the machine, m.cpu_model(), which only the
// instructions below read and change. Created as the power-on reset leaves
// the parts.
struct Model {
    explicit Model(const MachineConfig& config);
    std::uint16_t flags_high = 0;  // the upper half of the 32-bit flags register
    Fpu fpu;
};

// The 32-bit flags register's alignment-check bit (80486 and later).
constexpr std::uint32_t kAlignmentCheck = 1u << 18;
// The ID bit, which the Pentium lets a program toggle.
constexpr std::uint32_t kIdFlag = 1u << 21;

// POPF: loads FLAGS from a word. Bits 15-12 always read as 1 on the 8086
// class (8088 to 80186), always as 0 on the 80286 in real mode; on the 80386
// and later bits 14-12 (IOPL, NT) are free and bit 15 is 0. Bit 1 is always
// 1, bits 3 and 5 always 0. Setting IF lets pending interrupts in.
void popf(Machine& m, std::uint16_t value);
// PUSHF: the FLAGS word.
std::uint16_t pushf(Machine& m);

// POPFD and PUSHFD, the 32-bit flags register of the 80386 and later. The
// upper half keeps only the bits the part lets a program set: none on the
// 80386, AC on the 80486, AC and ID on the Pentium. On earlier parts these
// are invalid opcodes: a MachineFault.
void popfd(Machine& m, std::uint32_t value);
std::uint32_t pushfd(Machine& m);

// SHL of a 16-bit value by a count in CL. The 80186 and later (80188
// included) use only the low five bits of the count; the 8086, 8088 and the
// NEC parts shift by the whole count. Sets CF (the last bit out), ZF, SF, PF
// and OF; a count of 0 leaves the flags alone.
std::uint16_t shl16(Machine& m, std::uint16_t value, std::uint8_t count);

// MUL of AL by an 8-bit operand: the 16-bit product (AX). CF and OF tell a
// non-zero high byte. The NEC V20 and V30 set ZF from the product (clear for
// a non-zero one); the Intel parts leave ZF as it was.
std::uint16_t mul8(Machine& m, std::uint8_t al, std::uint8_t operand);

// The coprocessor the machine has: the configured one, or with "auto" the
// processor's own (8087 for the 8086 class, 80287 for the 80286, 80387 for
// the 80386, the built-in unit from the 80486 on).
Coprocessor fitted_coprocessor(const MachineConfig& config);

// The coprocessor. Every operation is a no-op without one; the stores then
// leave memory as it was.
bool coprocessor_present(Machine& m);
// FNINIT: control word 03FFh on the 8087 (interrupt-enable mask set),
// 037Fh on the 80287 and later; status word 0; the stack empty.
void fninit(Machine& m);
// FNSTCW and FLDCW to and from a word in memory. Bit 6 always reads as 1 and
// bits 15-13 as 0; bit 7 (IEM) exists only on the 8087.
void fnstcw(Machine& m, std::uint16_t segment, std::uint16_t offset);
void fldcw(Machine& m, std::uint16_t segment, std::uint16_t offset);
// FDISI and FENI set and clear IEM on the 8087; later parts ignore them.
void fdisi(Machine& m);
void feni(Machine& m);
// FLD1, FLDZ, and FLD ST(i) (a copy of a stack register).
void fld1(Machine& m);
void fldz(Machine& m);
void fld_st(Machine& m, int i);
// FDIVP ST(1),ST (MASM's FDIV without operands): ST(1) = ST(1) / ST(0), then
// a pop. A division by zero sets ZE and, masked, gives a signed infinity.
void fdivp(Machine& m);
// FCHS: ST(0) = -ST(0).
void fchs(Machine& m);
// FCOMPP: compares ST(0) with ST(1) into C3, C2, C0 and pops both. Under
// projective closure (8087 and 80287 with the infinity-control bit 12 clear,
// as FNINIT leaves it) the two infinities are one and compare equal; the
// 80387 and later always use affine closure, in which -inf < +inf.
void fcompp(Machine& m);
// FNSTSW to a word in memory: exception flags, ES, C0-C3 and TOP.
void fnstsw(Machine& m, std::uint16_t segment, std::uint16_t offset);

}  // namespace keel::cpu
