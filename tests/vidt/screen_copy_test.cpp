/*
 * Copies whole pages and rectangles between video memory and a buffer, on a colour and a
 * monochrome adapter, and checks every byte that should or should not change. The tests start from
 * a scrambled screen, call a routine by name through the host, then compare the buffer with the
 * page, and video memory with a snapshot into which the expected cells were written. Canary words
 * next to the buffer show stray stores. The record of status port reads builds up across calls, so
 * it has to be cleared before the calls whose waits are counted.
 */
#include <random>

#include "support/video_fixture.hpp"

namespace keel {
namespace {

using A = Argument;
using testing::Adapter;

constexpr std::uint16_t kBufferSegment = 0x5000;
// Not 0, so that the leading canary word fits below the buffer, at 00FEh in the same segment.
constexpr std::uint16_t kBufferOffset = 0x0100;
constexpr std::uint16_t kCanary = 0xA55A;

class ScreenCopy : public testing::VideoTest, public ::testing::WithParamInterface<Adapter> {
  protected:
    void SetUp() override {
        power_on_video(GetParam());
        scramble_screen(11);
    }
    // The page a call really works on when it is given this page number. Expected offsets must go
    // through here, or on monochrome they would point at a page the routine leaves alone.
    int page_used(int page) const { return colour() ? page : 0; }

