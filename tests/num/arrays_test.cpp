/*
 * Runs the integer array routines through the host and checks the words they leave in memory. Most
 * tests build a far array with array_of(), call ADDMATI or MULMATI through matrix(), which returns
 * the overflow result, and read the elements back with values(). Guard words on both sides show a
 * write outside the array. The wrapping tests use a bare segment instead, since they need exact
 * offsets up to FFFEh.
 */
#include <vector>

#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

// In these arrays word 0 is the leading guard, and element k lies at offset 2 + 2k. The helpers
// count offsets from 0 in a.data.segment, so they depend on the far array starting there.
class Arrays : public testing::MachineTest {
protected:
    // An array of the values given with a guard word on either side.
    HostArray array_of(std::initializer_list<std::int16_t> values, std::size_t extra = 0) {
        // Two words more than the elements, for the guards. Three values take five words, with the
        // guards at offsets 0 and 8.
        HostArray a = ds().new_far_array(2, static_cast<std::uint32_t>(values.size() + extra + 2));
        std::uint16_t k = 0;
        m->memory().write16(a.data.segment, 0, kGuard);
        for (std::int16_t v : values) set(a, k++, v);
        for (std::size_t e = 0; e < extra; ++e) set(a, k++, 0);
        m->memory().write16(a.data.segment, static_cast<std::uint16_t>(2 * (k + 1)), kGuard);
        return a;
    }
    // Element k (from 0) of the values, after the leading guard.
    std::int16_t at(const HostArray& a, std::uint16_t k) {
        return static_cast<std::int16_t>(m->memory().read16(a.data.segment, static_cast<std::uint16_t>(2 + 2 * k)));
    }
    void set(const HostArray& a, std::uint16_t k, std::int16_t v) {
        m->memory().write16(a.data.segment, static_cast<std::uint16_t>(2 + 2 * k), static_cast<std::uint16_t>(v));
    }
    std::vector<std::int16_t> values(const HostArray& a, std::uint16_t n) {
        std::vector<std::int16_t> v;
        for (std::uint16_t k = 0; k < n; ++k) v.push_back(at(a, k));
        return v;
    }
    int matrix(std::string_view routine, const HostArray& a, std::int16_t count, std::int16_t value) {
        // 7 is neither of the results 0 and -1, so an overflow variable left unwritten shows. The
        // offset passed below is 2, which skips the leading guard.
        IntegerRef overflow = integer(7);
        host->call(routine, {A::integer(integer(static_cast<std::int16_t>(a.data.segment))), A::integer(integer(2)),
                            A::integer(integer(count)), A::integer(integer(value)), A::integer(overflow)});
        return get(overflow);
    }
    static constexpr std::uint16_t kGuard = 0xBEEF;
    // n must be the array's full element count, as the trailing guard is looked for right behind
    // element n - 1: at offset 10 for n = 4.
    bool guards_intact(const HostArray& a, std::uint16_t n) {
        return m->memory().read16(a.data.segment, 0) == kGuard &&
               m->memory().read16(a.data.segment, static_cast<std::uint16_t>(2 + 2 * n)) == kGuard;
    }
};

using V = std::vector<std::int16_t>;

TEST_F(Arrays, AddReportsSignedOverflow) {
    HostArray a = array_of({1, 2, 32767});
    EXPECT_EQ(matrix("ADDMATI", a, 3, 10), -1);
    // 32767 + 10 = 32777 does not fit and wraps to 32777 - 65536 = -32759. The wrapped sum is
    // stored, and -1 reports it.
    EXPECT_EQ(values(a, 3), (V{11, 12, -32759}));
    HostArray b = array_of({1, 2, 3, -5});
    EXPECT_EQ(matrix("ADDMATI", b, 4, -10), 0);
    EXPECT_EQ(values(b, 4), (V{-9, -8, -7, -15}));
    EXPECT_TRUE(guards_intact(b, 4));
    HostArray c = array_of({-32768});
    EXPECT_EQ(matrix("ADDMATI", c, 1, -1), -1);
    EXPECT_EQ(at(c, 0), 32767);
    // A count of 0 changes no element and gives 0, whatever the call before it reported.
    EXPECT_EQ(matrix("ADDMATI", c, 0, 5), 0);
    EXPECT_EQ(at(c, 0), 32767);
}

