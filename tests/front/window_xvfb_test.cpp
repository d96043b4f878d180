// The window display for real, on a private X server: what the window shows
// against the screenshots of the same moments, keys typed with modifiers
// held against the BIOS's key words and shift bits, and a pointer move and
// click against the mouse driver's coordinates. Each program tells the test
// when it is ready by creating a file on its drive C: (DOS function 3Ch).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "front/window_geometry.hpp"
#include "support/png_file.hpp"
#include "support/xvfb.hpp"

namespace keel {
namespace {

using testing::read_png;
using testing::RgbPicture;

// A BASIC subroutine that creates the file named in f$ (ending in CHR$(0)).
constexpr const char* kReady =
    "Ready:\n"
    "r.ax = &H3C00: r.cx = 0: r.dx = SADD(f$): r.ds = -1: CALL INTERRUPTX(&H21, r, r)\n"
    "r.bx = r.ax: r.ax = &H3E00: CALL INTERRUPTX(&H21, r, r)\n"
    "RETURN\n";

class Window : public testing::XvfbTest {
  protected:
    // The window's picture, sampled at the middle of each screenshot pixel,
    // against the screenshot: the number of pixels that differ.
    int differences(const RgbPicture& grab, const RgbPicture& shot, std::string& first) const {
        const front::PictureRect r = front::picture_rect(shot.width, shot.height, grab.width, grab.height);
        int wrong = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const int wx = r.x + (2 * x + 1) * r.width / (2 * shot.width);
                const int wy = r.y + (2 * y + 1) * r.height / (2 * shot.height);
                const std::size_t s = static_cast<std::size_t>(y * shot.width + x) * 3;
                const std::size_t g = static_cast<std::size_t>(wy * grab.width + wx) * 3;
                if (shot.rgb[s] == grab.rgb[g] && shot.rgb[s + 1] == grab.rgb[g + 1] &&
                    shot.rgb[s + 2] == grab.rgb[g + 2])
                    continue;
                if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
            }
        return wrong;
    }
    void expect_window_shows(const std::string& id, const std::string& screenshot) {
        const std::string grabbed = (dir / (screenshot + ".grab.png")).string();
        ASSERT_EQ(testing::shell(x("import -window " + id + " " + testing::quote(grabbed))).status, 0);
        const RgbPicture grab = read_png(grabbed), shot = read_png((dir / screenshot).string());
        std::string first;
        EXPECT_EQ(differences(grab, shot, first), 0)
            << screenshot << " (" << shot.width << "x" << shot.height << ") in a window of " << grab.width
            << "x" << grab.height << ": first at " << first;
    }
};

TEST_F(Window, ShowsTheScreenshotsPictureOfTextAndGraphics) {
    const std::string program = write(
        "screens.bas",
        std::string(
            "DIM r AS RegTypeX\n"
            "LOCATE 1, 1, 0: COLOR 14, 1: PRINT \" keel in a window \"\n"
            "COLOR 10, 0: PRINT CHR$(201); STRING$(18, 205); CHR$(187)\n"
            "PRINT CHR$(186); \" 9-dot box drawing \"; CHR$(186)\n"
            "COLOR 15, 4: PRINT CHR$(192); STRING$(18, 196); CHR$(217)\n"
            "f$ = \"TEXT\" + CHR$(0): GOSUB Ready\n"
            "r.ax = &H1000: CALL INTERRUPTX(&H16, r, r)\n"
            "SCREEN 13: DEF SEG = &HA000\n"
            "FOR y& = 0 TO 199: FOR x& = 0 TO 319 STEP 4: POKE y& * 320 + x&, (x& + y&) AND 255: NEXT: NEXT\n"
            "f$ = \"GRAPHICS\" + CHR$(0): GOSUB Ready\n"
            "r.ax = &H1000: CALL INTERRUPTX(&H16, r, r)\n"
            "END\n") +
            kReady);
    run_keel("--display=window --screenshot shot.png " + program);
    const std::string id = window();
    ASSERT_FALSE(id.empty()) << read("err.txt");
    ASSERT_TRUE(wait_for_file("TEXT")) << read("err.txt");
    xdotool("key ctrl+F12");
    ASSERT_TRUE(wait_for_file("shot-001.png")) << read("err.txt");
    expect_window_shows(id, "shot-001.png");
    xdotool("key space");
    ASSERT_TRUE(wait_for_file("GRAPHICS")) << read("err.txt");
    xdotool("key ctrl+F12");
    ASSERT_TRUE(wait_for_file("shot-002.png")) << read("err.txt");
    expect_window_shows(id, "shot-002.png");
    xdotool("key space");
    EXPECT_EQ(wait_for_exit(), 0) << read("err.txt");
    // The final screenshot is the graphics screen the window showed last.
    const RgbPicture last = read_png((dir / "shot.png").string()),
                     shown = read_png((dir / "shot-002.png").string());
    EXPECT_EQ(last.width, 320);
    EXPECT_EQ(last.rgb, shown.rgb);
    EXPECT_EQ(read_png((dir / "shot-001.png").string()).width, 720);  // 9-dot cells
}

TEST_F(Window, KeysArriveAsKeyWordsWithTheShiftBitsHeld) {
    // Each key's word and the shift bits of 0040:0017 as the key arrived.
    const std::string program =
        write("keys.bas",
              std::string("DIM r AS RegTypeX\n"
                          "f$ = \"READY\" + CHR$(0): GOSUB Ready\n"
                          "FOR i = 1 TO 5\n"
                          "r.ax = &H1000: CALL INTERRUPTX(&H16, r, r): DEF SEG = 0: s = PEEK(&H417) AND 15\n"
                          "PRINT HEX$(r.ax); s\n"
                          "NEXT\n"
                          "END\n") +
                  kReady);
    run_keel("--display=window --dump-screen " + program);
    ASSERT_FALSE(window().empty()) << read("err.txt");
    ASSERT_TRUE(wait_for_file("READY")) << read("err.txt");
    xdotool(
        "keydown shift key a keyup shift keydown ctrl key b keyup ctrl keydown alt key c keyup alt "
        "keydown Control_R key Home keyup Control_R keydown shift keydown ctrl key Left keyup ctrl keyup "
        "shift");
    ASSERT_EQ(wait_for_exit(), 0) << read("err.txt");
    std::istringstream out(read("out.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line) && lines.size() < 5;) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"1E41 2", "3002 4", "2E00 8", "77E0 4", "73E0 6"}));
}

TEST_F(Window, PointerMovesAndClicksInTheModesPixels) {
    const std::string program =
        write("mouse.bas",
              std::string("DIM r AS RegTypeX\n"
                          "SCREEN 13\n"
                          "r.ax = 0: CALL INTERRUPTX(&H33, r, r): r.ax = 1: CALL INTERRUPTX(&H33, r, r)\n"
                          "f$ = \"READY\" + CHR$(0): GOSUB Ready\n"
                          "DO: r.ax = 3: CALL INTERRUPTX(&H33, r, r): LOOP UNTIL r.bx AND 1\n"
                          "px = r.cx: py = r.dx\n"
                          "DO: r.ax = 3: CALL INTERRUPTX(&H33, r, r): LOOP WHILE r.bx AND 1\n"
                          "SCREEN 0: PRINT px; py; r.cx; r.dx\n"
                          "END\n") +
                  kReady);
    run_keel("--display=window --dump-screen " + program);
    const std::string id = window();
    ASSERT_FALSE(id.empty()) << read("err.txt");
    ASSERT_TRUE(wait_for_file("READY")) << read("err.txt");
    const testing::ShellResult geometry = testing::shell(x("xdotool getwindowgeometry --shell " + id));
    int width = 0, height = 0;
    std::istringstream g(geometry.out);
    for (std::string line; std::getline(g, line);) {
        if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    ASSERT_GT(width, 0) << geometry.out;
    // The middle of pixel (100, 50) of the 320 x 200 picture, then of (250, 150).
    const front::PictureRect r = front::picture_rect(320, 200, width, height);
    auto at = [&](int px, int py) {
        return std::to_string(r.x + (2 * px + 1) * r.width / 640) + " " +
               std::to_string(r.y + (2 * py + 1) * r.height / 400);
    };
    xdotool("mousemove --window " + id + " " + at(100, 50));
    xdotool("mousedown 1");
    xdotool("mousemove --window " + id + " " + at(250, 150));
    xdotool("mouseup 1");
    ASSERT_EQ(wait_for_exit(), 0) << read("err.txt");
    const std::string out = read("out.txt");
    // The driver counts x in half pixels in a 320-pixel mode.
    EXPECT_EQ(out.substr(0, out.find('\n')), " 200  50  500  150");
}

}  // namespace
}  // namespace keel
