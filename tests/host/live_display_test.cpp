// The live display: the screen drawn on a terminal, keys typed there.

#include <gmock/gmock.h>

#include "host/live_display.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using ::testing::HasSubstr;

// A terminal with scripted input and a clock that moves 50 ms a call.
class FakeTerminal : public Terminal {
public:
    explicit FakeTerminal(std::vector<std::string> input) : input_(std::move(input)) {}
    void write(std::string_view text) override { written += text; }
    std::string read(int) override {
        if (next_ >= input_.size()) return "";
        return input_[next_++];
    }
    std::uint64_t now_ms() override { return now_ += 50; }
    std::string written;

private:
    std::vector<std::string> input_;
    std::size_t next_ = 0;
    std::uint64_t now_ = 0;
};

TEST(LiveDisplay, DrawsTheScreenAndDeliversTypedKeys) {
    FakeTerminal terminal({"", "q\x1b[A"});
    RunOptions o = testing::stand_in_options(
        "COLOR 12, 1: PRINT \"hi\"\nFOR i = 1 TO 2\nDO: k$ = INKEY$: LOOP WHILE k$ = \"\"\nPRINT LEN(k$); ASC(RIGHT$(k$, 1))\nNEXT");
    o.print = PrintTarget::kScreen;
    o.headless = false;
    o.terminal = &terminal;
    o.dump = ScreenDump::kText;
    testing::RunResult r = testing::run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 18), "hi\n 1  113\n 2  72\n");
    // Bright red on blue, then the text.
    EXPECT_THAT(terminal.written, HasSubstr("\x1b[0;91;44mhi"));
}

TEST(LiveDisplay, TerminalBytesBecomeKeys) {
    EXPECT_EQ(terminal_keys("a{\r\x7f\x1b[B\x1bOP\x03\x1b"), "a{{{ENTER}{BKSP}{DOWN}{F1}{CTRL+C}{ESC}");
}

}  // namespace
}  // namespace keel
