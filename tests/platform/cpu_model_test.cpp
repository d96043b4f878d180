/*
 * Checks that the modelled processors and coprocessors differ where programs look to tell them
 * apart. Two helpers carry out the usual identification sequences with the machine's own
 * instructions and return a small code. The table tests first check the single answers those
 * sequences rest on, such as flag bits, shift counts and status words, and then the code itself.
 * Coprocessor results pass through one scratch word in memory, which each store overwrites, so it
 * must be read before the next store. The last test covers the configuration names and the pairs
 * of parts that are refused.
 */
#include "platform/cpu_model.hpp"

#include <gtest/gtest.h>

#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using cpu::Coprocessor;
using cpu::Processor;

// The coprocessor defaults to none, so a test that needs one must name it or ask for kAuto.
MachineConfig with(Processor p, Coprocessor c = Coprocessor::kNone) {
    MachineConfig config = testing::test_config();
    config.cpu.processor = p;
    config.cpu.coprocessor = c;
    return config;
}

// The processor test a program runs, step by step with the machine's
// instructions: flags, then the 32-bit AC bit, then shift, then multiply.
int identify_processor(Machine& m) {
    // The sequence overwrites the flags, IF included, so they are kept here and put back on the
    // way out.
    const std::uint16_t saved = cpu::pushf(m);
    int result;
    cpu::popf(m, 0x0000);
    // Bits 12 to 15 read back as ones on the 8086 to 80188 and the NEC parts even after zeros are
    // loaded. That separates codes 0 to 2 from the 80286 and later.
    if ((cpu::pushf(m) & 0xF000) == 0xF000) {
        // The 80186 and 80188 mask the count to five bits, so 33 becomes 1 and F000h gives E000h
        // with carry. The 8086 and NEC parts shift all 33 places and end with 0.
        const std::uint16_t shifted = cpu::shl16(m, 0xF000, 33);
        if (shifted != 0 && m.cpu().carry()) {
            result = 2;
        } else {
            m.cpu().set_zero(true);  // XOR AX,AX
            // The product 1000h is not zero, so a NEC part clears ZF, while the 8086 and 8088
            // leave it set as it was.
            cpu::mul8(m, 0x40, 0x40);
            result = m.cpu().zero() ? 0 : 1;
        }
    } else {
        // The 80286 reads bits 12 to 14 back as zero here; the 80386 and later keep them.
        cpu::popf(m, 0x7000);
        if ((cpu::pushf(m) & 0x7000) == 0) {
            result = 3;
        } else {
            // The 80286 must be ruled out before this point, because it faults on the 32-bit flag
            // instructions. The AC bit is then flipped: it stays flipped from the 80486 on, and
            // the 80386 ignores the change. The old flags are loaded again before the answer is
            // worked out.
            const std::uint32_t before = cpu::pushfd(m);
            cpu::popfd(m, before ^ cpu::kAlignmentCheck);
            const std::uint32_t after = cpu::pushfd(m);
            cpu::popfd(m, before);
            result = ((before ^ after) & cpu::kAlignmentCheck) ? 5 : 4;
        }
    }
    cpu::popf(m, saved);
    return result;
}

// The word in memory through which control and status words are stored and loaded.
constexpr std::uint16_t kScratchSeg = 0x2000;
constexpr std::uint16_t kScratchOff = 0x0100;

std::uint16_t scratch(Machine& m) {
    return m.memory().read16(kScratchSeg, kScratchOff);
}

// The infinity test: divide 1 by 0, compare the result with its negation
// and store the status word (equal under projective infinity).
void compare_infinities(Machine& m) {
    // Starting from FNINIT discards any control word loaded earlier, so the comparison runs with
    // the part's default infinity mode.
    cpu::fninit(m);
    cpu::fld1(m);
    cpu::fldz(m);
    cpu::fdivp(m);
    // Duplicates the infinity and negates the copy, so ST(0) is minus infinity and ST(1) plus
    // infinity. FCOMPP pops both, which leaves the stack empty and TOP at 0 in the stored status
    // word.
    cpu::fld_st(m, 0);
    cpu::fchs(m);
    cpu::fcompp(m);
    cpu::fnstsw(m, kScratchSeg, kScratchOff);
}

