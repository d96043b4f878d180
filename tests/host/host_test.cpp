#include <gmock/gmock.h>

#include "frame/library_data.hpp"
#include "host/library.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;
using ::testing::HasSubstr;
using HostCalls = testing::MachineTest;

// An empty result means that the call went through. Only HostError is caught, so a MachineFault
// still fails the test.
std::string error_of(Host& host, std::string_view name, std::initializer_list<Argument> args) {
    try {
        host.call(name, args);
    } catch (const HostError& e) {
        return e.what();
    }
    return "";
}

TEST_F(HostCalls, CallsByNameInAnyCase) {
    IntegerRef sum = integer();
    host->call("checksum", {A::string(str("abc")), A::integer(sum)});
    // The character codes add up to 97 + 98 + 99 = 294, and 294 - 256 = 38.
    EXPECT_EQ(get(sum), 38);
    EXPECT_EQ(m->cpu().ds, ds().segment());
}

// Every routine is found by its name in either case, and no near miss (one
// character more, one less, one changed at either end or in the middle)
// finds it.
TEST_F(HostCalls, FindsEachNameAndNoNearMiss) {
    for (std::span<const Routine> table : all_routines())
        for (const Routine& r : table) {
            const std::string name(r.name);
            EXPECT_EQ(host->find(name), find_routine(name)) << name;
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(host->find(lower), find_routine(name)) << lower;
            std::vector<std::string> misses = {name + "X", name.substr(0, name.size() - 1), "_" + name,
                                               name + std::string(20, 'Z')};
            for (std::size_t at : {std::size_t{0}, name.size() / 2, name.size() - 1}) {
                std::string changed = name;
                changed[at] = '#';
                misses.push_back(changed);
            }
            for (const std::string& miss : misses) {
                const Routine* found = host->find(miss);
                EXPECT_TRUE(!found || found->name != name) << miss;
            }
        }
}

TEST_F(HostCalls, RefusesWrongCallsNamingRoutineAndArgument) {
    IntegerRef i = integer();
    StringRef s = str("x");
    EXPECT_EQ(error_of(*host, "CRC", {A::string(s), A::integer(i)}),
              "Argument-count mismatch: CRC takes 3 arguments (STRING, INTEGER, INTEGER), not 2");
    EXPECT_EQ(error_of(*host, "CRC", {A::string(s), A::string(s), A::integer(i)}),
              "Parameter type mismatch: argument 2 of CRC must be INTEGER, not STRING");
    EXPECT_EQ(error_of(*host, "CHECKSUM", {A::string(s), A::long_int(ds().new_long())}),
              "Parameter type mismatch: argument 2 of CHECKSUM must be INTEGER, not LONG");
    EXPECT_EQ(error_of(*host, "CHECKSUM", {A::string(s), A::value(3)}),
              "Parameter type mismatch: argument 2 of CHECKSUM must be INTEGER, not value");
    EXPECT_EQ(error_of(*host, "FROBNICATE", {}), "Subprogram not defined: FROBNICATE");
}

// Routines outside the table, to see the frame from the routine's side. The
// probe leaves what it saw in memory at 9000:0000, where the test reads it:
// the three argument words, DS and the direction flag.
constexpr std::uint16_t kSeenSegment = 0x9000;
constexpr ArgKind kThree[] = {ArgKind::kInteger, ArgKind::kValue, ArgKind::kString};
std::int16_t observe(Machine& m, const std::uint16_t* w) {
    // The arguments take offsets 0, 2 and 4, which leaves 6 for DS and 8 for the flag.
    for (std::uint16_t i = 0; i < 3; ++i) m.memory().write16(kSeenSegment, static_cast<std::uint16_t>(2 * i), w[i]);
    m.memory().write16(kSeenSegment, 6, m.cpu().ds);
    m.memory().write8(kSeenSegment, 8, m.cpu().flag(flag::kDirection) ? 1 : 0);
    return 77;
}
std::int16_t clobber_ds(Machine& m, const std::uint16_t*) {
    m.cpu().ds = 0x1234;
    return 0;
}

