/*
 * Checks SCRUNCH and UNSCRUNCH, which turn a 4000-byte text screen into a run-length stream and
 * back. The stream holds the 2000 character bytes first and then the 2000 attribute bytes, each
 * part encoded on its own. Expected streams are either written out by hand or come from
 * reference_stream, a plain encoder that works without the machine. The two calls share emulated
 * memory: scrunch leaves its stream at kStreamSegment and unscrunch expands whatever is there, so
 * a round trip needs them in that order.
 */
#include <random>

#include "support/video_fixture.hpp"

namespace keel {
namespace {

using testing::Adapter;
using Bytes = std::vector<std::uint8_t>;

// These segments lie 1000h paragraphs apart, so each has 64 KiB to itself and filling one with
// canaries leaves the others alone.
constexpr std::uint16_t kScreenSegment = 0x5000;
constexpr std::uint16_t kStreamSegment = 0x6000;
constexpr std::uint16_t kOutSegment = 0x7000;
constexpr std::uint8_t kCanaryByte = 0xCC;

// The encoder as the format describes it, value by value: a count of
// further copies of the previous value, a repeat of 255 written whenever it
// reaches 255, and the pending count written when the value changes and at
// the end of each part.
Bytes reference_stream(const Bytes& screen) {
    Bytes out;
    auto literal = [&](std::uint8_t v) {
        out.push_back(v);
        // FFh introduces a repeat, so a literal FFh is marked by a count of 0, which flush never
        // writes for a repeat.
        if (v == 0xFF) out.push_back(0);
    };
    for (std::size_t part = 0; part < 2; ++part) {
        // No byte equals -1, so each part opens with a literal even if its first value is the one
        // the characters ended on.
        int previous = -1;
        unsigned k = 0;
        auto flush = [&] {
            // A repeat takes two bytes, as two plain literals do, so it starts to pay at three
            // copies. FFh keeps the same threshold although each of its literals takes two bytes.
            if (k >= 3)
                out.insert(out.end(), {0xFF, static_cast<std::uint8_t>(k)});
            else
                for (unsigned j = 0; j < k; ++j) literal(static_cast<std::uint8_t>(previous));
            k = 0;
        };
        for (std::size_t c = 0; c < 2000; ++c) {
            const std::uint8_t v = screen[2 * c + part];
            if (v == previous) {
                if (++k == 255) {
                    out.insert(out.end(), {0xFF, 0xFF});
                    // The previous value is kept, so the run goes on: of 257 equal values one is a
                    // literal, 255 fill the repeat and the last is pending again, to be flushed as
                    // a literal.
                    k = 0;
                }
            } else {
                // The pending copies are of the old value, so they must go out before previous
                // changes.
                flush();
                literal(v);
                previous = v;
            }
        }
        flush();
    }
    return out;
}

Bytes repeats(std::size_t count) {
    Bytes b;
    for (std::size_t k = 0; k < count; ++k) b.insert(b.end(), {0xFF, 0xFF});
    return b;
}
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

class Scrunch : public testing::VideoTest {
  protected:
    void SetUp() override { power_on_video(Adapter::kColour); }

