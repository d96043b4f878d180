// FINDFIRSTF, FINDNEXTF and their accessors, FILECOUNT, LOADDIR and
// LOADDIRALL on a real folder tree. Each searching routine leaves the
// caller's disk transfer area as it was.

#include "support/disk_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kCallerDta = 0x0300;  // in the host data segment
constexpr std::uint16_t kSearchData = KEEL_LIBDATA(search_data);

class DirectoryTest : public DiskTest {
public:
    void SetUp() override {
        DiskTest::SetUp();
        // C:\ holds A.TXT (1000 bytes, archive), README.DOC, HIDDEN.SYS
        // (hidden) and the directory SUB1 with INNER.TXT.
        fclose(make("A.TXT", 0, 1000));
        c.write("README.DOC", "readme");
        fclose(make("HIDDEN.SYS", 2, 0));
        fs::create_directory(c / "SUB1");
        c.write("SUB1/INNER.TXT", "inner");
        c.write("TWO/A.TXT", "a");
        c.write("TWO/README.DOC", "readme");
        // The caller's DTA, with a pattern that no routine may overwrite.
        call_int(0x21, {.ax = 0x1A00, .dx = kCallerDta});
        m->memory().fill(layout::kHostDataSegment, kCallerDta, 43, 0xAA);
    }
    std::int16_t make(std::string_view name, std::int16_t attribute, std::size_t size) {
        const std::int16_t h = create(name, attribute);
        if (size) call("SFWRITE", {I(integer(h)), S(str(std::string(size, 'x'))), I(integer()), I(integer())});
        return h;
    }
    void expect_caller_dta() {
        EXPECT_EQ(dta(), (FarAddress{kCallerDta, layout::kHostDataSegment}));
        EXPECT_EQ(far_bytes(layout::kHostDataSegment, kCallerDta, 43), std::string(43, '\xAA'));
    }
    std::pair<std::int16_t, std::int16_t> count(std::string_view pattern, std::int16_t attribute) {
        IntegerRef n = integer(-7);
        const std::int16_t st = status_call("FILECOUNT", {S(str(pattern)), I(integer(attribute)), I(n)});
        expect_caller_dta();
        return {get(n), st};
    }
    std::string found_name() {
        StringRef s = str(std::string(12, ' '));
        IntegerRef len = integer();
        call("GETNAMEF", {S(s), I(len)});
        return text(s).substr(0, static_cast<std::size_t>(get(len)));
    }
};

// DOS 1 has no find-first or find-next: the listings stop at the first
// call, which answers error 1 (invalid function), instead of looping.
TEST_F(DirectoryTest, ListingsEndUnderDos1) {
    reboot(disk_config("1"));
    IntegerRef n = integer(-7);
    EXPECT_EQ(status_call("FILECOUNT", {S(str("*.*")), I(integer(0)), I(n)}), 1);
    EXPECT_EQ(get(n), 0);
    EXPECT_EQ(status_call("LOADDIR", {S(str("*.*")), I(integer(0)), I(integer(kFar)), I(integer(0))}), 1);
    EXPECT_EQ(status_call("LOADDIRALL", {S(str("*.*")), I(integer(0)), I(integer(kFar)), I(integer(0))}), 1);
    EXPECT_TRUE(diagnostics.lines.empty());  // DOS 1 lacks them: nothing to name
}

TEST_F(DirectoryTest, FileCountSelectsByAttribute) {
    struct Case {
        const char* pattern;
        std::int16_t attribute, count, status;
    } cases[] = {
        {"*.*", 0, 2, 0},          // ordinary files only
        {"*.*", 2, 3, 0},          // and the hidden one
        {"*.*", 16, 4, 0},         // and the directories SUB1 and TWO
        {"SUB1\\*.*", 16, 3, 0},   // INNER.TXT, "." and ".."
        {"SUB1\\*.*", -16, 2, 0},  // "." and ".." alone
        {"*.*", -16, 2, 0},
        {"*.*", -2, 1, 0},         // hidden, whatever the archive bit
        {"*.*", -32, 0, 0},        // an exact archive bit takes nothing
        {"*.*", -48, 0, 0},
        {"*.TXT", 0, 1, 0},
        {"NOPE.*", 0, 0, 0},       // DOS says 18: none, no error
        {"NODIR\\*.*", 0, 0, 3},
        {"", 0, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.pattern) + " attribute " + std::to_string(k.attribute));
        EXPECT_EQ(count(k.pattern, k.attribute), std::make_pair(k.count, k.status));
    }
}

