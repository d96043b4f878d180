// FADEOUT in a live run, under the real clock, in a tmux pane: the display
// shows the screen between the fade's sweeps, not only before and after.

#include <filesystem>
#include <fstream>

#include "support/tmux.hpp"

namespace keel {
namespace {

using testing::quote;

class LiveFadeout : public testing::TmuxTest {};

// The program fills the screen with X and fades it out until a key. A frame
// in the middle of a fade has a blank between two X's in a row, which
// filling row by row never shows.
TEST_F(LiveFadeout, ShowsTheScreenBetweenItsSweeps) {
    const std::filesystem::path program = std::filesystem::temp_directory_path() / (socket + ".bas");
    std::ofstream(program) << "DO\n"
                              "    FOR R = 1 TO 25: LOCATE R, 1: PRINT STRING$(80, \"X\");: NEXT R\n"
                              "    CALL FADEOUT(7)\n"
                              "LOOP WHILE INKEY$ = \"\"\n";
    start(quote(keel) + " run " + quote(program.string()) + "; echo \"exit=$?\"");
    const bool seen = wait_for("X X");
    EXPECT_TRUE(seen) << pane();
    send_keys("x");
    const bool ended = leave_final_screen();
    std::filesystem::remove(program);
    ASSERT_TRUE(ended) << pane();
    EXPECT_NE(history().find("exit=0"), std::string::npos) << history();
}

}  // namespace
}  // namespace keel
