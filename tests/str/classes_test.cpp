/*
 * Checks TINSTR, which takes a mask of byte classes and stores the position, counted from 1, of
 * the first byte that belongs to one of them, or 0 if there is none.
 */
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Classes : public testing::MachineTest {
protected:
    int tinstr(std::string_view data, std::int16_t classes) {
        IntegerRef position = integer(-7);
        host->call("TINSTR", {A::string(str(data)), A::integer(integer(classes)), A::integer(position)});
        return get(position);
    }
};

// The bits are 1 letters, 2 digits, 4 punctuation, 8 control codes, 16 bytes from 80h up and 32
// the space. Mask 3 finds the x of \"--x1\" at 3. Bits above these select nothing, so 101h acts as
// 1.
TEST_F(Classes, FirstByteOfTheClassesAskedFor) {
    struct Row {
        std::string text;
        std::int16_t classes;
        int position;
    } rows[] = {
        {"abc", 32, 0},         {"ab c", 32, 3},          {"--x1", 3, 3},     {"--1x", 3, 3},
        {"--1x", 1, 4},         {"ab!", 4, 3},            {"ab\x7F", 8, 3},   {"a\x1F", 8, 2},
        {"ab\x80", 16, 3},      {"ab\xFF", 16, 3},        {"", 63, 0},        {"abc", 0xC0, 0},
        {"@[`{", 1, 0},         {"/:09", 2, 3},           {"abc", 0x101, 1},  {"abc", 0x100, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(tinstr(r.text, r.classes), r.position) << r.text << " " << r.classes;
}

TEST_F(Classes, EveryByteIsInExactlyOneClass) {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    for (int i = 0; i < 256; ++i) {
        int classes_of_byte = 0;
        for (int bit = 0; bit < 6; ++bit)
            if (tinstr(all.substr(static_cast<std::size_t>(i), 1), static_cast<std::int16_t>(1 << bit)) == 1)
                ++classes_of_byte;
        EXPECT_EQ(classes_of_byte, 1) << i;
    }
}

}  // namespace
}  // namespace keel
