/*
 * Checks the expanded memory manager behind int 67h: how programs detect it, its status codes, its
 * accounting of handles and pages, and what the page frame shows. A test boots a Machine from a
 * configuration, allocates pages to get a handle, maps logical pages into the four 16 KB windows
 * of the frame, and then reads or writes guest memory at the frame's segment. Handles and mappings
 * belong to one Machine, so cases that must not affect each other each build their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using testing::call_int;

constexpr std::uint8_t kEmm = 0x67;

// The version is two hex digits, 40h for 4.0, and the frame is a segment. The handle limit
// includes the system's handle 0, so 4 leaves three to allocate.
MachineConfig ems_config(int version = 0x40, int frame = 0xE000, int handles = 64) {
    MachineConfig c = testing::test_config();
    c.ems.version = version;
    c.ems.frame = frame;
    c.ems.handles = handles;
    return c;
}

// Programs detect the manager by these eight characters at offset 0Ah of the segment in vector
// 67h. Just the segment of the vector is used, as its offset is the entry point. The name has no
// terminator, hence the fixed count.
std::string name_at_vector(Machine& m) {
    std::string name;
    for (int i = 0; i < 8; ++i) name += static_cast<char>(m.memory().read8(m.vector(kEmm).segment, 0x0A + i));
    return name;
}

// Asks for pages in BX and returns the handle from DX. A refusal is recorded as a failure but does
// not stop the test, so calls meant to fail use call_int directly.
std::uint16_t allocate(Machine& m, std::uint16_t pages) {
    Registers r = call_int(m, kEmm, {0x4300, pages});
    EXPECT_EQ(r.ah(), 0) << pages;
    return r.dx;
}

// The physical window goes in AL, the logical page in BX and the handle in DX. The status from AH
// is returned unchecked so that callers can expect errors. Logical page FFFFh unmaps the window.
std::uint8_t map(Machine& m, std::uint16_t handle, std::uint8_t physical, std::uint16_t logical) {
    return call_int(m, kEmm, {static_cast<std::uint16_t>(0x4400 | physical), logical, 0, handle}).ah();
}

TEST(Ems, TheDeviceNameIsInTheVectorsSegmentOnlyWhenPresent) {
    Machine m(testing::test_config());
    EXPECT_EQ(name_at_vector(m), "EMMXXXX0");
    EXPECT_NE(m.vector(kEmm).offset, 0x0A);  // the entry point lies past the header

    MachineConfig absent = testing::test_config();
    absent.ems.present = false;
    Machine n(absent);
    EXPECT_NE(name_at_vector(n), "EMMXXXX0");
}

TEST(Ems, StatusFunctionsOfAFreshManager) {
    // AH of ax_out is the status: 84h means the function is not provided. The other registers go
    // in as zero, so a zero in bx_out or dx_out also shows that nothing was put there.
    struct Case {
        int version, frame;
        std::uint16_t ax;
        std::uint16_t ax_out, bx_out, dx_out;
    } cases[] = {
        {0x40, 0xE000, 0x4000, 0x0000, 0, 0},                                                 // status
        {0x40, 0xE000, 0x4100, 0x0000, 0xE000, 0},                                            // page frame
        {0x40, 0xD000, 0x4100, 0x0000, 0xD000, 0}, {0x40, 0xE000, 0x4200, 0x0000, 128, 128},  // free, total
        {0x40, 0xE000, 0x4600, 0x0040, 0, 0},                                                 // version 4.0
        {0x32, 0xE000, 0x4600, 0x0032, 0, 0},                                                 // version 3.2
        {0x40, 0xE000, 0x4B00, 0x0000, 1, 0},  // handles in use: the system's handle 0
        {0x40, 0xE000, 0x4700, 0x8400, 0, 0},  // not provided
        {0x40, 0xE000, 0x0000, 0x8400, 0, 0},
    };
    for (const Case& c : cases) {
        Machine m(ems_config(c.version, c.frame));
        Registers r = call_int(m, kEmm, {c.ax});
        EXPECT_EQ(r.ax, c.ax_out) << std::hex << c.ax;
        EXPECT_EQ(r.bx, c.bx_out) << std::hex << c.ax;
        EXPECT_EQ(r.dx, c.dx_out) << std::hex << c.ax;
    }
}

TEST(Ems, AllocationAndItsRefusals) {
    // 128 pages in all and four handles, one of them the system's. The steps below depend on each
    // other: 100 pages taken leave 28, so asking for 29 fails while 28 still fit.
    Machine m(ems_config(0x40, 0xE000, 4));
    EXPECT_EQ(call_int(m, kEmm, {0x4300, 129}).ah(), 0x87);  // more than the machine has
    std::uint16_t a = allocate(m, 100);
    std::uint16_t b = allocate(m, 0);  // 4.0 allows a handle without pages
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(call_int(m, kEmm, {0x4300, 29}).ah(), 0x88);  // more than are free
    Registers counts = call_int(m, kEmm, {0x4200});
    EXPECT_EQ(counts.bx, 28);
    EXPECT_EQ(counts.dx, 128);
    allocate(m, 28);
    // Asking for no pages rules out a shortage of memory, so 85h can just mean that the handles
    // have run out.
    EXPECT_EQ(call_int(m, kEmm, {0x4300, 0}).ah(), 0x85);  // handles 0-3 all taken
    EXPECT_EQ(call_int(m, kEmm, {0x4B00}).bx, 4);

    EXPECT_EQ(call_int(m, kEmm, {0x4500, 0, 0, a}).ah(), 0);
    EXPECT_EQ(call_int(m, kEmm, {0x4500, 0, 0, a}).ah(), 0x83);  // already released
    EXPECT_EQ(call_int(m, kEmm, {0x4500, 0, 0, 99}).ah(), 0x83);
    // The 100 pages of the released handle are free again; the later 28 are still held.
    EXPECT_EQ(call_int(m, kEmm, {0x4200}).bx, 100);
    EXPECT_EQ(call_int(m, kEmm, {0x4B00}).bx, 3);
    EXPECT_EQ(allocate(m, 1), a);  // the freed handle is used again

    // The system's handle 0 can be released but stays open.
    EXPECT_EQ(call_int(m, kEmm, {0x4500, 0, 0, 0}).ah(), 0);
    EXPECT_EQ(call_int(m, kEmm, {0x4B00}).bx, 4);

    Machine old(ems_config(0x32));
    EXPECT_EQ(call_int(old, kEmm, {0x4300, 0}).ah(), 0x89);  // 3.2 refuses zero pages
}

TEST(Ems, MappingErrors) {
    // Each case has a handle with two pages, so logical 0 and 1 are valid and 2 is the first bad
    // one (8Ah). Windows run from 0 to 3, so 4 gives 8Bh. With everything wrong, as in 9, 9 and a
    // bad handle, the handle is reported first (83h). FFFFh unmaps under 4.0 but is just a page
    // out of range under 3.2.
    struct Case {
        int version;
        std::uint8_t physical;
        std::uint16_t logical;
        bool good_handle;
        std::uint8_t status;
    } cases[] = {
        {0x40, 0, 1, true, 0x00},      {0x40, 3, 1, true, 0x00},      {0x40, 4, 0, true, 0x8B},
        {0x40, 0, 2, true, 0x8A},      {0x40, 0, 0, false, 0x83},     {0x40, 9, 9, false, 0x83},
        {0x40, 0, 0xFFFF, true, 0x00}, {0x32, 0, 0xFFFF, true, 0x8A},
    };
    for (const Case& c : cases) {
        Machine m(ems_config(c.version));
        std::uint16_t h = allocate(m, 2);
        // The test allocates one handle, so 7 was never given out.
        EXPECT_EQ(map(m, c.good_handle ? h : 7, c.physical, c.logical), c.status)
            << int(c.physical) << " " << c.logical;
    }
}

TEST(Ems, EveryPhysicalPageReachesTheLogicalPageAndWritesSurviveRemapping) {
    for (int frame : {0xE000, 0xD000}) {
        Machine m(ems_config(0x40, frame));
        Memory& mem = m.memory();
        const std::uint16_t seg = static_cast<std::uint16_t>(frame);
        // Six pages for four windows, so pages 4 and 5 push 0 and 1 out of the frame. Their
        // contents have to survive while they cannot be seen.
        std::uint16_t h = allocate(m, 6);
        std::uint16_t other = allocate(m, 1);
        // Write logical page L through physical page L % 4, marking each
        // page at its first and last byte.
        for (std::uint16_t logical = 0; logical < 6; ++logical) {
            const std::uint8_t p = static_cast<std::uint8_t>(logical % 4);
            ASSERT_EQ(map(m, h, p, logical), 0);
            const std::uint16_t base = static_cast<std::uint16_t>(p * 0x4000);
            mem.write8(seg, base, static_cast<std::uint8_t>(0xA0 + logical));
            // The word fills the last two bytes of the 16 KB page. Page 5 goes through window 1,
            // so 5155h is written at 4000h + 3FFEh = 7FFEh.
            mem.write16(seg, static_cast<std::uint16_t>(base + 0x3FFE),
                        static_cast<std::uint16_t>(0x5150 + logical));
        }
        // Another handle's page 0 in the same window. If the two handles shared memory, the 77h
        // would replace the A0h that page 0 of h must still show below.
        ASSERT_EQ(map(m, other, 0, 0), 0);
        mem.write8(seg, 0, 0x77);
        // Read each logical page back through every physical page.
        for (std::uint8_t p = 0; p < 4; ++p) {
            for (std::uint16_t logical = 0; logical < 6; ++logical) {
                ASSERT_EQ(map(m, h, p, logical), 0);
                const std::uint16_t base = static_cast<std::uint16_t>(p * 0x4000);
                EXPECT_EQ(mem.read8(seg, base), 0xA0 + logical) << int(p) << " " << logical;
                EXPECT_EQ(mem.read16(seg, static_cast<std::uint16_t>(base + 0x3FFE)), 0x5150 + logical);
            }
        }
        // One logical page in two physical pages is one piece of memory.
        ASSERT_EQ(map(m, h, 0, 2), 0);
        ASSERT_EQ(map(m, h, 1, 2), 0);
        // Written at offset 1 of window 0 and read at offset 1 of window 1, which begins at 4000h.
        mem.write8(seg, 0x0001, 0x42);
        EXPECT_EQ(mem.read8(seg, 0x4001), 0x42);
        ASSERT_EQ(map(m, other, 2, 0), 0);
        EXPECT_EQ(mem.read8(seg, 0x8000), 0x77);
    }
}

TEST(Ems, UnmappedAndReleasedPagesShowNothing) {
    Machine m(testing::test_config());
    Memory& mem = m.memory();
    EXPECT_EQ(mem.read8(0xE000, 0), 0xFF);  // nothing mapped at start
    std::uint16_t h = allocate(m, 1);
    ASSERT_EQ(map(m, h, 1, 0), 0);
    mem.write8(0xE000, 0x4000, 0x12);
    // Unmapping hides the page but keeps its content: the window reads FFh, and mapping it again
    // brings back the 12h.
    ASSERT_EQ(map(m, h, 1, 0xFFFF), 0);
    EXPECT_EQ(mem.read8(0xE000, 0x4000), 0xFF);
    ASSERT_EQ(map(m, h, 1, 0), 0);
    EXPECT_EQ(mem.read8(0xE000, 0x4000), 0x12);
    // Releasing a mapped handle takes its pages out of the frame.
    ASSERT_EQ(call_int(m, kEmm, {0x4500, 0, 0, h}).ah(), 0);
    EXPECT_EQ(mem.read8(0xE000, 0x4000), 0xFF);
    // With no page behind the window the write is lost, and the next read still gives FFh.
    mem.write8(0xE000, 0x4000, 0x34);
    EXPECT_EQ(mem.read8(0xE000, 0x4000), 0xFF);
    // A new allocation starts zeroed.
    h = allocate(m, 1);
    ASSERT_EQ(map(m, h, 1, 0), 0);
    // Neither the 12h of the released page nor the 34h written to the empty window may show up.
    EXPECT_EQ(mem.read8(0xE000, 0x4000), 0x00);
}

// The page frame sits in the option-ROM space beside whatever the BIOS put
// there: for every adapter and either frame, the manager maps nothing but its
// own four pages, and writing all of them leaves the video ROM at C000h, the
// video memory and the system ROM as they were.
TEST(Ems, ThePageFrameLeavesTheAdapterAndTheBiosAlone) {
    using Adapter = MachineConfig::VideoSettings::Adapter;
    // One byte in each kilobyte from the video memory to the end of the first megabyte, 384 in
    // all.
    constexpr std::uint32_t kFirst = 0xA0000, kEnd = 0x100000, kStep = 0x400;
    for (Adapter adapter : {Adapter::kMda, Adapter::kCga, Adapter::kHercules, Adapter::kEga, Adapter::kVga})
        for (std::uint16_t frame : {0xD000, 0xE000}) {
            MachineConfig config = ems_config(0x40, frame);
            config.video.adapter = adapter;
            MachineConfig without = config;
            without.ems.present = false;
            // The same machine without the manager shows what each address holds when expanded
            // memory plays no part.
            Machine bare(without);
            Machine m(config);
            const std::uint32_t frame_start = linear(frame, 0), frame_end = frame_start + 0x10000;
            const bool video_bios = adapter == Adapter::kEga || adapter == Adapter::kVga;
            // AA55h read as a word is the signature of an option ROM. EGA and VGA bring their own
            // BIOS at C000h and the other adapters do not.
            EXPECT_EQ(m.memory().read16(0xC000, 0) == 0xAA55, video_bios) << int(adapter);
            const std::uint16_t h = allocate(m, 4);
            for (std::uint8_t p = 0; p < 4; ++p) ASSERT_EQ(map(m, h, p, p), 0);
            // Needs all four windows mapped first, as a write to an empty one would be lost. For
            // D000h the 64 KB fill covers D0000h to DFFFFh.
            m.memory().fill(frame, 0, 0x10000, 0xA5);
            for (std::uint32_t a = kFirst; a < kEnd; a += kStep) {
                if (a >= frame_start && a < frame_end) {
                    EXPECT_EQ(m.memory().peek8(a), 0xA5) << std::hex << a;
                    // The bare machine must read FFh here, which shows that the frame does not
                    // cover something the BIOS put there.
                    EXPECT_EQ(bare.memory().peek8(a), 0xFF)
                        << std::hex << a << ": the BIOS put something here";
                } else {
                    EXPECT_EQ(m.memory().peek8(a), bare.memory().peek8(a))
                        << std::hex << a << " " << int(adapter);
                }
            }
        }
}

}  // namespace
}  // namespace keel

namespace keel {
namespace {

TEST(Ems, Configuration) {
    MachineConfig c =
        load_config("[ems]\nversion = \"3.2\"\nframe = 0xD000\nsize_kib = 64\nhandles = 2\n", "m.toml");
    EXPECT_EQ(c.ems.version, 0x32);
    Machine m(c);
    // 64 KB in pages of 16 KB makes 4. The second allocation below is refused for lack of handles,
    // with three pages still free.
    EXPECT_EQ(call_int(m, 0x67, {0x4200}).dx, 4);
    EXPECT_EQ(call_int(m, 0x67, {0x4300, 1}).ah(), 0);
    EXPECT_EQ(call_int(m, 0x67, {0x4300, 1}).ah(), 0x85);  // handle 0 and one more
    // Among these, 1000 KB would be 62.5 pages, one handle would leave none beside the system's
    // own, and present = 1 is a number where true or false is wanted.
    for (const char* bad : {"[ems]\nframe = 0xD800\n", "[ems]\nsize_kib = 1000\n", "[ems]\nhandles = 1\n",
                            "[ems]\nversion = \"4.1\"\n", "[ems]\npresent = 1\n"})
        EXPECT_THROW(load_config(bad, "m.toml"), std::runtime_error) << bad;
}

}  // namespace
}  // namespace keel
