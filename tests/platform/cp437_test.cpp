/*
 * Checks the code page 437 table in both directions, from code to Unicode and back, and the UTF-8
 * made from it. Selected glyphs pin the table to known values, while a pass over the codes finds
 * duplicates and failed round trips.
 */
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

#include <set>

namespace keel {
namespace {

TEST(Cp437, KnownGlyphsAcrossTheTable) {
    struct Case {
        int code;
        char32_t cp;
    } cases[] = {{0x01, 0x263A}, {0x03, 0x2665}, {0x0D, 0x266A}, {0x18, 0x2191}, {0x1A, 0x2192},
                 {0x41, U'A'},   {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591},
                 {0xB3, 0x2502}, {0xC9, 0x2554}, {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE1, 0x00DF},
                 {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
    for (const Case& c : cases) EXPECT_EQ(kCp437[c.code], c.cp) << std::hex << c.code;
}

TEST(Cp437, EveryCodeButZeroHasItsOwnGlyphAndMapsBack) {
    std::set<char32_t> seen;
    // Code 0 is left out because it shows as a blank, like 20h, and one character cannot map back
    // to two codes.
    for (int c = 1; c < 256; ++c) {
        EXPECT_TRUE(seen.insert(kCp437[c]).second) << "duplicate at " << std::hex << c;
        EXPECT_EQ(cp437_from_unicode(kCp437[c]), c) << std::hex << c;
    }
    EXPECT_EQ(kCp437[0], U' ');
    EXPECT_EQ(cp437_from_unicode(0x4E2D), std::nullopt);  // not in the set
}

TEST(Cp437, Utf8Encoding) {
    EXPECT_EQ(cp437_utf8(0x41), "A");
    EXPECT_EQ(cp437_utf8(0x82), "\xC3\xA9");          // e acute, two bytes
    EXPECT_EQ(cp437_utf8(0xC9), "\xE2\x95\x94");      // double box corner, three bytes
    // No glyph of the code page needs four bytes, so append_utf8 is called directly for that
    // length.
    std::string four;
    append_utf8(four, 0x1F600);
    EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace keel