TEST_F(DirectoryTest, LoadDirWritesBlankPaddedTwelveByteNames) {
    m->memory().fill(kFar, 0, 64, '#');
    EXPECT_EQ(status_call("LOADDIR", {S(str("TWO\\*.*")), I(integer(0)), I(integer(kFar)), I(integer(8))}), 0);
    expect_caller_dta();
    EXPECT_EQ(far_bytes(kFar, 0, 8 + 24 + 1), std::string(8, '#') + "A.TXT       README.DOC  #");
    // Exact selection, and nothing written when nothing matches or the file specification is empty.
    m->memory().fill(kFar, 0, 64, '#');
    EXPECT_EQ(status_call("LOADDIR", {S(str("*.*")), I(integer(-16)), I(integer(kFar)), I(integer(0))}), 0);
    EXPECT_EQ(far_bytes(kFar, 0, 25), "SUB1        TWO         #");
    m->memory().fill(kFar, 0, 64, '#');
    EXPECT_EQ(status_call("LOADDIR", {S(str("NOPE.*")), I(integer(0)), I(integer(kFar)), I(integer(0))}), 0);
    EXPECT_EQ(status_call("LOADDIR", {S(str("")), I(integer(0)), I(integer(kFar)), I(integer(0))}), 2);
    EXPECT_EQ(status_call("LOADDIRALL", {S(str("")), I(integer(0)), I(integer(kFar)), I(integer(0))}), 2);
    EXPECT_EQ(status_call("LOADDIRALL", {S(str("NODIR\\*.*")), I(integer(0)), I(integer(kFar)), I(integer(0))}), 3);
    EXPECT_EQ(far_bytes(kFar, 0, 64), std::string(64, '#'));
    expect_caller_dta();
}

TEST_F(DirectoryTest, LoadDirAllWritesTwentyOneByteRecords) {
    m->memory().fill(kFar, 0, 64, '#');
    EXPECT_EQ(status_call("LOADDIRALL", {S(str("A.*")), I(integer(0)), I(integer(kFar)), I(integer(0))}), 0);
    expect_caller_dta();
    // Archive, written at the machine's 10:30:00 on 15 March 1994, 1000 bytes.
    const std::string record = std::string("\x20\xC0\x53\x6F\x1C\xE8\x03\x00\x00", 9) + "A.TXT       ";
    EXPECT_EQ(far_bytes(kFar, 0, 22), record + "#");
    // Bytes 0 to 8 are bytes 21 to 29 of the find-data block, unchanged.
    EXPECT_EQ(status_call("FINDFIRSTF", {S(str("A.TXT")), I(integer(0))}), 0);
    EXPECT_EQ(far_bytes(layout::kHostDataSegment, kSearchData + 21, 9), record.substr(0, 9));

    // Two records follow each other; the list wraps inside its segment.
    EXPECT_EQ(status_call("LOADDIRALL", {S(str("TWO\\*.*")), I(integer(0)), I(integer(kFar)), I(integer(-21))}), 0);
    EXPECT_EQ(far_bytes(kFar, 0xFFEB + 9, 12), "A.TXT       ");
    EXPECT_EQ(far_bytes(kFar, 9, 12), "README.DOC  ");
    EXPECT_EQ(far_bytes(kFar, 5, 4), std::string("\x06\x00\x00\x00", 4));
}