// Returns 0 for no coprocessor, 1 for the 8087, 2 for the 80287 and 3 for the 80387 or later.
int identify_coprocessor(Machine& m) {
    cpu::fninit(m);
    // Without a coprocessor FNSTCW stores nothing. Clearing the word first keeps an old value from
    // passing for the 03h high byte of an initialised control word.
    m.memory().write16(kScratchSeg, kScratchOff, 0);
    cpu::fnstcw(m, kScratchSeg, kScratchOff);
    if ((scratch(m) >> 8) != 0x03) return 0;
    // Clears bit 7, the 8087's interrupt mask. FDISI sets it again on an 8087 and has no effect on
    // the later parts, so the bit read back tells them apart.
    m.memory().write16(kScratchSeg, kScratchOff, scratch(m) & 0xFF7F);
    cpu::fldcw(m, kScratchSeg, kScratchOff);
    cpu::fdisi(m);
    cpu::fnstcw(m, kScratchSeg, kScratchOff);
    if (scratch(m) & 0x0080) return 1;
    compare_infinities(m);
    // Bit 14 is C3, set when the operands compare equal. The 80287 starts in projective mode,
    // where the two infinities are equal; the 80387 always orders them.
    return (scratch(m) & 0x4000) ? 2 : 3;
}

TEST(CpuModel, EveryProcessorAnswersEachInstructionAsItsPartDoes) {
    struct Case {
        Processor p;
        std::uint16_t flags_after_0, flags_after_7000;
        std::uint16_t shl33;
        bool shl33_carry;
        bool mul_zero;  // ZF after XOR AX,AX and MUL of 40h by 40h
        int code;
    } cases[] = {
        {Processor::k8088, 0xF002, 0xF002, 0x0000, false, true, 0},
        {Processor::k8086, 0xF002, 0xF002, 0x0000, false, true, 0},
        {Processor::kV20, 0xF002, 0xF002, 0x0000, false, false, 1},
        {Processor::kV30, 0xF002, 0xF002, 0x0000, false, false, 1},
        {Processor::k80188, 0xF002, 0xF002, 0xE000, true, true, 2},
        {Processor::k80186, 0xF002, 0xF002, 0xE000, true, true, 2},
        {Processor::k80286, 0x0002, 0x0002, 0xE000, true, true, 3},
        {Processor::k80386, 0x0002, 0x7002, 0xE000, true, true, 4},
        {Processor::k80486, 0x0002, 0x7002, 0xE000, true, true, 5},
        {Processor::kPentium, 0x0002, 0x7002, 0xE000, true, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.p));
        Machine m(with(c.p));
        cpu::popf(m, 0x0000);
        EXPECT_EQ(cpu::pushf(m), c.flags_after_0);
        cpu::popf(m, 0x7000);
        EXPECT_EQ(cpu::pushf(m), c.flags_after_7000);
        // 0FD5h holds the arithmetic flags with TF, IF, DF and OF. Bit 1 already stands in the
        // expected value, and bits 3 and 5 read as 0. On an 80486 the result is 7002h | 0FD5h =
        // 7FD7h.
        cpu::popf(m, 0xFFFF);  // every free bit, IF and TF included
        EXPECT_EQ(cpu::pushf(m), c.flags_after_7000 | 0x0FD5);

        EXPECT_EQ(cpu::shl16(m, 0xF000, 33), c.shl33);
        EXPECT_EQ(m.cpu().carry(), c.shl33_carry);

        // Sets ZF by hand, so that the check below shows whether the multiplication touched it.
        m.cpu().set_zero(true);
        EXPECT_EQ(cpu::mul8(m, 0x40, 0x40), 0x1000);
        EXPECT_EQ(m.cpu().zero(), c.mul_zero);
        EXPECT_TRUE(m.cpu().carry());  // a high byte of 10h

        EXPECT_EQ(identify_processor(m), c.code);
    }
}

