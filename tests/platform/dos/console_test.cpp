/*
 * Sends text and keys through DOS int 21h and checks what reaches the fixture's BIOS. Output shows
 * up as teletype text, as recorded int 10h calls where an escape sequence acts on the screen, or
 * in a redirected host file or the printer. Input starts as key words queued in bios().keys and
 * comes back in registers, from a handle read or in a caller's buffer. The records build up during
 * a test, so checks that count calls clear them or look at one function. Configuration changes
 * take effect through a reboot before the output under test.
 */
#include <gtest/gtest.h>

#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

class ConsoleTest : public DosTest {
  protected:
    void out(std::string_view s) {
        // DL carries the character; 0xFF there would ask for input instead, so this helper cannot
        // print that byte.
        for (char ch : s) call_int(0x21, {0x0600, 0, 0, static_cast<std::uint8_t>(ch)});
    }
    // The int 10h calls of one function, without the cursor reads.
    std::vector<Registers> calls(std::uint8_t ah) {
        std::vector<Registers> v;
        for (const Registers& r : bios().video)
            if (r.ah() == ah) v.push_back(r);
        return v;
    }
};

TEST_F(ConsoleTest, OutputReachesTheTeletype) {
    out("Hi\r\n");
    EXPECT_EQ(bios().teletype, "Hi\r\n");
    write(1, "there");
    write(2, "!");
    EXPECT_EQ(bios().teletype, "Hi\r\nthere!");
    std::uint16_t at = text("dollar$ignored");
    call_int(0x21, {0x0900, 0, 0, at});
    EXPECT_EQ(bios().teletype, "Hi\r\nthere!dollar");
}

TEST_F(ConsoleTest, AnsiCursorAndErase) {
    out("\x1b[5;12H");
    auto set = calls(0x02);
    ASSERT_EQ(set.size(), 1u);
    // The sequence counts from 1, DH and DL from 0: row 5, column 12 becomes 04h, 0Bh.
    EXPECT_EQ(set[0].dx, 0x040B);
    EXPECT_EQ(bios().teletype, "");  // the sequence is not printed
    out("\x1b[H");
    EXPECT_EQ(calls(0x02).back().dx, 0x0000);
    bios().cursor = 0x0A14;  // row 10, column 20
    out("\x1b[K");
    auto erase = calls(0x09);
    ASSERT_EQ(erase.size(), 1u);
    EXPECT_EQ(erase[0].al(), ' ');
    // Erasing runs from the cursor to the end of an 80-column row: 80 - 20 = 60 cells.
    EXPECT_EQ(erase[0].cx, 60);
    EXPECT_EQ(erase[0].bl(), 0x07);
    out("\x1b[2J");
    auto scroll = calls(0x06);
    ASSERT_EQ(scroll.size(), 1u);
    EXPECT_EQ(scroll[0].al(), 0);
    EXPECT_EQ(scroll[0].cx, 0);
    EXPECT_EQ(scroll[0].dx, 0x184F);
    EXPECT_EQ(bios().cursor, 0);
}

TEST_F(ConsoleTest, AnsiRendition) {
    struct Case {
        const char* seq;
        std::uint8_t attribute;
    };
    // ANSI numbers colours with red as bit 0 and blue as bit 2, the attribute byte the other way
    // round: 33 gives 6, bold adds 8, and 44 gives background 1, hence 1Eh. The last case needs
    // bold to persist into the next sequence.
    for (Case k : {Case{"\x1b[0;1;33;44m", 0x1E}, Case{"\x1b[0;5;37;40m", 0x87}, Case{"\x1b[0;31;46m", 0x34},
                   Case{"\x1b[m", 0x07}, Case{"\x1b[1m\x1b[32m", 0x0A}}) {
        out("\x1b[0m");
        bios().video.clear();
        out(k.seq);
        out("x");
        auto w = calls(0x09);
        ASSERT_EQ(w.size(), 1u) << k.seq + 1;
        EXPECT_EQ(w[0].bl(), k.attribute) << k.seq + 1;
        EXPECT_EQ(w[0].al(), 'x');
    }
}

TEST_F(ConsoleTest, WithoutAnsiEscapesArePrinted) {
    MachineConfig cfg = config();
    cfg.dos.ansi = false;
    reboot(cfg);
    out("\x1b[2J");
    EXPECT_EQ(bios().teletype, "\x1b[2J");
    EXPECT_TRUE(calls(0x06).empty());
}

