/*
 * Exercises MATCHFILE, which compares a file name with a DOS wildcard pattern and answers -1 for a
 * match and 0 for none. The match helper makes the call, and field reads back the 12-byte areas in
 * library data where pattern and name are laid out as eight name characters, a dot and three
 * extension characters. One test checks answers, the other those expanded areas.
 */
#include "frame/library_data.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Wildcards : public testing::MachineTest {
protected:
    int match(std::string_view pattern, std::string_view name) {
        // 7 is neither answer, so a result left unwritten fails the row.
        IntegerRef result = integer(7);
        host->call("MATCHFILE", {A::string(str(pattern)), A::string(str(name)), A::integer(result)});
        return get(result);
    }
    std::string field(std::uint16_t area) {
        std::string f(12, '\0');
        for (std::uint16_t i = 0; i < 12; ++i)
            f[i] = static_cast<char>(m->memory().read8(ds().segment(), static_cast<std::uint16_t>(area + i)));
        return f;
    }
};

// Excess characters are cut, so X.ABCD matches X.ABC. A ? needs a character: A? rejects A. Case
// counts too.
TEST_F(Wildcards, PatternsAgainstNames) {
    struct Row {
        const char* pattern;
        const char* name;
        int match;
    } rows[] = {
        {"*.BAS", "TEST.BAS", -1},   {"*.BAS", "test.bas", 0},         {"T?ST.*", "TST.TXT", 0},
        {"T?ST.*", "TEST.TXT", -1},  {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", -1},
        {"A*B.C", "AZZ.C", -1},      {".TXT", "ABC.TXT", -1},          {".TXT", "ABC.TX", 0},
        {"*.*", "ANY.EXT", -1},      {"*.*", "NOEXT", -1},             {"*.*", "", -1},
        {"*", "NOEXT", -1},          {"*", "HAS.EXT", 0},              {"A?", "A", 0},
        {"A?", "AB", -1},            {"?", "", 0},                     {"", "", -1},
        {"README", "README", -1},    {"README", "README.", -1},        {"X.A*", "X.ABC", -1},
        {"X.A*", "X.B", 0},          {"X.ABCD", "X.ABC", -1},          {"X.A.B", "X.A", -1},
        {"ABC", "ABC.D", 0},
    };
    for (const Row& r : rows) EXPECT_EQ(match(r.pattern, r.name), r.match) << r.pattern << " vs " << r.name;
}

// A star fills the rest of its part with stars, and unused places hold zero. An empty name part in
// a pattern becomes eight stars, which is why .TXT matches ABC.TXT.
TEST_F(Wildcards, FieldsAreBuiltInTheLibraryData) {
    match("A*.?", "LONGFILENAME.C");
    EXPECT_EQ(field(KEEL_LIBDATA(match_pattern)), std::string("A*******.?\0\0", 12));
    EXPECT_EQ(field(KEEL_LIBDATA(match_name)), std::string("LONGFILE.C\0\0", 12));
    match(".", "AB");
    EXPECT_EQ(field(KEEL_LIBDATA(match_pattern)), std::string("********.\0\0\0", 12));
    EXPECT_EQ(field(KEEL_LIBDATA(match_name)), std::string("AB\0\0\0\0\0\0.\0\0\0", 12));
}

}  // namespace
}  // namespace keel