TEST(CpuModel, OnlyThe80486AndLaterToggleTheAlignmentCheckBit) {
    struct Case {
        Processor p;
        std::uint32_t all_ones_read_back;
    } cases[] = {
        {Processor::k80386, 0x00007FD7},
        {Processor::k80486, 0x00047FD7},
        {Processor::kPentium, 0x00247FD7},
    };
    // With all ones loaded, the 80386 returns only the lower bits. The 80486 adds AC (40000h), and
    // the Pentium also adds ID (200000h). Bit 1 reads as 1 even after zeros are loaded.
    for (const Case& c : cases) {
        Machine m(with(c.p));
        cpu::popfd(m, 0xFFFFFFFF);
        EXPECT_EQ(cpu::pushfd(m), c.all_ones_read_back);
        cpu::popfd(m, 0);
        EXPECT_EQ(cpu::pushfd(m), 0x00000002u);
    }
    Machine m286(with(Processor::k80286));
    EXPECT_THROW(cpu::pushfd(m286), MachineFault);
    EXPECT_THROW(cpu::popfd(m286, 0), MachineFault);
}

TEST(CpuModel, TheIdentificationLeavesTheCallersFlagsAndLetsInterruptsBackIn) {
    Machine m(with(Processor::k80486));
    m.cpu().flags = 0x0203;  // IF and CF
    const std::uint32_t ticks = m.memory().read32(0x40, 0x6C);
    // Let a timer tick fall due while IF is clear inside the test.
    m.clock().charge(70000);
    // Clearing IF holds back the tick that is already due. The POPF that sets IF again must
    // deliver it, without any further call.
    cpu::popf(m, 0);
    EXPECT_FALSE(m.interrupts_enabled());
    cpu::popf(m, 0x0203);
    EXPECT_EQ(m.memory().read32(0x40, 0x6C), ticks + 1);  // delivered when IF came back
    EXPECT_EQ(identify_processor(m), 5);
    // The identification has loaded several other flag values by now, so equality here shows that
    // it restored the caller's.
    EXPECT_EQ(cpu::pushf(m), 0x0203);
}

TEST(CpuModel, ShiftCountsAndFlags) {
    struct Case {
        Processor p;
        std::uint16_t value;
        std::uint8_t count;
        std::uint16_t result;
        bool carry, zero, sign;
    } cases[] = {
        {Processor::k8086, 0x8001, 1, 0x0002, true, false, false},
        {Processor::k8086, 0x0001, 15, 0x8000, false, false, true},
        {Processor::k8086, 0x0001, 16, 0x0000, true, true, false},
        {Processor::k8086, 0xFFFF, 17, 0x0000, false, true, false},
        {Processor::kV20, 0xF000, 33, 0x0000, false, true, false},
        {Processor::k80186, 0x0001, 32, 0x0001, false, false, false},  // masked to 0: nothing changes
        {Processor::k80286, 0x0001, 48, 0x0000, true, true, false},    // masked to 16
    };
    // Carry is the last bit shifted out: 0001h by 16 leaves 0 with carry set, whereas FFFFh by 17
    // has run out of ones and clears it. On masking parts 48 & 31 = 16, so the shift still
    // happens.
    for (const Case& c : cases) {
        Machine m(with(c.p));
        // Gives the flags a known start, so the count that masks to 0 can be seen to leave them
        // alone.
        m.cpu().flags = 0x0002;
        EXPECT_EQ(cpu::shl16(m, c.value, c.count), c.result) << c.count;
        EXPECT_EQ(m.cpu().carry(), c.carry) << c.count;
        EXPECT_EQ(m.cpu().zero(), c.zero) << c.count;
        EXPECT_EQ(m.cpu().flag(flag::kSign), c.sign) << c.count;
    }
}

TEST(CpuModel, NecMultiplicationSetsZeroFromTheProduct) {
    // ZF starts clear on both machines and the product is 0, so only a part that sets ZF from the
    // product ends with it set. Carry stays clear because the high byte is 0.
    Machine nec(with(Processor::kV30));
    nec.cpu().set_zero(false);
    EXPECT_EQ(cpu::mul8(nec, 0x00, 0x35), 0);
    EXPECT_TRUE(nec.cpu().zero());
    EXPECT_FALSE(nec.cpu().carry());
    Machine intel(with(Processor::k8088));
    intel.cpu().set_zero(false);
    EXPECT_EQ(cpu::mul8(intel, 0x00, 0x35), 0);
    EXPECT_FALSE(intel.cpu().zero());  // left alone
    EXPECT_EQ(cpu::mul8(intel, 0xFF, 0xFF), 0xFE01);
}