TEST_F(ConsoleTest, DirectInputNeverPrints) {
    Registers r = call_int(0x21, {0x06FF, 0, 0, 0xFF});
    EXPECT_TRUE(r.zero());
    EXPECT_EQ(r.al(), 0);
    EXPECT_EQ(call_int(0x21, {0x0B00}).al(), 0);
    // The high byte is the scan code, the low byte the character, which is 0 for an extended key.
    bios().keys = {0x1E61, 0x3B00};  // 'a', then F1
    EXPECT_EQ(call_int(0x21, {0x0B00}).al(), 0xFF);
    r = call_int(0x21, {0x0600, 0, 0, 0xFF});
    EXPECT_FALSE(r.zero());
    EXPECT_EQ(r.al(), 'a');
    r = call_int(0x21, {0x0600, 0, 0, 0xFF});
    EXPECT_EQ(r.al(), 0);  // an extended key: 0, then the scan code
    EXPECT_FALSE(r.zero());
    // The scan code still owed counts as waiting input, and the next read returns it.
    EXPECT_EQ(call_int(0x21, {0x0B00}).al(), 0xFF);
    EXPECT_EQ(call_int(0x21, {0x0700}).al(), 0x3B);
    EXPECT_EQ(bios().teletype, "");
}

TEST_F(ConsoleTest, ReadingConsoleGivesALine) {
    bios().keys = {0x1E61, 0x0E08, 0x3062, 0x2E63, 0x1C0D};  // a, backspace, b, c, Enter
    // The finished line is "bc\r\n"; what a short read leaves over goes to the next one.
    EXPECT_EQ(read(0, 3), "bc\r");
    EXPECT_EQ(read(0, 10), "\n");
    EXPECT_EQ(bios().teletype, "a\b \bbc\r\n");
}

TEST_F(ConsoleTest, BufferedInputFillsTheCallersBuffer) {
    struct Case {
        const char* name;
        std::uint8_t size;
        std::deque<std::uint16_t> keys;
        std::string stored;  // the characters, then the carriage return
        std::string echo;
    } cases[] = {
        {"edited", 10, {0x1E61, 0x0E08, 0x3062, 0x3B00, 0x2E63, 0x1C0D}, "bc\r", "a\b \bbc\r"},
        // Full at size - 1 characters: the rest ring the bell, Enter still ends.
        {"full", 3, {0x1E61, 0x3062, 0x2E63, 0x1C0D}, "ab\r", "ab\a\r"},
        {"empty line", 5, {0x1C0D}, "\r", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bios().teletype.clear();
        bios().keys = c.keys;
        const std::uint16_t at = text(std::string(40, '\xEE'));
        // Byte 0 holds the size, byte 1 receives the count without the carriage return, and the
        // characters start at byte 2. The EEh filler makes unwritten bytes show up.
        m->memory().write8(layout::kHostDataSegment, at, c.size);
        call_int(0x21, {0x0A00, 0, 0, at});
        EXPECT_EQ(m->memory().read8(layout::kHostDataSegment, static_cast<std::uint16_t>(at + 1)),
                  c.stored.size() - 1);
        std::string stored;
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            stored += static_cast<char>(
                m->memory().read8(layout::kHostDataSegment, static_cast<std::uint16_t>(at + 2 + i)));
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(bios().teletype, c.echo);
        EXPECT_TRUE(bios().keys.empty());
    }
    // A buffer of size 0 reads nothing.
    bios().keys = {0x1E61};
    const std::uint16_t at = text(std::string(4, '\0'));
    call_int(0x21, {0x0A00, 0, 0, at});
    EXPECT_EQ(bios().keys.size(), 1u);
}

TEST_F(ConsoleTest, StandardOutputRedirectedToAHostFile) {
    MachineConfig cfg = config();
    cfg.dos.stdout_file = (c / "out.txt").string();
    reboot(cfg);
    write(1, "handle ");
    out("direct ");
    call_int(0x21, {0x0200, 0, 0, 'x'});
    write(2, "error");  // standard error stays on the console
    close(1);
    EXPECT_EQ(c.read("out.txt"), "handle direct x");
    EXPECT_EQ(bios().teletype, "error");
    // Bit 7 marks a device: handle 0 is still the console, as only output was redirected.
    EXPECT_EQ(call_int(0x21, {0x4400, 0}).dx & 0x80, 0x80);
}

TEST_F(ConsoleTest, PrinterHandleReachesTheBiosPrinter) {
    // The literal is split because a hex escape would otherwise take in the digit 3.
    EXPECT_EQ(write(4,
                    "\x1b"
                    "3\x18"),
              3);
    Registers r = dos_name(0x3D01, "LPT1");
    write(r.ax, "ok");
    EXPECT_EQ(bios().printer,
              "\x1b"
              "3\x18ok");
}

}  // namespace
}  // namespace keel::testing
