// DGETREC, DPUTREC, DRECDEL and DRECINS on record arrays in a far segment
// of random bytes, each call checked byte for byte over the whole segment
// against what it must leave.

#include <string>

#include "mem/mem_fixture.hpp"

namespace keel {
namespace {

class Records : public testing::MemTest {
  protected:
    std::uint16_t seg = 0;
    std::vector<std::uint8_t> before;  // the whole segment before the call

    void SetUp() override {
        MemTest::SetUp();
        seg = ds().new_far_block(0x10000);
        before = random_bytes(0x10000, 5);
        m->memory().write_block(seg, 0, before);
    }
    std::vector<std::uint8_t> segment() {
        std::vector<std::uint8_t> now(0x10000);
        m->memory().read_block(seg, 0, now);
        return now;
    }
    // The segment as it was, with the offsets from..from + n - 1 (wrapping)
    // holding what offsets src.. held before.
    std::vector<std::uint8_t> moved(std::uint16_t to, std::uint16_t from, std::uint16_t n) {
        std::vector<std::uint8_t> v = before;
        for (std::uint16_t i = 0; i < n; ++i)
            v[static_cast<std::uint16_t>(to + i)] = before[static_cast<std::uint16_t>(from + i)];
        return v;
    }
    std::string before_text(std::uint16_t from, std::uint16_t n) {
        std::string s;
        for (std::uint16_t i = 0; i < n; ++i)
            s += static_cast<char>(before[static_cast<std::uint16_t>(from + i)]);
        return s;
    }
    void records(std::string_view routine, std::uint16_t offset, std::int32_t record, std::int32_t length,
                 std::int32_t count) {
        call(routine, {in(seg), in(offset), in(record), in(length), in(count)});
    }
};

TEST_F(Records, GetAndPutCopyTheRecordThatTheStringsLengthDefines) {
    struct Case {
        std::uint16_t offset;
        std::int32_t record;
        std::uint16_t length, at;  // the record's first byte
    } cases[] = {
        {0x100, 3, 10, 0x100 + 20},                           // bytes 20 to 29 of the array
        {0x100, 1, 1, 0x100},       {0xFFF0, 2, 10, 0xFFFA},  // FFFAh-FFFFh, then 0000h-0003h
        {0x100, 0, 10, 0x100 - 10},                           // record 0 lies just below the array
        {0x8000, 2, 20000, 0xCE20},                           // the record's end wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " record " + std::to_string(c.record));
        StringRef s = str(std::string(c.length, '*'));
        call("DGETREC", {in(seg), in(c.offset), in(c.record), string_arg(s)});
        EXPECT_EQ(text(s), before_text(c.at, c.length));
        EXPECT_EQ(segment(), before);

        const std::vector<std::uint8_t> data = random_bytes(c.length, c.at);
        ds().assign(s, std::string(data.begin(), data.end()));
        call("DPUTREC", {in(seg), in(c.offset), in(c.record), string_arg(s)});
        std::vector<std::uint8_t> want = before;
        for (std::uint16_t i = 0; i < c.length; ++i) want[static_cast<std::uint16_t>(c.at + i)] = data[i];
        EXPECT_EQ(segment(), want);
        m->memory().write_block(seg, 0, before);
        ds().free_string(s);
    }
    StringRef empty = str("");
    call("DGETREC", {in(seg), in(0x100), in(3), string_arg(empty)});
    call("DPUTREC", {in(seg), in(0x100), in(3), string_arg(empty)});
    EXPECT_EQ(segment(), before);
}

TEST_F(Records, DeleteAndInsertMoveTheStatedByteRanges) {
    struct Case {
        const char* what;
        std::uint16_t offset;
        std::int32_t record, length, count;
        // The move both make, in array bytes: DRECDEL's source is DRECINS's
        // destination.
        std::uint16_t high, low, bytes;
    } cases[] = {
        {"record 2 of 5, 4 bytes each", 0x100, 2, 4, 5, 8, 4, 12},
        {"record 1 of 1000, 32 bytes each", 0x200, 1, 32, 1000, 32, 0, 31968},
        {"an array that wraps at FFFFh", 0xFFF8, 1, 4, 5, 4, 0, 16},
        {"record = count", 0x100, 5, 4, 5, 0, 0, 0},
        {"the only record", 0x100, 1, 4, 1, 0, 0, 0},
        {"no records", 0x100, 1, 4, 0, 0, 0, 0},
        {"records of no length", 0x100, 2, 0, 5, 0, 0, 0},
        // Outside 1 to count the byte count would wrap to most of the
        // segment: such a call moves nothing.
        {"record 0", 0x100, 0, 4, 5, 0, 0, 0},
        {"record past the count", 0x100, 6, 4, 5, 0, 0, 0},
        {"record -1", 0x100, -1, 4, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto high = static_cast<std::uint16_t>(c.offset + c.high);
        const auto low = static_cast<std::uint16_t>(c.offset + c.low);
        records("DRECDEL", c.offset, c.record, c.length, c.count);
        EXPECT_EQ(segment(), moved(low, high, c.bytes));
        m->memory().write_block(seg, 0, before);
        records("DRECINS", c.offset, c.record, c.length, c.count);
        EXPECT_EQ(segment(), moved(high, low, c.bytes));
        m->memory().write_block(seg, 0, before);
    }
}

TEST_F(Records, AnInsertOpensAGapThatPutFills) {
    // Five records "AAAA" .. "EEEE"; insert at 2 and put "ZZZZ" there.
    std::string array;
    for (char ch = 'A'; ch <= 'E'; ++ch) array += std::string(4, ch);
    put_bytes(seg, 0x40, std::vector<std::uint8_t>(array.begin(), array.end()));
    records("DRECINS", 0x40, 2, 4, 5);
    call("DPUTREC", {in(seg), in(0x40), in(2), string_arg(str("ZZZZ"))});
    const std::vector<std::uint8_t> after = bytes(seg, 0x40, 20);
    EXPECT_EQ(std::string(after.begin(), after.end()), "AAAAZZZZBBBBCCCCDDDD");
    records("DRECDEL", 0x40, 1, 4, 5);
    const std::vector<std::uint8_t> deleted = bytes(seg, 0x40, 20);
    EXPECT_EQ(std::string(deleted.begin(), deleted.end()), "ZZZZBBBBCCCCDDDDDDDD");
}

}  // namespace
}  // namespace keel