    void put_screen(std::uint16_t segment, std::uint16_t offset, const Bytes& screen) {
        m->memory().write_block(segment, offset, screen);
    }
    Bytes read(std::uint16_t segment, std::uint16_t offset, std::size_t n) {
        Bytes b(n);
        m->memory().peek_block(segment, offset, b);
        return b;
    }
    // Compresses the screen at seg:off; the stream goes to kStreamSegment,
    // which is filled with canary bytes first.
    Bytes scrunch(std::uint16_t segment, std::uint16_t offset) {
        m->memory().fill(kStreamSegment, 0, 0x10000, kCanaryByte);
        // A length left at -1 reads back as FFFFh and fails the limit below.
        IntegerRef length = integer(-1);
        host->call("SCRUNCH",
                   {i(static_cast<std::int16_t>(segment)), i(static_cast<std::int16_t>(offset)),
                    i(static_cast<std::int16_t>(kStreamSegment)), i(0), Argument::integer(length)});
        const auto n = static_cast<std::uint16_t>(get(length));
        // 4000 values of at most two bytes each, an escaped FFh being the longest, give the bound
        // of 8000.
        EXPECT_LE(n, 8000);
        EXPECT_EQ(m->memory().read8(kStreamSegment, n), kCanaryByte) << "written past the reported length";
        return read(kStreamSegment, 0, n);
    }
    // Expands the stream at kStreamSegment:0 into kOutSegment:0100h, with
    // canaries around the 4000 bytes.
    Bytes unscrunch() {
        m->memory().fill(kOutSegment, 0, 0x10000, kCanaryByte);
        host->call("UNSCRUNCH", {i(static_cast<std::int16_t>(kOutSegment)), i(0x100),
                                 i(static_cast<std::int16_t>(kStreamSegment)), i(0)});
        EXPECT_EQ(m->memory().read8(kOutSegment, 0xFF), kCanaryByte);
        EXPECT_EQ(m->memory().read8(kOutSegment, 0x100 + 4000), kCanaryByte);
        return read(kOutSegment, 0x100, 4000);
    }
};

// A screen whose character part is the given cells (the rest char_fill) and
// whose attributes are all attr.
Bytes screen_of(Bytes chars, std::uint8_t char_fill, std::uint8_t attr) {
    Bytes s(4000);
    // Pads the given characters to the 2000 cells of an 80x25 screen.
    chars.resize(2000, char_fill);
    for (std::size_t k = 0; k < 2000; ++k) s[2 * k] = chars[k], s[2 * k + 1] = attr;
    return s;
}

TEST_F(Scrunch, StreamsOfTheEdgeCasesAreExact) {
    // 2000 equal bytes are a literal and 1999 copies: 7 x 255 = 1785, and 214 (D6h) left over. In
    // the cases below, characters placed before the fill shorten that last count: one FFh leaves
    // 1998 copies and so D5h.
    const Bytes blank_attrs = join({{0x07}, repeats(7), {0xFF, 0xD6}});
    struct Case {
        const char* what;
        Bytes screen, stream;
    } cases[] = {
        {"blank screen", screen_of({}, ' ', 0x07), join({{0x20}, repeats(7), {0xFF, 0xD6}, blank_attrs})},
        {"FFh is escaped", screen_of({0xFF}, ' ', 0x07),
         join({{0xFF, 0x00, 0x20}, repeats(7), {0xFF, 0xD5}, blank_attrs})},
        {"two equal bytes are two literals", screen_of({'A', 'A'}, 'B', 0x07),
         join({{'A', 'A', 'B'}, repeats(7), {0xFF, 0xD4}, blank_attrs})},
        {"two FFh are two escaped literals", screen_of({0xFF, 0xFF}, 'B', 0x07),
         join({{0xFF, 0, 0xFF, 0, 'B'}, repeats(7), {0xFF, 0xD4}, blank_attrs})},
        {"four equal bytes are a literal and a repeat of 3", screen_of({'A', 'A', 'A', 'A'}, 'B', 0x07),
         join({{'A', 0xFF, 0x03, 'B'}, repeats(7), {0xFF, 0xD2}, blank_attrs})},
        {"a run of 256 ends on a full repeat", screen_of(Bytes(256, 'A'), 'B', 0x07),
         join({{'A'}, repeats(1), {'B'}, repeats(6), {0xFF, 0xD5}, blank_attrs})},
        {"a run of 257 keeps counting after the full repeat", screen_of(Bytes(257, 'A'), 'B', 0x07),
         join({{'A'}, repeats(1), {'A', 'B'}, repeats(6), {0xFF, 0xD4}, blank_attrs})},
        {"the attribute part starts with a literal", screen_of({}, 0x07, 0x07),
         join({{0x07}, repeats(7), {0xFF, 0xD6}, blank_attrs})},
    };
    for (const Case& c : cases) {
        put_screen(kScreenSegment, 0, c.screen);
        EXPECT_EQ(scrunch(kScreenSegment, 0), c.stream) << c.what;
        EXPECT_EQ(unscrunch(), c.screen) << c.what;
    }
    // Each part takes 1 + 14 + 2 = 17 bytes.
    EXPECT_EQ(cases[0].stream.size(), 34u);
}

TEST_F(Scrunch, RandomScreensRoundTripAndMatchTheReferenceEncoder) {
    // The fixed seed makes the screens the same in each run, so the n printed on a failure
    // identifies one.
    std::mt19937 rng(2024);
    const std::uint8_t alphabet[] = {0x20, 0xFF, 0x00, 0x07, 0x41, 0xFE, 0x1F};
    for (int n = 0; n < 120; ++n) {
        Bytes screen(4000);
        const int style = n % 3;
        if (style == 0) {
            for (auto& b : screen) b = static_cast<std::uint8_t>(rng());
        } else {
            // Runs of random length, shorter ones for style 1.
            for (int part = 0; part < 2; ++part)
                for (std::size_t k = 0; k < 2000;) {
                    const std::uint8_t v = alphabet[rng() % std::size(alphabet)];
                    // Lengths of 1 to 6 fall on both sides of the threshold of three copies;
                    // lengths up to 700 go past the full repeat of 255. Neighbouring runs may draw
                    // the same value and merge.
                    std::size_t len = 1 + rng() % (style == 1 ? 6 : 700);
                    for (; len > 0 && k < 2000; --len, ++k)
                        screen[2 * k + static_cast<std::size_t>(part)] = v;
                }
        }
        put_screen(kScreenSegment, 0x0010, screen);
        const Bytes stream = scrunch(kScreenSegment, 0x0010);
        ASSERT_EQ(stream, reference_stream(screen)) << n;
        ASSERT_EQ(unscrunch(), screen) << n;
    }
}

TEST_F(Scrunch, ReadsAScreenInPiecesAcrossAPageBoundaryAndTheSegmentWrap) {
    std::mt19937 rng(7);
    Bytes screen(4000);
    for (std::size_t k = 0; k < 4000; ++k)
        screen[k] = static_cast<std::uint8_t>(k % 300 < 200 ? rng() % 3 : k);
    // 4FFFh:3F00h crosses from one 16 KiB page into the next; 5000h:FF00h
    // wraps to 5000h:0000h after 256 bytes.
    const std::pair<std::uint16_t, std::uint16_t> places[] = {{0x4FFF, 0x3F00}, {kScreenSegment, 0xFF00}};
    // The first place meets the page boundary at linear 54000h, 272 bytes into the screen. In the
    // second, an address that failed to wrap would reach 60000h, which is kStreamSegment and holds
    // canaries by the time SCRUNCH reads.
    for (const auto& [segment, offset] : places) {
        put_screen(segment, offset, screen);
        EXPECT_EQ(scrunch(segment, offset), reference_stream(screen)) << std::hex << segment << ':' << offset;
        EXPECT_EQ(unscrunch(), screen);
    }
}

TEST_F(Scrunch, WorksOnAVideoPageDirectly) {
    scramble_screen(5);
    // 800 equal cells among random ones give both parts a run longer than three full repeats.
    for (int k = 100; k < 900; ++k) put_cell(1 + k / 80, 1 + k % 80, 0x1FB0);
    const Bytes page = read(video_segment(), 0, 4000);
    const Bytes stream = scrunch(video_segment(), 0);
    EXPECT_EQ(stream, reference_stream(page));
    // And back onto page 1.
    host->call("UNSCRUNCH", {i(static_cast<std::int16_t>(video_segment())), i(4096),
                             i(static_cast<std::int16_t>(kStreamSegment)), i(0)});
    // Page 1 starts at 4096, not 4000, because an 80x25 page is padded to 4 KiB.
    EXPECT_EQ(read(video_segment(), 4096, 4000), page);
}

TEST_F(Scrunch, RepeatPastTheEndOfAPartStaysInsideTheScreen) {
    // Characters: 'A' and 8 x 255 more copies (2041 values), then the
    // attribute part.
    const Bytes stream = join({{'A'}, repeats(8), {0x07}, repeats(7), {0xFF, 0xD6}});
    // The stream is written directly because the encoder cannot produce it: a part there ends at
    // 2000 values. The last repeat runs 41 values over, and these must be dropped, neither
    // spilling into the attributes nor replacing the 07h literal that comes next.
    m->memory().write_block(kStreamSegment, 0, stream);
    EXPECT_EQ(unscrunch(), screen_of({}, 'A', 0x07));
}

}  // namespace
}  // namespace keel