TEST_F(HostCalls, TheFrameAsTheRoutineSeesIt) {
    const Routine probe{"PROBE", Module::MISC, kThree, true, observe};
    IntegerRef i = integer(5);
    StringRef s = str("abc");
    // Both are set wrong on purpose: the probe can see the right DS and a clear flag only if the
    // call itself sets them up.
    m->cpu().set_flag(flag::kDirection, true);
    m->cpu().ds = 0;
    auto result = host->call(probe, std::vector<Argument>{A::integer(i), A::value(0xBEEF), A::string(s)});
    const Memory& seen = m->memory();
    // INTEGER and STRING arguments arrive as offsets in the data segment, a value argument as the
    // word itself.
    EXPECT_EQ(seen.peek16(kSeenSegment, 0), i.offset);
    EXPECT_EQ(seen.peek16(kSeenSegment, 2), 0xBEEF);
    EXPECT_EQ(seen.peek16(kSeenSegment, 4), s.offset);
    EXPECT_EQ(seen.peek16(kSeenSegment, 6), ds().segment());
    EXPECT_EQ(seen.peek8(linear(kSeenSegment, 8)), 0);  // the direction flag clear
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 77);
    // The result is also left in AX, as well as being returned.
    EXPECT_EQ(m->cpu().ax, 77);
}

TEST_F(HostCalls, ARoutineThatBreaksTheFrameIsAFault) {
    // C++ has no arrays of length zero, so the empty argument list is a span of 0 elements over an
    // array of one.
    constexpr ArgKind none[] = {ArgKind::kInteger};
    const Routine bad{"BAD", Module::MISC, std::span<const ArgKind>(none, 0), false, clobber_ds};
    EXPECT_THROW(host->call(bad, std::vector<Argument>{}), MachineFault);
}

// Each register the frame keeps, changed by a routine, is a fault; the
// registers a routine may change are not.
TEST_F(HostCalls, TheFrameCheckNamesEveryKeptRegisterAndNoOther) {
    using Clobber = std::int16_t (*)(Machine&, const std::uint16_t*);
    const struct {
        const char* what;
        Clobber clobber;
        bool fault;
    } cases[] = {
        {"BP", [](Machine& mm, const std::uint16_t*) -> std::int16_t { return mm.cpu().bp ^= 1, 0; }, true},
        {"SI", [](Machine& mm, const std::uint16_t*) -> std::int16_t { return mm.cpu().si ^= 1, 0; }, true},
        {"DI", [](Machine& mm, const std::uint16_t*) -> std::int16_t { return mm.cpu().di ^= 0x8000, 0; }, true},
        {"DS", [](Machine& mm, const std::uint16_t*) -> std::int16_t { return mm.cpu().ds ^= 1, 0; }, true},
        {"SS", [](Machine& mm, const std::uint16_t*) -> std::int16_t { return mm.cpu().ss ^= 1, 0; }, true},
        {"SP", [](Machine& mm, const std::uint16_t*) -> std::int16_t { return mm.cpu().sp -= 2, 0; }, true},
        {"DF",
         [](Machine& mm, const std::uint16_t*) -> std::int16_t { return mm.cpu().set_flag(flag::kDirection, true), 0; },
         true},
        {"AX BX CX DX ES, carry",
         [](Machine& mm, const std::uint16_t*) -> std::int16_t {
             Registers& r = mm.cpu();
             r.ax = r.bx = r.cx = r.dx = 0xFFFF;
             r.es = 0x1234;
             r.set_carry(true);
             return 0;
         },
         false},
    };
    constexpr ArgKind none[] = {ArgKind::kInteger};
    for (const auto& c : cases) {
        reboot(config());
        const Routine r{"CLOBBER", Module::MISC, std::span<const ArgKind>(none, 0), false, c.clobber};
        if (c.fault)
            EXPECT_THROW(host->call(r, std::vector<Argument>{}), MachineFault) << c.what;
        else
            EXPECT_NO_THROW(host->call(r, std::vector<Argument>{})) << c.what;
    }
}

TEST_F(HostCalls, StringSpaceIsReusedAfterCompaction) {
    std::vector<StringRef> keep;
    for (int i = 0; i < 20; ++i) keep.push_back(str("keep " + std::to_string(i)));
    StringRef churn = str("");
    // Far more than the string space holds, so it must compact many times.
    for (int i = 0; i < 2000; ++i) ds().assign(churn, std::string(100 + i % 50, static_cast<char>('a' + i % 26)));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(text(keep[static_cast<std::size_t>(i)]), "keep " + std::to_string(i));
    EXPECT_EQ(text(churn), std::string(100 + 1999 % 50, static_cast<char>('a' + 1999 % 26)));
    ds().assign(churn, "");
    EXPECT_EQ(churn.descriptor(*m).length, 0);
}

