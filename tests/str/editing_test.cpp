/*
 * Checks the routines that edit a string without changing its length: deleting or inserting at a
 * position, reversing, rotating, replacing a character and translating through a table. The
 * helpers make a string in the machine, call the routine on it and read it back. Where a routine
 * moves bytes about, the test also compares the bytes on either side of the text before and after
 * the call.
 */
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Editing : public testing::MachineTest {
protected:
    std::string at(std::string_view routine, std::string_view data, std::int16_t position) {
        StringRef s = str(data);
        host->call(routine, {A::string(s), A::integer(integer(position))});
        return text(s);
    }
    std::string one(std::string_view routine, std::string_view data) {
        StringRef s = str(data);
        host->call(routine, {A::string(s)});
        return text(s);
    }
    // The bytes just before and after a string's text, to see that nothing
    // outside it is written.
    std::string around(StringRef s) {
        // The casts keep both offsets to 16 bits, as addresses within the segment are.
        TextBlock t = s.text(*m);
        std::uint8_t before = m->memory().read8(t.segment, static_cast<std::uint16_t>(t.offset - 1));
        std::uint8_t after = m->memory().read8(t.segment, static_cast<std::uint16_t>(t.offset + t.length));
        return {static_cast<char>(before), static_cast<char>(after)};
    }
};

// Deleting closes the gap and puts a space at the end: \"abcd\" less position 2 is \"acd \".
// Inserting puts a space at the position and pushes the last character off: \"a bc\". Positions
// count from 1, and 0, -1 or one past the end change nothing.
TEST_F(Editing, DeleteAndInsertOnePosition) {
    struct Row {
        const char* routine;
        std::int16_t position;
        const char* out;
    } rows[] = {
        {"STRDEL", 2, "acd "}, {"STRDEL", 4, "abc "}, {"STRDEL", 1, "bcd "}, {"STRDEL", 0, "abcd"},
        {"STRDEL", 5, "abcd"}, {"STRDEL", -1, "abcd"},
        {"STRINS", 2, "a bc"}, {"STRINS", 1, " abc"}, {"STRINS", 4, "abc "}, {"STRINS", 0, "abcd"},
        {"STRINS", 5, "abcd"}, {"STRINS", -1, "abcd"},
    };
    for (const Row& r : rows) EXPECT_EQ(at(r.routine, "abcd", r.position), r.out) << r.routine << " " << r.position;
    EXPECT_EQ(at("STRDEL", "", 1), "");
    EXPECT_EQ(at("STRINS", "x", 1), " ");
}

TEST_F(Editing, ReverseAndRotateStayInsideTheText) {
    struct Row {
        const char* routine;
        const char* in;
        const char* out;
    } rows[] = {
        {"RROTATE", "ABCDEFG", "GABCDEF"}, {"LROTATE", "ABCDEFG", "BCDEFGA"}, {"REVERSE", "ABCDEFG", "GFEDCBA"},
        {"RROTATE", "A", "A"},             {"LROTATE", "", ""},               {"REVERSE", "AB", "BA"},
    };
    for (const Row& r : rows) {
        ds().new_string("[");  // a neighbour before
        // Made between the two marker strings, and its surroundings are read before the call, so
        // that a rotation that carries a byte past either end shows up as a difference.
        StringRef s = str(r.in);
        ds().new_string("]");
        const std::string outside = around(s);
        host->call(r.routine, {A::string(s)});
        EXPECT_EQ(text(s), r.out) << r.routine << " " << r.in;
        EXPECT_EQ(around(s), outside) << r.routine << " " << r.in;
    }
}

// Just the '.' of \".x\" and the '-' of \"-y\" take part; the x and y are ignored.
TEST_F(Editing, ReplaceUsesTheFirstCharacters) {
    StringRef s = str("a.b.c");
    host->call("REPLACE", {A::string(s), A::string(str(".x")), A::string(str("-y"))});
    EXPECT_EQ(text(s), "a-b-c");
    // An empty find or replacement string changes nothing.
    host->call("REPLACE", {A::string(s), A::string(str("")), A::string(str("z"))});
    // The text does contain '-' by now, so it is the empty replacement that keeps it unchanged.
    host->call("REPLACE", {A::string(s), A::string(str("-")), A::string(str(""))});
    EXPECT_EQ(text(s), "a-b-c");
}

TEST_F(Editing, TranslateThroughATable) {
    std::string table(256, '\0');
    for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<char>(255 - i);
    // The literal is split because \\xFF followed directly by A would be read as one longer hex
    // escape. 'A' is 65, and 255 - 65 = 190, or BEh.
    StringRef s = str(std::string("\x00\x01\xFF" "A", 4));
    host->call("XLATE", {A::string(s), A::string(str(table))});
    EXPECT_EQ(text(s), std::string("\xFF\xFE\x00\xBE", 4));
    // The table is read as it was before the text changed, even when it is
    // the text itself.
    std::string self(256, '\0');
    for (int i = 0; i < 256; ++i) self[static_cast<std::size_t>(i)] = static_cast<char>((i + 1) & 0xFF);
    StringRef t = str(self);
    host->call("XLATE", {A::string(t), A::string(t)});
    // Byte i holds i + 1, and the table entry for that is i + 2. The last byte tells the cases
    // apart: it holds 0 and must get the old entry 0, which is 1, though that entry has itself
    // become 2 in the text.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(static_cast<unsigned char>(text(t)[static_cast<std::size_t>(i)]), (i + 2) & 0xFF);
}

}  // namespace
}  // namespace keel