TEST(CpuModel, EveryCoprocessorAnswersEachInstructionAsItsPartDoes) {
    struct Case {
        Processor p;
        Coprocessor c;
        std::uint16_t cw_after_init;
        std::uint16_t cw_after_fdisi;  // 037Fh loaded, FDISI
        std::uint16_t sw_after_compare;
        int code;
    } cases[] = {
        {Processor::k8088, Coprocessor::k8087, 0x03FF, 0x03FF, 0x4004, 1},
        {Processor::k80286, Coprocessor::k80287, 0x037F, 0x037F, 0x4004, 2},
        {Processor::k80386, Coprocessor::k80287, 0x037F, 0x037F, 0x4004, 2},
        {Processor::k80386, Coprocessor::k80387, 0x037F, 0x037F, 0x0104, 3},
        {Processor::k80486, Coprocessor::k80487, 0x037F, 0x037F, 0x0104, 3},
    };
    // The 8087 already has bit 7 set after FNINIT (03FFh). Loading 037Fh clears it, so the second
    // column shows whether FDISI set it again. In the status words 0004h is the zero-divide flag,
    // 4000h is C3 (equal) and 0100h is C0 (less).
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        Machine m(with(c.p, c.c));
        cpu::fninit(m);
        cpu::fnstcw(m, kScratchSeg, kScratchOff);
        EXPECT_EQ(scratch(m), c.cw_after_init);
        m.memory().write16(kScratchSeg, kScratchOff, 0x037F);
        cpu::fldcw(m, kScratchSeg, kScratchOff);
        cpu::fdisi(m);
        cpu::fnstcw(m, kScratchSeg, kScratchOff);
        EXPECT_EQ(scratch(m), c.cw_after_fdisi);

        compare_infinities(m);
        EXPECT_EQ(scratch(m), c.sw_after_compare);

        EXPECT_EQ(identify_coprocessor(m), c.code);
    }
}

// With kAuto the code depends on the processor alone: an 8087 up to the 80186, an 80287 for the
// 80286, and code 3 from the 80386 on.
TEST(CpuModel, TheAutomaticCoprocessorIsTheProcessorsOwn) {
    struct Case {
        Processor p;
        int code;
    } cases[] = {{Processor::k8088, 1},  {Processor::kV30, 1},   {Processor::k80186, 1},
                 {Processor::k80286, 2}, {Processor::k80386, 3}, {Processor::kPentium, 3}};
    for (const Case& c : cases) {
        Machine m(with(c.p, Coprocessor::kAuto));
        EXPECT_EQ(identify_coprocessor(m), c.code) << static_cast<int>(c.p);
    }
}

TEST(CpuModel, WithoutACoprocessorNothingIsStored) {
    for (Processor p : {Processor::k8088, Processor::k80286, Processor::k80486}) {
        Machine m(with(p, Coprocessor::kNone));
        // A value that no store here would produce, so finding it unchanged shows that neither
        // store wrote to memory.
        m.memory().write16(kScratchSeg, kScratchOff, 0x1234);
        cpu::fninit(m);
        cpu::fnstcw(m, kScratchSeg, kScratchOff);
        cpu::fnstsw(m, kScratchSeg, kScratchOff);
        EXPECT_EQ(scratch(m), 0x1234);
        EXPECT_EQ(identify_coprocessor(m), 0);
    }
}