// The string space is what the variables leave below the stack: one string
// of 32767 bytes fits beside them, a second does not, and variables taken
// afterwards get the space that freed strings leave once they are compacted.
TEST_F(HostCalls, StringSpaceIsWhatTheVariablesLeave) {
    const std::uint16_t before = ds().free_string_space();
    EXPECT_EQ(before, DataSegment::kStringSpaceEnd - ds().variables_top());
    StringRef big = str(std::string(0x7FFF, 'x'));
    StringRef second = str("");
    EXPECT_EQ(ds().free_string_space(), before - 2 * 4 - (4 + 0x8000));  // two descriptors, one block
    EXPECT_THROW(ds().assign(second, std::string(0x7FFF, 'y')), HostError);
    StringRef kept = str("kept");
    ds().free_string(big);
    for (int i = 0; i < 7; ++i) ds().allocate(0x1000);  // more than was free before the string went
    EXPECT_EQ(text(kept), "kept");
    EXPECT_THROW(ds().assign(second, std::string(0x7FFF, 'y')), HostError);
    EXPECT_NO_THROW(ds().allocate(0x4000));
    EXPECT_THROW(ds().allocate(0x4000), HostError);
    EXPECT_EQ(text(kept), "kept");
}

// A block header overwritten (as a POKE or a routine writing past its
// string could) stops the walk with an error: it never spins or strays.
TEST_F(HostCalls, ACorruptStringHeaderEndsCompactionWithAnError) {
    // Added to the 4 header bytes in 16 bits, 0xFFFC wraps to a step of 0, 0xFFFE to a step of 2,
    // and 0x7000 leaps far ahead. Each value needs a fresh machine, since the one before left its
    // heap damaged.
    for (std::uint16_t capacity : {0xFFFC, 0xFFFE, 0x7000}) {
        reboot(config());
        StringRef a = str("first"), b = str("second");
        const std::uint16_t header = static_cast<std::uint16_t>(a.descriptor(*m).text - 4);
        m->memory().write16(ds().segment(), static_cast<std::uint16_t>(header + 2), capacity);
        ds().free_string(b);
        // 1000 strings of 200 bytes are 200,000 bytes, more than a 64K segment holds, so the space
        // must be compacted and the walk must meet the bad header.
        EXPECT_THROW(
            {
                for (int i = 0; i < 1000; ++i) ds().assign(b, std::string(200, 'x'));
            },
            HostError)
            << std::hex << capacity;
    }
}

TEST_F(HostCalls, ArraysInTheSegmentAndInFarMemory) {
    HostArray near = ds().new_array(2, 100);
    EXPECT_EQ(near.record.descriptor(*m).data_segment, ds().segment());
    HostArray far1 = ds().new_far_array(4, 1000);
    HostArray far2 = ds().new_far_array(4, 1000);
    EXPECT_NE(far1.data.segment, ds().segment());
    // 1000 elements of 4 bytes fill 4000 / 16 = 250 paragraphs, so the second array must start at
    // least that many segments later.
    EXPECT_GE(far2.data.segment, far1.data.segment + 4000 / 16);
    ds().free_far_array(far1);
    HostArray far3 = ds().new_far_array(2, 100);
    EXPECT_EQ(far3.data.segment, far1.data.segment);  // the freed space is used again
    // 40000 elements of 2 bytes are 80,000 bytes, more than the 65,536 one segment can address.
    EXPECT_THROW(ds().new_far_array(2, 40000), HostError);
}

TEST_F(HostCalls, VariablesStayOutOfLibraryData) {
    EXPECT_THROW(
        for (int i = 0; i < 100; ++i) ds().allocate(0x1000), HostError);
    EXPECT_LE(ds().variables_top(), DataSegment::kStringSpaceEnd);
    EXPECT_EQ(m->memory().read8(ds().segment(), KEEL_LIBDATA(letter_weights)), 3);
}

}  // namespace
}  // namespace keel
