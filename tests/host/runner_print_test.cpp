// PRINT on the screen as QuickBASIC's run time prints: its own cursor that
// wraps once, no blank line after a line of exactly the width, no scroll
// for a line ended by ; that fills the bottom row, zones, TAB and SPC, the
// rows of VIEW PRINT, and WIDTH's rows on each adapter.

#include <gmock/gmock.h>

#include <sstream>
#include <vector>

#include "platform/config.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

// The final screen's rows.
std::vector<std::string> screen(const std::string& source, const char* adapter = "vga") {
    RunOptions o = testing::runner_options(source);
    // PRINT has to go to the screen here, because wrapping and scrolling happen there; the text
    // dump then brings the finished rows back in r.out.
    o.print = PrintTarget::kScreen;
    o.dump = ScreenDump::kText;
    apply_setting(o.config, std::string("video.adapter=") + adapter);
    const testing::RunResult r = testing::run_with(o);
    // EXPECT rather than ASSERT: a fatal assertion needs a function returning void, and this one
    // returns the rows.
    EXPECT_EQ(r.err, "") << source;
    std::vector<std::string> rows;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

struct Case {
    const char* name;
    const char* source;
    std::vector<std::pair<int, std::string>> rows;  // row (from 1) and its text
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Print : public ::testing::TestWithParam<Case> {};

TEST_P(Print, CursorAsQuickBasic) {
    const std::vector<std::string> rows = screen(GetParam().source);
    for (const auto& [row, text] : GetParam().rows) {
        // Rows count from 1 and the vector from 0. The assertion is fatal so that a short dump
        // ends the test before the index below runs past the end.
        ASSERT_LE(static_cast<std::size_t>(row), rows.size()) << GetParam().source;
        EXPECT_EQ(rows[static_cast<std::size_t>(row - 1)], text) << "row " << row;
    }
}

// These stand before kCases because both are built at start-up in order of definition, and kCases
// copies them.
const std::string k80(80, 'x'), k40(40, 'y');

// Expected rows carry no trailing blanks, so PRINT 4 shows as " 4". Zones are 14 columns wide: "a"
// lands in column 15 and -2 in 29. TAB(2) after "abc" lies behind the cursor and moves to the next
// row; TAB(45) at 40 columns means column 5. After 78 dashes " 12345" needs six columns, so it
// moves down whole. VIEW PRINT 3 TO 5 has three rows, and the newline after 5 leaves 4, 5 and a
// blank.
const Case kCases[] = {
    {"full_line_no_blank", "CLS: PRINT STRING$(80, \"x\"): PRINT \"next\"", {{1, k80}, {2, "next"}}},
    {"wraps_once", "CLS: PRINT STRING$(81, \"x\"); \"z\"", {{1, k80}, {2, "xz"}, {3, ""}}},
    {"full_bottom_row_does_not_scroll",
     "CLS: PRINT \"top\": LOCATE 25, 1: PRINT STRING$(80, \"x\");",
     {{1, "top"}, {25, k80}}},
    {"newline_on_bottom_row_scrolls",
     "CLS: PRINT \"top\": PRINT \"second\": LOCATE 25, 1: PRINT \"last\"",
     {{1, "second"}, {24, "last"}, {25, ""}}},
    {"full_bottom_row_then_more_scrolls",
     "CLS: PRINT \"top\": LOCATE 25, 1: PRINT STRING$(80, \"x\"); \"!\";",
     {{24, k80}, {25, "!"}}},
    {"locate_row_25",
     "CLS: LOCATE 25, 78: PRINT \"abc\";",
     {{1, ""}, {24, ""}, {25, std::string(77, ' ') + "abc"}}},
    {"zones_tab_spc",
     "CLS: PRINT 1, \"a\", -2: PRINT TAB(5); \"t\"; SPC(3); \"s\": PRINT \"abc\"; TAB(2); \"w\"",
     {{1, " 1            a             -2"}, {2, "    t   s"}, {3, "abc"}, {4, " w"}}},
    {"number_does_not_split",
     "CLS: PRINT STRING$(78, \"-\"); 12345",
     {{1, std::string(78, '-')}, {2, " 12345"}}},
    {"forty_columns",
     "WIDTH 40: PRINT STRING$(40, \"y\"): PRINT \"n\"; TAB(45); \"t\"",
     {{1, k40}, {2, "n   t"}, {3, ""}}},
    {"view_print_scrolls_its_rows",
     "CLS: PRINT \"title\": LOCATE 12: PRINT \"foot\"\nVIEW PRINT 3 TO 5\n"
     "FOR i = 1 TO 5: PRINT i: NEXT",
     {{1, "title"}, {2, ""}, {3, " 4"}, {4, " 5"}, {5, ""}, {6, ""}, {12, "foot"}}},
    {"view_print_cls",
     "PRINT \"a\": PRINT \"b\": PRINT \"c\": VIEW PRINT 2 TO 3: CLS: PRINT \"in\"",
     {{1, "a"}, {2, "in"}, {3, ""}}},
};

INSTANTIATE_TEST_SUITE_P(Runner, Print, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(RunnerPrint, WidthRowsByAdapter) {
    // Sixty lines overrun even 50 rows, so each screen scrolls; the row left blank by the last
    // newline still counts in the size.
    const char* fill = "FOR i = 1 TO 60: PRINT i: NEXT";
    EXPECT_EQ(screen(std::string("WIDTH 80, 43: ") + fill).size(), 43u);
    EXPECT_EQ(screen(std::string("WIDTH 80, 43: ") + fill, "ega").size(), 43u);
    EXPECT_EQ(screen(std::string("WIDTH 80, 50: ") + fill).size(), 50u);
    EXPECT_EQ(screen(std::string("WIDTH 80, 50: WIDTH 80, 25: ") + fill).size(), 25u);
    // A full bottom row of 43 does not scroll either.
    const std::vector<std::string> rows =
        screen("WIDTH 80, 43: PRINT \"top\": LOCATE 43, 1: PRINT STRING$(80, \"x\");");
    // One scroll would push "top" off the screen and leave the x's in rows[41], row 42.
    EXPECT_EQ(rows[0], "top");
    EXPECT_EQ(rows[42], k80);
    RunOptions o = testing::runner_options("WIDTH 80, 50");
    apply_setting(o.config, "video.adapter=ega");
    EXPECT_THAT(testing::run_with(o).err, ::testing::HasSubstr("T.BAS:1: Illegal function call"));
    // The same options are used again: the new adapter replaces ega, and CGA refuses even 43 rows.
    apply_setting(o.config, "video.adapter=cga");
    o.source = "WIDTH 80, 43";
    EXPECT_THAT(testing::run_with(o).err, ::testing::HasSubstr("T.BAS:1: Illegal function call"));
}

}  // namespace
}  // namespace keel