    // A far buffer of cells with a canary word on each side.
    void guard_buffer(std::uint16_t segment, std::uint16_t offset, std::uint32_t cells) {
        // The filling takes in both canary words, hence the 4 extra bytes: 2000 cells at 0100h
        // fill 4004 bytes from 00FEh, with the second canary at 10A0h. It also wipes what an
        // earlier round left in the buffer, so old data cannot pass for a fresh copy.
        m->memory().fill(segment, static_cast<std::uint16_t>(offset - 2), 2 * cells + 4, 0xEE);
        m->memory().write16(segment, static_cast<std::uint16_t>(offset - 2), kCanary);
        m->memory().write16(segment, static_cast<std::uint16_t>(offset + 2 * cells), kCanary);
    }
    void expect_guards(std::uint16_t segment, std::uint16_t offset, std::uint32_t cells) {
        EXPECT_EQ(m->memory().read16(segment, static_cast<std::uint16_t>(offset - 2)), kCanary);
        EXPECT_EQ(m->memory().read16(segment, static_cast<std::uint16_t>(offset + 2 * cells)), kCanary);
    }
    std::vector<std::uint8_t> bytes(std::uint16_t segment, std::uint16_t offset, std::uint32_t count) {
        std::vector<std::uint8_t> v(count);
        m->memory().peek_block(segment, offset, v);
        return v;
    }
    std::vector<std::uint8_t> page_bytes(int page) {
        return bytes(video_segment(), cell_offset(1, 1, page_used(page)), 4000);
    }
    // Integer arguments are signed 16-bit values, so an offset such as FF00h is passed as -256,
    // which has the same bits.
    Argument seg(std::uint16_t s) { return i(static_cast<std::int16_t>(s)); }
};

// Full screens: the array and the segment:offset forms, both paths, a page
// other than 0 (ignored on monochrome); the page comes back exactly and
// nothing else changes.
TEST_P(ScreenCopy, FullScreenSaveAndRestore) {
    for (int fast : {1, 0}) {
        for (bool far_form : {false, true}) {
            const int page = 1;
            const std::vector<std::uint8_t> original = video_snapshot();
            const std::vector<std::uint8_t> shown = page_bytes(page);
            // Allocated in both forms, though only the array form copies into it, so that the
            // release at the end of the round needs no condition.
            HostArray array = ds().new_far_array(2, 2000);
            const std::uint16_t bseg = far_form ? kBufferSegment : array.data.segment;
            const std::uint16_t boff = far_form ? kBufferOffset : array.data.offset;
            if (far_form) guard_buffer(bseg, boff, 2000);
            if (far_form)
                host->call("DSCRSAVE", {seg(bseg), seg(boff), i(page), i(fast)});
            else
                host->call("SCRSAVE", {A::array(array), i(page), i(fast)});
            EXPECT_EQ(bytes(bseg, boff, 4000), shown);
            EXPECT_TRUE(video_snapshot() == original);

            // Other contents on the screen make a restore that stores nothing, or only part of the
            // page, show up. The snapshot taken next is the base for the expected image.
            scramble_screen(99);
            const std::vector<std::uint8_t> scrambled = video_snapshot();
            // Drops the reads made during the save. The watch then lets each later read tell how
            // many of the page's 2000 cells had changed by that time.
            status.clear();
            status.watch(video_segment(), cell_offset(1, 1, page_used(page)), 2000);
            if (far_form)
                host->call("DSCRREST", {seg(bseg), seg(boff), i(page), i(fast)});
            else
                host->call("SCRREST", {A::array(array), i(page), i(fast)});
            EXPECT_EQ(page_bytes(page), shown);
            std::vector<std::uint8_t> expected = scrambled;
            for (std::uint16_t k = 0; k < 4000; ++k)
                expect_byte(expected, static_cast<std::uint16_t>(cell_offset(1, 1, page_used(page)) + k),
                            shown[k]);
            EXPECT_TRUE(video_snapshot() == expected);
            if (far_form) expect_guards(bseg, boff, 2000);

            // The wait: before each word on colour with the flag 0, never on
            // monochrome or with the flag set.
            if (colour() && fast == 0) {
                const auto waits = status.waits();
                ASSERT_EQ(waits.size(), 2000u);
                bool in_order = true;
                // Wait number k, counted from 0, comes before word k is stored, so at most k cells
                // can have changed by then. It may be fewer, as a cell can hold the same word
                // before and after the restore.
                for (std::size_t k = 0; k < waits.size(); ++k)
                    for (const auto& read : waits[k]) in_order &= read.changed_cells <= k;
                EXPECT_TRUE(in_order);
                // A wait starts with interrupts on and ends with them off, so that no interrupt
                // can come between the retrace and the store.
                EXPECT_TRUE(waits[0].front().interrupts_enabled);
                EXPECT_FALSE(waits[0].back().interrupts_enabled);
            } else {
                EXPECT_TRUE(status.reads().empty());
            }
            EXPECT_TRUE(m->interrupts_enabled());
            ds().free_far_array(array);
            put_cell(1, 1, 0);  // so that the next round starts from other contents
            // The four rounds start from screens scrambled with 11, 12, 13 and 11, so no two
            // neighbouring rounds save the same page.
            scramble_screen(11 + fast + far_form);
        }
    }
}

// Only 256 bytes fit between FF00h and the end of the segment. The other 3744 of the page's 4000
// bytes must go on at offset 0 of the same segment, so the buffer is read back in two pieces and
// joined.
TEST_P(ScreenCopy, FarBufferWrapsInsideItsSegment) {
    const std::vector<std::uint8_t> shown = page_bytes(0);
    host->call("DSCRSAVE", {seg(kBufferSegment), seg(0xFF00), i(0), i(1)});
    std::vector<std::uint8_t> got = bytes(kBufferSegment, 0xFF00, 256);
    const std::vector<std::uint8_t> rest = bytes(kBufferSegment, 0, 4000 - 256);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, shown);
    EXPECT_EQ(m->memory().read8(linear(kBufferSegment + 0x1000, 0)),
              0);  // nothing carried into the next segment
}

TEST_P(ScreenCopy, RectanglesCopyRowByRow) {
    struct Case {
        // Source corners are 1-based and inclusive, and to_r, to_c is the top left corner of the
        // target. The target must fit on 25 rows of 80: the 3 by 5 block put at 20,70 ends at
        // 22,74.
        int r1, c1, r2, c2, to_r, to_c;
    } cases[] = {{2, 3, 4, 7, 2, 3}, {2, 3, 4, 7, 20, 70}, {1, 1, 25, 80, 1, 1}, {25, 80, 25, 80, 1, 1}};
    for (int fast : {1, 0})
        for (bool far_form : {false, true})
            for (const Case& c : cases) {
                const int h = c.r2 - c.r1 + 1, w = c.c2 - c.c1 + 1;
                const auto cells = static_cast<std::uint32_t>(h * w);
                // Two elements more than the rectangle needs, one for the canary on each side.
                HostArray array = ds().new_far_array(2, cells + 2);
                const std::uint16_t bseg = far_form ? kBufferSegment : array.data.segment;
                const std::uint16_t boff =
                    static_cast<std::uint16_t>(far_form ? kBufferOffset : array.data.offset + 2);
                guard_buffer(bseg, boff, cells);
                // Describes the same storage one element further on, so that the routine's element
                // 0 is the first cell after the canary. The original array is kept, because that
                // is what gets freed.
                const HostArray view{array.record, {boff, bseg}, 2, cells};
                m->memory().write16(ds().segment(), view.record.offset, boff);  // element 0 after the guard

                // Cleared once for both calls, so the number checked at the end covers the get and
                // the put together: 30 waits for a block of 15 cells.
                status.clear();
                auto corners = [&](int r1, int c1) {
                    return std::vector<Argument>{i(r1), i(c1), i(r1 + h - 1), i(c1 + w - 1), i(1), i(fast)};
                };
                std::vector<Argument> get_args = far_form ? std::vector<Argument>{seg(bseg), seg(boff)}
                                                          : std::vector<Argument>{A::array(view)};
                // Copied before the corners are added, so that the put reads the very buffer the
                // get has filled.
                std::vector<Argument> put_args = get_args;
                for (const Argument& a : corners(c.r1, c.c1)) get_args.push_back(a);
                for (const Argument& a : corners(c.to_r, c.to_c)) put_args.push_back(a);
                host->call(far_form ? "DGETSCREEN" : "GETSCREEN", get_args);
                std::vector<std::uint16_t> block;
                for (int r = 0; r < h; ++r)
                    for (int k = 0; k < w; ++k) block.push_back(cell(c.r1 + r, c.c1 + k, page_used(1)));
                for (std::uint32_t k = 0; k < cells; ++k)
                    ASSERT_EQ(m->memory().read16(bseg, static_cast<std::uint16_t>(boff + 2 * k)), block[k])
                        << k;
                expect_guards(bseg, boff, cells);

                // Taken after the get and before the put, so that it differs from the final screen
                // by the target cells alone.
                std::vector<std::uint8_t> expected = video_snapshot();
                for (int r = 0; r < h; ++r)
                    for (int k = 0; k < w; ++k)
                        expect_cell(expected, cell_offset(c.to_r + r, c.to_c + k, page_used(1)),
                                    block[static_cast<std::size_t>(r * w + k)]);
                host->call(far_form ? "DPUTSCREEN" : "PUTSCREEN", put_args);
                EXPECT_TRUE(video_snapshot() == expected)
                    << c.r1 << "," << c.c1 << " to " << c.to_r << "," << c.to_c;
                if (colour() && fast == 0)
                    EXPECT_EQ(status.waits().size(),
                              2 * cells);  // one for each cell read, one for each stored
                else
                    EXPECT_TRUE(status.reads().empty());
                ds().free_far_array(array);
            }
}

TEST_P(ScreenCopy, RectanglesUse160ByteRowsWhateverTheMode) {
    // The BIOS data now says 40 columns. A routine that took its row length from there would step
    // 80 bytes instead of 160 and find row 3 in the wrong place.
    m->memory().write16(layout::kBiosDataSegment, KEEL_BDA(video_columns), 40);
    HostArray array = ds().new_far_array(2, 4);
    host->call("GETSCREEN", {A::array(array), i(2), i(1), i(3), i(2), i(0), i(1)});
    // The 2 by 2 block is stored row by row without gaps, so row 3 begins at element 2, which is
    // byte 4.
    EXPECT_EQ(m->memory().read16(array.data.segment, 0 + array.data.offset), cell(2, 1));
    EXPECT_EQ(m->memory().read16(array.data.segment, static_cast<std::uint16_t>(array.data.offset + 4)),
              cell(3, 1));
}

TEST_P(ScreenCopy, RectangleOfNoRowsOrColumnsCopiesNothing) {
    const std::vector<std::uint8_t> before = video_snapshot();
    // With no cells the two canaries touch, at 00FEh and 0100h, so even a single cell stored by
    // the get would overwrite the second one.
    guard_buffer(kBufferSegment, kBufferOffset, 0);
    // Three empty shapes: rows 5 to 4, columns 5 to 4, then both. Each gives a size of 4 - 5 + 1 =
    // 0, which a loop that tests its count only after the first copy would get wrong.
    host->call("DPUTSCREEN", {seg(kBufferSegment), seg(kBufferOffset), i(5), i(5), i(4), i(9), i(0), i(0)});
    host->call("DPUTSCREEN", {seg(kBufferSegment), seg(kBufferOffset), i(5), i(5), i(9), i(4), i(0), i(0)});
    host->call("DGETSCREEN", {seg(kBufferSegment), seg(kBufferOffset), i(5), i(5), i(4), i(4), i(0), i(0)});
    EXPECT_TRUE(video_snapshot() == before);
    expect_guards(kBufferSegment, kBufferOffset, 0);
}

INSTANTIATE_TEST_SUITE_P(Adapters, ScreenCopy, ::testing::Values(Adapter::kColour, Adapter::kMono),
                         testing::adapter_name);

}  // namespace
}  // namespace keel