TEST_F(Arrays, MultiplyKeepsTheLowWord) {
    HostArray a = array_of({1, 2, 20000, -5});
    EXPECT_EQ(matrix("MULMATI", a, 4, 2), -1);
    // 20000 * 2 = 40000, whose low word read as signed is -25536. The elements after an overflow
    // are still multiplied: -5 becomes -10.
    EXPECT_EQ(values(a, 4), (V{2, 4, -25536, -10}));
    HostArray b = array_of({1, 2, 3, -5});
    // A multiplier of 0 leaves the elements as they are, as 1 does. The check after both calls
    // finds 1, 2, 3, -5, where a real product with 0 would have left zeros.
    EXPECT_EQ(matrix("MULMATI", b, 4, 0), 0);
    EXPECT_EQ(matrix("MULMATI", b, 4, 1), 0);
    EXPECT_EQ(values(b, 4), (V{1, 2, 3, -5}));
    HostArray c = array_of({-32768, 3});
    // -32768 * -1 = 32768 is one too large and wraps back to -32768, so the overflow result is the
    // only sign of it.
    EXPECT_EQ(matrix("MULMATI", c, 2, -1), -1);
    EXPECT_EQ(values(c, 2), (V{-32768, -3}));
    EXPECT_TRUE(guards_intact(c, 2));
    HostArray d = array_of({100, -100});
    // 32700 is just inside the signed range; a multiplier of 328 would give 32800 and overflow.
    EXPECT_EQ(matrix("MULMATI", d, 2, 327), 0);
    EXPECT_EQ(values(d, 2), (V{32700, -32700}));
}

TEST_F(Arrays, SetAndNumberTheFirstElements) {
    HostArray a = array_of({9, 9, 9, 9, 9});
    IntegerRef seg = integer(static_cast<std::int16_t>(a.data.segment));
    host->call("SETMATI", {A::integer(seg), A::integer(integer(2)), A::integer(integer(3)), A::integer(integer(-4))});
    EXPECT_EQ(values(a, 5), (V{-4, -4, -4, 9, 9}));

    HostArray b = ds().new_far_array(2, 6);
    for (std::uint16_t k = 0; k < 6; ++k) m->memory().write16(b.data.segment, static_cast<std::uint16_t>(2 * k), 77);
    // INITPTR takes the array itself rather than a segment and offset, and numbers from its first
    // element. This array has no guards, so its words start at offset 0.
    host->call("INITPTR", {A::array(b), A::integer(integer(4))});
    std::vector<int> got;
    for (std::uint16_t k = 0; k < 6; ++k) got.push_back(m->memory().read16(b.data.segment, static_cast<std::uint16_t>(2 * k)));
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 77, 77}));
    host->call("INITPTR", {A::array(b), A::integer(integer(0))});
    EXPECT_EQ(m->memory().read16(b.data.segment, 0), 1);
}

TEST_F(Arrays, BlocksWrapInsideTheirSegment) {
    const std::uint16_t seg = 0x5000;
    m->memory().write16(seg, 0xFFFE, 1);
    m->memory().write16(seg, 0x0000, 2);
    m->memory().write16(0x6000, 0x0000, 1234);  // the next window, untouched
    // Offset -2 is FFFEh, so the second element lies at 0000h of the same segment. Carrying on in
    // linear memory would reach 6000:0000 and make its 1234 into 1239.
    host->call("ADDMATI", {A::integer(integer(static_cast<std::int16_t>(seg))), A::integer(integer(-2)),
                          A::integer(integer(2)), A::integer(integer(5)), A::integer(integer())});
    EXPECT_EQ(m->memory().read16(seg, 0xFFFE), 6);
    EXPECT_EQ(m->memory().read16(seg, 0x0000), 7);
    EXPECT_EQ(m->memory().read16(0x6000, 0x0000), 1234);
}

TEST_F(Arrays, CountsPastOneWindowGoRoundItAgain) {
    // 40000 elements from offset 0: the first 7232 words get the value
    // twice, as element-by-element processing in memory order gives.
    const std::uint16_t seg = 0x5000;
    m->memory().fill(seg, 0, 0x10000, 0);
    // 40000 is passed as -25536, and the routine has to take the count as unsigned. A segment
    // holds 32768 words, so 40000 - 32768 = 7232 of them are reached a second time; word 7231 is
    // the last with 2.
    host->call("ADDMATI", {A::integer(integer(static_cast<std::int16_t>(seg))), A::integer(integer(0)),
                          A::integer(integer(static_cast<std::int16_t>(40000))), A::integer(integer(1)),
                          A::integer(integer())});
    EXPECT_EQ(m->memory().read16(seg, 0), 2);
    EXPECT_EQ(m->memory().read16(seg, 2 * 7231), 2);
    EXPECT_EQ(m->memory().read16(seg, 2 * 7232), 1);
    EXPECT_EQ(m->memory().read16(seg, 0xFFFE), 1);
}

TEST_F(Arrays, ArrayPtrNamesTheVariableItself) {
    HostArray a = ds().new_array(2, 10);
    IntegerRef seg = integer(), off = integer();
    const std::uint16_t element = static_cast<std::uint16_t>(a.data.offset + 2 * 3);
    // The argument is built by hand to pass the address of element 3, six bytes into the array, as
    // BASIC does for a(i). The routine must return that address, not the element's value.
    host->call("ARRAYPTR", {Argument{HostType::kInteger, element}, A::integer(seg), A::integer(off)});
    EXPECT_EQ(static_cast<std::uint16_t>(get(seg)), ds().segment());
    EXPECT_EQ(static_cast<std::uint16_t>(get(off)), element);
}

}  // namespace
}  // namespace keel