TEST(CpuModel, CoprocessorStatusDetails) {
    Machine m(with(Processor::k80386, Coprocessor::k80287));
    // Affine closure chosen on the 80287: the infinities are ordered again.
    cpu::fninit(m);
    // 037Fh with bit 12, the infinity control, set as well. Minus infinity then compares as less,
    // and the 80287 gives the same 0104h as an 80387.
    m.memory().write16(kScratchSeg, kScratchOff, 0x137F);
    cpu::fldcw(m, kScratchSeg, kScratchOff);
    cpu::fnstcw(m, kScratchSeg, kScratchOff);
    EXPECT_EQ(scratch(m), 0x137F);
    cpu::fld1(m);
    cpu::fldz(m);
    cpu::fdivp(m);
    cpu::fld_st(m, 0);
    cpu::fchs(m);
    cpu::fcompp(m);
    cpu::fnstsw(m, kScratchSeg, kScratchOff);
    EXPECT_EQ(scratch(m), 0x0104);

    // An unmasked zero divide raises the error summary and leaves the stack.
    cpu::fninit(m);
    // 037Fh without bit 2, which unmasks the zero divide. The division is then not completed and
    // both operands stay on the stack: TOP 6 is 3000h, the error summary 0080h and the zero-divide
    // flag 0004h, together 3084h.
    m.memory().write16(kScratchSeg, kScratchOff, 0x037B);
    cpu::fldcw(m, kScratchSeg, kScratchOff);
    cpu::fld1(m);
    cpu::fldz(m);
    cpu::fdivp(m);
    cpu::fnstsw(m, kScratchSeg, kScratchOff);
    EXPECT_EQ(scratch(m), 0x3084);  // TOP 6, ES, ZE

    // Reserved bits: bit 6 reads 1, bits 15-13 read 0, IEM exists only on the 8087.
    m.memory().write16(kScratchSeg, kScratchOff, 0xE080);
    cpu::fldcw(m, kScratchSeg, kScratchOff);
    cpu::fnstcw(m, kScratchSeg, kScratchOff);
    EXPECT_EQ(scratch(m), 0x0040);
    Machine m87(with(Processor::k8086, Coprocessor::k8087));
    m87.memory().write16(kScratchSeg, kScratchOff, 0xE080);
    cpu::fldcw(m87, kScratchSeg, kScratchOff);
    cpu::fnstcw(m87, kScratchSeg, kScratchOff);
    EXPECT_EQ(scratch(m87), 0x00C0);
    // FENI clears bit 7 again, so 00C0h becomes 0040h.
    cpu::feni(m87);
    cpu::fnstcw(m87, kScratchSeg, kScratchOff);
    EXPECT_EQ(scratch(m87), 0x0040);
}

TEST(CpuModel, ConfigurationNamesAndMismatchedParts) {
    MachineConfig c = load_config("[cpu]\nprocessor = \"V20\"\ncoprocessor = \"8087\"\n", "m.toml");
    EXPECT_EQ(c.cpu.processor, Processor::kV20);
    EXPECT_EQ(c.cpu.coprocessor, Coprocessor::k8087);
    MachineConfig d;
    EXPECT_EQ(d.cpu.processor, Processor::k80486);
    EXPECT_EQ(d.cpu.coprocessor, Coprocessor::kAuto);
    // The setting itself stays kAuto; fitted_coprocessor works out the actual part from the
    // processor.
    EXPECT_EQ(cpu::fitted_coprocessor(d), Coprocessor::k80487);
    // Each name is valid by itself; it is the pair that load_config refuses.
    for (const char* bad : {"[cpu]\nprocessor = \"8086\"\ncoprocessor = \"80487\"\n",
                            "[cpu]\nprocessor = \"80286\"\ncoprocessor = \"8087\"\n",
                            "[cpu]\nprocessor = \"80486\"\ncoprocessor = \"80387\"\n"})
        EXPECT_THROW(load_config(bad, "m.toml"), std::runtime_error) << bad;
    EXPECT_NO_THROW(load_config("[cpu]\nprocessor = \"8086\"\ncoprocessor = \"none\"\n", "m.toml"));
    // Names that look like numbers can be given without quotes.
    MachineConfig set;
    apply_setting(set, "cpu.processor=80386");  // with its own coprocessor until the next line
    apply_setting(set, "cpu.coprocessor=80287");
    apply_setting(set, "ems.version=3.2");
    EXPECT_EQ(set.cpu.processor, Processor::k80386);
    EXPECT_EQ(set.cpu.coprocessor, Coprocessor::k80287);
    // The version is held with one hexadecimal digit for each part, so 3.2 becomes 32h.
    EXPECT_EQ(set.ems.version, 0x32);
    EXPECT_THROW(apply_setting(set, "cpu.processor=80586"), std::runtime_error);
}

}  // namespace
}  // namespace keel
