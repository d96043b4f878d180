// examples/addrbook.bas, the address book, run as a user runs it: its
// menus driven by --keys on a copy of its data file, then the file it
// leaves and what the printer received checked byte for byte; and once
// without the file, which its ON ERROR handler meets.

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/dos_fixture.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

const std::filesystem::path kExamples = std::filesystem::path(KEEL_SOURCE_DIR) / "examples";

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

RunOptions addrbook(const testing::TempDir& c, std::string keys) {
    RunOptions o = testing::runner_options(read_file(kExamples / "addrbook.bas"), std::move(keys));
    o.file = (kExamples / "addrbook.bas").string();  // ADDRBOOK.BI is included from beside it
    o.print = PrintTarget::kScreen;
    o.dump = ScreenDump::kText;
    o.config.drives[2] = c.path().string();
    o.printer_file = (c / "report.txt").string();
    return o;
}

TEST(AddressBookExample, ListsAddsFindsPrintsAndKeepsItsRecords) {
    testing::TempDir c;
    const std::string book = read_file(kExamples / "ADDRBOOK.DAT");
    ASSERT_EQ(book.size(), 4u * 58);
    c.write("ADDRBOOK.DAT", book);
    const testing::RunResult r = testing::run_with(
        addrbook(c,
                 "L A"
                 "Ken Thompson{ENTER}908-555-0142{ENTER}Murray Hill{ENTER}12x{ENTER}1234.5{ENTER}"
                 "Ftur{ENTER} P Q"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, ::testing::StartsWith(" 5 entries kept in ADDRBOOK.DAT\n"));
    // The new entry is record 5: its fields padded with blanks, the balance
    // an IEEE single.
    EXPECT_EQ(c.read("ADDRBOOK.DAT"), book + "Ken Thompson            908-555-0142  Murray Hill     " +
                                          std::string("\x00P\x9A"
                                                      "D",
                                                      4));
    EXPECT_EQ(c.read("report.txt"),
              "ADDRESS BOOK                                               03-15-1994\r\n" +
                  std::string(72, '-') +
                  "\r\n"
                  "Ada Lovelace             01-555-0181    London             $1,843.50\r\n"
                  "Grace Hopper             212-555-0106   New York           $1,906.00\r\n"
                  "Alan Turing              01-555-0123    Manchester           -$54.25\r\n"
                  "Edsger Dijkstra          020-555-0130   Amsterdam            $930.00\r\n"
                  "Ken Thompson             908-555-0142   Murray Hill        $1,234.50\r\n" +
                  std::string(72, '-') +
                  "\r\n"
                  "  5 entries                                                $5,859.75\r\n\f");
}

TEST(AddressBookExample, StartsANewBookWhenTheFileIsMissing) {
    testing::TempDir c;
    const testing::RunResult r = testing::run_with(addrbook(c, ""));
    EXPECT_EQ(r.status, exit_status::kInputExhausted);
    EXPECT_THAT(r.out, ::testing::HasSubstr("A new book: ADDRBOOK.DAT was not there."));
    EXPECT_THAT(r.out, ::testing::HasSubstr(" 0 entries in ADDRBOOK.DAT"));
    EXPECT_TRUE(std::filesystem::exists(c / "ADDRBOOK.DAT"));
}

}  // namespace
}  // namespace keel
