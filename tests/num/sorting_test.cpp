/*
 * Sorts 16-bit integers through SORTI and compares the outcome with known answers or with
 * std::sort. The fixture lays the values out in far memory between two guard words, describes them
 * in an array record, calls the routine and copies the elements back. The guards are checked after
 * each call, so a write just outside the array shows up even when the order is right. Fixed,
 * random and patterned inputs go through that one path, up to 32767 elements.
 */
#include <algorithm>
#include <random>
#include <vector>

#include "support/machine_fixture.hpp"
#include "support/temporaries.hpp"

namespace keel {
namespace {

using A = Argument;

// An array in far memory with guard words before and after the elements.
class Sorting : public testing::MachineTest {
protected:
    static constexpr std::uint16_t kGuard = 0xA55A;
    static constexpr std::uint16_t kSegment = 0x5000;
    static constexpr std::uint16_t kStart = 0x0002;  // element 1; the guard at 0

    // Writes the values and sorts count of them through an array record.
    std::vector<std::int16_t> sort(const std::vector<std::int16_t>& v, std::int16_t count) {
        testing::Temporaries t(ds());
        Memory& mem = m->memory();
        mem.write16(kSegment, kStart - 2, kGuard);
        // Elements lie two bytes apart from offset 2, so element k is at 2 + 2k.
        for (std::size_t k = 0; k < v.size(); ++k)
            mem.write16(kSegment, static_cast<std::uint16_t>(kStart + 2 * k), static_cast<std::uint16_t>(v[k]));
        // Nine elements put this guard at 2 + 18 = 20. With 32767 elements the sum is 65536, which
        // wraps to 0, so both guards are then the same word and the array fills the rest of the
        // segment.
        mem.write16(kSegment, static_cast<std::uint16_t>(kStart + 2 * v.size()), kGuard);
        const std::uint16_t record = ds().allocate(16);
        // The record holds the offset of element 1 and then the segment.
        mem.write16(ds().segment(), record, kStart);
        mem.write16(ds().segment(), static_cast<std::uint16_t>(record + 2), kSegment);
        host->call("SORTI", {Argument{HostType::kArray, record}, A::integer(integer(count))});
        EXPECT_EQ(mem.read16(kSegment, kStart - 2), kGuard);
        EXPECT_EQ(mem.read16(kSegment, static_cast<std::uint16_t>(kStart + 2 * v.size())), kGuard);
        std::vector<std::int16_t> out(v.size());
        for (std::size_t k = 0; k < v.size(); ++k)
            out[k] = static_cast<std::int16_t>(mem.read16(kSegment, static_cast<std::uint16_t>(kStart + 2 * k)));
        return out;
    }
};

using V = std::vector<std::int16_t>;

TEST_F(Sorting, Cases) {
    EXPECT_EQ(sort({1, 2}, 2), (V{1, 2}));
    EXPECT_EQ(sort({5, -3, 7, 0, -32768, 32767, 1, 1, 2}, 9), (V{-32768, -3, 0, 1, 1, 2, 5, 7, 32767}));
    EXPECT_EQ(sort({2, 1}, 2), (V{1, 2}));
    // Only the first count elements.
    EXPECT_EQ(sort({3, 2, 1, 0}, 3), (V{1, 2, 3, 0}));
    // A count below 2, negative ones included, must leave the array as it was.
    for (std::int16_t count : {0, 1, -1, -32768}) EXPECT_EQ(sort({3, 2, 1}, count), (V{3, 2, 1})) << count;
}

TEST_F(Sorting, AgreesWithAReferenceSortOnRandomArraysOfEverySize) {
    std::mt19937 rng(31337);
    // A spread of 0 takes the full 16-bit range. Otherwise the values centre on zero: a spread of
    // 3 gives -1, 0 and 1.
    auto check = [&](std::size_t n, int spread) {
        V v(n);
        for (auto& x : v) x = static_cast<std::int16_t>(spread ? static_cast<int>(rng() % spread) - spread / 2 : rng());
        V expected = v;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(sort(v, static_cast<std::int16_t>(n)), expected) << n;
    };
    // Every size up to 1000, then sizes spread over the rest of the range.
    for (std::size_t n = 2; n <= 1000; ++n) check(n, 0);
    for (std::size_t n = 1001; n < 32767; n += 1 + rng() % 499) check(n, 0);
    check(32767, 0);
    check(32767, 3);  // many equal keys
}

TEST_F(Sorting, OrderedAndAdversarialInputs) {
    // The first two run from -16383 to 16383 and back. The last climbs from 0 to 16383, repeats
    // that peak and falls to 1, so its values come in pairs except for 0.
    V up(32767), down(32767), same(32767, 4), organ(32767);
    for (std::size_t k = 0; k < up.size(); ++k) {
        up[k] = static_cast<std::int16_t>(k - 16383);
        down[k] = static_cast<std::int16_t>(16383 - k);
        organ[k] = static_cast<std::int16_t>(k < 16384 ? k : 32767 - k);
    }
    for (const V* v : {&up, &down, &same, &organ}) {
        V expected = *v;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sort(*v, 32767), expected);
    }
}

}  // namespace
}  // namespace keel