TEST_F(DirectoryTest, AWalkWithTheAccessorsAndACountInTheMiddle) {
    EXPECT_EQ(status_call("FINDFIRSTF", {S(str("SUB1\\*.*")), I(integer(16))}), 0);
    expect_caller_dta();
    std::vector<std::string> names{found_name()};
    IntegerRef attribute = integer();
    call("GETATTRF", {I(attribute)});
    EXPECT_EQ(get(attribute), 16);
    // Counting and listing use blocks of their own.
    EXPECT_EQ(count("*.*", 16), (std::pair<std::int16_t, std::int16_t>{4, 0}));
    EXPECT_EQ(status_call("LOADDIR", {S(str("TWO\\*.*")), I(integer(0)), I(integer(kFar)), I(integer(0))}), 0);
    std::int16_t st = 0;
    while ((st = status_call("FINDNEXTF", {})) == 0) {
        expect_caller_dta();
        names.push_back(found_name());
    }
    EXPECT_EQ(st, 18);
    EXPECT_EQ(status_call("FINDNEXTF", {}), 18);
    expect_caller_dta();
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "INNER.TXT"}));

    EXPECT_EQ(status_call("FINDFIRSTF", {S(str("NOPE.*")), I(integer(0))}), 18);
    EXPECT_EQ(status_call("FINDFIRSTF", {S(str("NODIR\\*.*")), I(integer(0))}), 3);
    expect_caller_dta();
}

// A program that deletes each file its walk finds, and counts what is left
// in between: the count does not make the walk skip an entry.
TEST_F(DirectoryTest, ACountBetweenDeletionsDoesNotDisturbTheWalk) {
    EXPECT_EQ(status_call("FINDFIRSTF", {S(str("TWO\\*.*")), I(integer(0))}), 0);
    EXPECT_EQ(found_name(), "A.TXT");
    const std::uint16_t name = ds().allocate(16);
    const char text[] = "TWO\\A.TXT";
    for (std::uint16_t i = 0; i < sizeof text; ++i)
        m->memory().write8(layout::kHostDataSegment, static_cast<std::uint16_t>(name + i),
                           static_cast<std::uint8_t>(text[i]));
    ASSERT_FALSE(call_int(0x21, {.ax = 0x4100, .dx = name}).carry());
    EXPECT_EQ(count("TWO\\*.*", 0), (std::pair<std::int16_t, std::int16_t>{1, 0}));
    EXPECT_EQ(status_call("FINDNEXTF", {}), 0);
    EXPECT_EQ(found_name(), "README.DOC");
}

TEST_F(DirectoryTest, EmptySpecLeavesTheWalkInSearchData) {
    EXPECT_EQ(status_call("FINDFIRSTF", {S(str("TWO\\*.*")), I(integer(0))}), 0);
    const std::string block = far_bytes(layout::kHostDataSegment, kSearchData, 43);
    EXPECT_EQ(status_call("FINDFIRSTF", {S(str("")), I(integer(0))}), 2);
    EXPECT_EQ(far_bytes(layout::kHostDataSegment, kSearchData, 43), block);
    EXPECT_EQ(status_call("FINDNEXTF", {}), 0);
    EXPECT_EQ(found_name(), "README.DOC");
}

TEST_F(DirectoryTest, AccessorsDecodeTheEntryInSearchData) {
    Memory& mem = m->memory();
    const std::uint16_t ds = layout::kHostDataSegment;
    mem.write8(ds, kSearchData + 21, 0xA1);
    mem.write16(ds, kSearchData + 22, 0x7A3F);
    mem.write16(ds, kSearchData + 24, 0x1E61);
    IntegerRef a = integer(), b = integer(), c3 = integer();
    call("GETATTRF", {I(a)});
    EXPECT_EQ(get(a), -95);  // sign-extended
    call("GETDATEF", {I(a), I(b), I(c3)});
    EXPECT_EQ(std::make_tuple(get(a), get(b), get(c3)), std::make_tuple(3, 1, 1995));
    call("GETTIMEF", {I(a), I(b), I(c3)});
    EXPECT_EQ(std::make_tuple(get(a), get(b), get(c3)), std::make_tuple(15, 17, 62));

    const char name[13] = "COMMAND.COM";
    for (std::uint16_t i = 0; i < 13; ++i) mem.write8(ds, static_cast<std::uint16_t>(kSearchData + 30 + i), static_cast<std::uint8_t>(name[i]));
    StringRef short_one = str("elevenchars");
    IntegerRef len = integer();
    call("GETNAMEF", {S(short_one), I(len)});
    EXPECT_EQ(get(len), -1);
    EXPECT_EQ(text(short_one), "elevenchars");
    StringRef s = str("............");
    call("GETNAMEF", {S(s), I(len)});
    EXPECT_EQ(get(len), 11);
    EXPECT_EQ(text(s), "COMMAND.COM.");
}

}  // namespace
}  // namespace keel::testing
