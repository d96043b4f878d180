#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "platform/bios/data_area.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using drivers::MouseButton;
using testing::call_int;

constexpr std::uint8_t kMouse = 0x33;
constexpr std::uint16_t kBufferSeg = 0x2000;
constexpr std::uint16_t kBufferOff = 0x0400;

Registers mouse(Machine& m, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                std::uint16_t dx = 0, std::uint16_t es = 0) {
    return call_int(m, kMouse, {.ax = ax, .bx = bx, .cx = cx, .dx = dx, .es = es});
}

// A mode set through int 10h, which reaches the BIOS through the driver's hook.
void set_mode(Machine& m, std::uint8_t mode) {
    call_int(m, 0x10, {mode});
}

// The BIOS clears a text screen to blanks of attribute 07h; the pointer over
// one shows (07h AND 77h) XOR 77h.
constexpr std::uint8_t kBlank = 0x07;
constexpr std::uint8_t kBlankUnderPointer = 0x70;

MachineConfig mouse_config(int buttons = 2) {
    MachineConfig c = testing::test_config();
    c.mouse.buttons = buttons;
    return c;
}

struct Position {
    std::uint16_t buttons, x, y;
    friend bool operator==(const Position&, const Position&) = default;
};
Position where(Machine& m) {
    Registers r = mouse(m, 0x0003);
    return {r.bx, r.cx, r.dx};
}

class MouseTest : public ::testing::Test {
  protected:
    MouseTest() { mouse(m, 0x0000); }  // the VGA is in mode 3 from power-on
    Machine m{mouse_config()};
    std::uint8_t attribute(std::uint16_t row, std::uint16_t column, std::uint16_t seg = 0xB800,
                           std::uint16_t page = 0) {
        return m.memory().read8(seg, static_cast<std::uint16_t>(page + (row * 80 + column) * 2 + 1));
    }
};

TEST(MouseDriver, PresenceAndButtons) {
    for (int buttons : {2, 3}) {
        Machine m(mouse_config(buttons));
        EXPECT_NE(m.vector(kMouse).segment, 0);
        Registers r = mouse(m, 0x0000);
        EXPECT_EQ(r.ax, 0xFFFF);
        EXPECT_EQ(r.bx, buttons);
    }
    MachineConfig absent = testing::test_config();
    absent.mouse.present = false;
    Machine m(absent);
    EXPECT_EQ(m.vector(kMouse).segment, 0);
    EXPECT_FALSE(drivers::mouse_pointer(m).present);
    drivers::mouse_move(m, 1, 1);  // events without a driver go nowhere
    drivers::mouse_button(m, MouseButton::kLeft, true);
}

TEST(MouseDriver, VersionTypeAndIrq) {
    struct Case {
        const char* version;
        int type, irq;
        std::uint16_t bx, cx;
    } cases[] = {
        {"8.20", 2, 4, 0x0820, 0x0204}, {"6.26", 4, 0, 0x0626, 0x0400}, {"10.05", 1, 5, 0x1005, 0x0105}};
    for (const Case& c : cases) {
        MachineConfig config = testing::test_config();
        config.mouse.version = c.version;
        config.mouse.type = c.type;
        config.mouse.irq = c.irq;
        Machine m(config);
        Registers r = mouse(m, 0x0024);
        EXPECT_EQ(r.bx, c.bx) << c.version;
        EXPECT_EQ(r.cx, c.cx) << c.version;
    }
    EXPECT_THROW(load_config("[mouse]\nversion = \"8.2\"\n", "m.toml"), std::runtime_error);
    EXPECT_THROW(load_config("[mouse]\nbuttons = 1\n", "m.toml"), std::runtime_error);
}

TEST_F(MouseTest, ResetCentresThePointerInTheVirtualScreenAndPositionsAreClamped) {
    EXPECT_EQ(where(m), (Position{0, 320, 100}));
    struct Case {
        std::int16_t x, y;
        std::uint16_t cx, dx;
    } cases[] = {
        {3, 3, 3, 3}, {639, 199, 639, 199}, {700, 300, 639, 199}, {-5, -1, 0, 0}, {635, 195, 635, 195}};
    for (const Case& c : cases) {
        mouse(m, 0x0004, 0, static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y));
        EXPECT_EQ(where(m), (Position{0, c.cx, c.dx})) << c.x;
    }
    drivers::mouse_move(m, 1000, -1000);
    EXPECT_EQ(where(m), (Position{0, 639, 0}));

    // The ranges, given either way round, clamp at once and from then on.
    mouse(m, 0x0007, 0, 400, 100);
    mouse(m, 0x0008, 0, 50, 150);
    EXPECT_EQ(where(m), (Position{0, 400, 50}));
    drivers::mouse_move(m, 0, 199);
    EXPECT_EQ(where(m), (Position{0, 100, 150}));
    mouse(m, 0x0000);  // a reset gives the whole screen back
    drivers::mouse_move(m, 639, 199);
    EXPECT_EQ(where(m), (Position{0, 639, 199}));
}

TEST_F(MouseTest, PressCountsArePerButtonAndClearedWhenReported) {
    drivers::mouse_move(m, 16, 24);
    drivers::mouse_button(m, MouseButton::kLeft, true);
    drivers::mouse_button(m, MouseButton::kLeft, true);  // still down: no new press
    EXPECT_EQ(where(m).buttons, 1);
    drivers::mouse_button(m, MouseButton::kLeft, false);
    drivers::mouse_move(m, 80, 8);
    drivers::mouse_button(m, MouseButton::kLeft, true);
    drivers::mouse_button(m, MouseButton::kRight, true);
    EXPECT_EQ(where(m).buttons, 3);
    drivers::mouse_move(m, 200, 100);

    Registers left = mouse(m, 0x0005, 0);
    EXPECT_EQ(left.ax, 3);  // the buttons down now
    EXPECT_EQ(left.bx, 2);
    EXPECT_EQ(left.cx, 80);  // where the last press was
    EXPECT_EQ(left.dx, 8);
    EXPECT_EQ(mouse(m, 0x0005, 0).bx, 0);
    EXPECT_EQ(mouse(m, 0x0005, 1).bx, 1);
    EXPECT_EQ(mouse(m, 0x0005, 1).bx, 0);
    // No middle button on this mouse.
    drivers::mouse_button(m, MouseButton::kMiddle, true);
    EXPECT_EQ(where(m).buttons, 3);
    EXPECT_EQ(mouse(m, 0x0005, 2).bx, 0);
    mouse(m, 0x0000);
    EXPECT_EQ(where(m).buttons, 3);  // a reset clears counts, not the buttons held
}

TEST(MouseDriver, TheMiddleButtonOfAThreeButtonMouse) {
    Machine m(mouse_config(3));
    drivers::mouse_button(m, MouseButton::kMiddle, true);
    EXPECT_EQ(where(m).buttons, 4);
    drivers::mouse_button(m, MouseButton::kMiddle, false);
    Registers r = mouse(m, 0x0005, 2);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx, 1);
}

TEST_F(MouseTest, TheShowCounterAndTheTextPointer) {
    m.memory().write16(0xB800, (12 * 80 + 40) * 2, 0x1E41);  // 'A', yellow on blue
    EXPECT_EQ(attribute(12, 40), 0x1E);
    mouse(m, 0x0002);  // hidden twice over
    mouse(m, 0x0001);
    EXPECT_EQ(attribute(12, 40), 0x1E);
    EXPECT_FALSE(drivers::mouse_pointer(m).shown);
    mouse(m, 0x0001);
    EXPECT_EQ(attribute(12, 40), 0x61);  // (1Eh AND 77h) XOR 77h
    EXPECT_EQ(m.memory().read8(0xB800, (12 * 80 + 40) * 2), 'A');
    mouse(m, 0x0001);  // no further than shown
    mouse(m, 0x0002);
    EXPECT_EQ(attribute(12, 40), 0x1E);
    mouse(m, 0x0001);

    drivers::mouse_move(m, 7, 7);
    EXPECT_EQ(attribute(12, 40), 0x1E);
    EXPECT_EQ(attribute(0, 0), kBlankUnderPointer);
    drivers::mouse_move(m, 639, 199);
    EXPECT_EQ(attribute(0, 0), kBlank);
    EXPECT_EQ(attribute(24, 79), kBlankUnderPointer);

    // A program that writes under the pointer keeps what it wrote.
    m.memory().write8(0xB800, (24 * 80 + 79) * 2 + 1, 0x4F);
    drivers::mouse_move(m, 0, 0);
    EXPECT_EQ(attribute(24, 79), 0x4F);
    mouse(m, 0x0002);
    EXPECT_EQ(attribute(0, 0), kBlank);
    EXPECT_TRUE(drivers::mouse_pointer(m).present);
}

TEST(MouseDriver, TheTextPointerIsOnTheAdaptersScreenInEveryTextMode) {
    using Adapter = MachineConfig::VideoSettings::Adapter;
    struct Case {
        const char* name;
        Adapter adapter;
        bool mono;
        std::uint16_t font_load;  // int 10h AX for the rows, 0 for none
        std::uint8_t mode;        // set through int 10h, or FFh for the power-on mode
        std::uint16_t segment, other_segment;
        int columns, rows;
    } cases[] = {
        {"MDA", Adapter::kMda, true, 0, 0xFF, 0xB000, 0xB800, 80, 25},
        {"Hercules", Adapter::kHercules, true, 0, 0xFF, 0xB000, 0xB800, 80, 25},
        {"EGA mono", Adapter::kEga, true, 0, 0xFF, 0xB000, 0xB800, 80, 25},
        {"CGA", Adapter::kCga, false, 0, 0xFF, 0xB800, 0xB000, 80, 25},
        {"CGA 40", Adapter::kCga, false, 0, 0x01, 0xB800, 0xB000, 40, 25},
        {"VGA 40", Adapter::kVga, false, 0, 0x00, 0xB800, 0xB000, 40, 25},
        {"EGA 43", Adapter::kEga, false, 0x1112, 0xFF, 0xB800, 0xB000, 80, 43},
        {"VGA 50", Adapter::kVga, false, 0x1112, 0xFF, 0xB800, 0xB000, 80, 50},
    };
    for (const Case& c : cases) {
        MachineConfig config = testing::test_config();
        config.video.adapter = c.adapter;
        config.video.monochrome = c.mono;
        Machine m(config);
        if (c.mode != 0xFF) set_mode(m, c.mode);
        if (c.font_load) call_int(m, 0x10, {c.font_load});
        const int height = c.rows * 8;
        EXPECT_EQ(where(m), (Position{0, 320, 100})) << c.name << ": as before its reset";
        mouse(m, 0x0000);
        EXPECT_EQ(where(m), (Position{0, 320, static_cast<std::uint16_t>(height / 2)})) << c.name;
        auto cell = [&](int row, int column) {
            return static_cast<std::uint16_t>((row * c.columns + column) * 2 + 1);
        };
        const std::uint8_t elsewhere =
            m.memory().peek8(linear(c.other_segment, cell(c.rows / 2, c.columns / 2)));
        mouse(m, 0x0001);
        EXPECT_EQ(m.memory().read8(c.segment, cell(c.rows / 2, c.columns / 2)), kBlankUnderPointer) << c.name;
        EXPECT_EQ(m.memory().peek8(linear(c.other_segment, cell(c.rows / 2, c.columns / 2))), elsewhere)
            << c.name;
        // The bottom right corner is the last cell of the last row.
        drivers::mouse_move(m, 639, height - 1);
        EXPECT_EQ(m.memory().read8(c.segment, cell(c.rows - 1, c.columns - 1)), kBlankUnderPointer) << c.name;
        EXPECT_EQ(m.memory().read8(c.segment, cell(c.rows / 2, c.columns / 2)), kBlank) << c.name;
    }
}

TEST_F(MouseTest, ThePointerFollowsThePageAndTheModeTheProgramSelects) {
    mouse(m, 0x0001);
    const std::uint16_t centre = (12 * 80 + 40) * 2 + 1;
    ASSERT_EQ(m.memory().read8(0xB800, centre), kBlankUnderPointer);
    // Page 1 through the BIOS: the pointer leaves page 0 and shows on page 1.
    call_int(m, 0x10, {0x0501});
    EXPECT_EQ(m.memory().read8(0xB800, centre), kBlank);
    EXPECT_EQ(m.memory().read8(0xB800, 0x1000 + centre), kBlankUnderPointer);
    call_int(m, 0x10, {0x0500});
    EXPECT_EQ(m.memory().read8(0xB800, 0x1000 + centre), kBlank);
    EXPECT_EQ(m.memory().read8(0xB800, centre), kBlankUnderPointer);

    // A mode set: the pointer is drawn in the new mode at once, in its cell
    // of 40 columns (16 units a cell), then as the arrow of mode 13h.
    set_mode(m, 0x01);
    EXPECT_EQ(m.memory().read8(0xB800, (12 * 40 + 20) * 2 + 1), kBlankUnderPointer);
    set_mode(m, 0x13);
    // The arrow's top left is at pixel (161, 101); its first bright pixel
    // is on the line below, one to the right.
    EXPECT_EQ(m.memory().read8(0xA000, 102 * 320 + 162), 0xFF);
    EXPECT_EQ(m.memory().read8(0xA000, 102 * 320 + 161), 0x00);
    mouse(m, 0x0002);
    EXPECT_EQ(m.memory().read8(0xA000, 102 * 320 + 162), 0x00);
    // Hidden, a mode set leaves the new screen as the BIOS made it.
    set_mode(m, 0x03);
    EXPECT_EQ(m.memory().read8(0xB800, centre), kBlank);
    // Under a hidden pointer the hook still passes every call on: the BIOS
    // answers the state of the screen.
    EXPECT_EQ(call_int(m, 0x10, {0x0F00}).ax, 0x5003);
}

TEST_F(MouseTest, TheGraphicsPointerIsDrawnWithItsMasksAndHotSpot) {
    // A 2 x 2 block of set pixels with a clear border, hot spot (1, 1).
    std::array<std::uint16_t, 32> masks{};
    masks.fill(0xFFFF);
    masks[0] = 0x3FFF;  // screen mask, line 0: two pixels cleared
    masks[1] = 0x3FFF;
    for (int i = 16; i < 32; ++i) masks[i] = 0x0000;
    masks[16] = 0x8000;  // cursor mask, line 0: leftmost pixel inverted
    for (int i = 0; i < 32; ++i)
        m.memory().write16(kBufferSeg, static_cast<std::uint16_t>(kBufferOff + 2 * i), masks[i]);
    set_mode(m, 6);
    mouse(m, 0x0000);
    mouse(m, 0x0009, 1, 1, kBufferOff, kBufferSeg);
    m.memory().fill(0xB800, 0, 0x4000, 0xFF);
    mouse(m, 0x0004, 0, 17, 11);  // top left of the pointer at pixel (16, 10)
    mouse(m, 0x0001);
    // Line 10 is even: bank 0, row 5; line 11 odd: bank 1, row 5.
    EXPECT_EQ(m.memory().read8(0xB800, 5 * 80 + 2), 0xBF);  // 11000000 cleared, 10000000 set
    EXPECT_EQ(m.memory().read8(0xB800, 0x2000 + 5 * 80 + 2), 0x3F);
    EXPECT_EQ(m.memory().read8(0xB800, 5 * 80 + 3), 0xFF);
    mouse(m, 0x0002);
    EXPECT_EQ(m.memory().read8(0xB800, 5 * 80 + 2), 0xFF);
    EXPECT_EQ(m.memory().read8(0xB800, 0x2000 + 5 * 80 + 2), 0xFF);

    // Mode 13h: a byte a pixel, two units a pixel across.
    set_mode(m, 0x13);
    mouse(m, 0x0000);
    mouse(m, 0x0009, 0, 0, kBufferOff, kBufferSeg);
    m.memory().fill(0xA000, 0, 640, 0x0C);
    mouse(m, 0x0004, 0, 20, 0);
    mouse(m, 0x0001);
    EXPECT_EQ(m.memory().read8(0xA000, 10), 0xFF);
    EXPECT_EQ(m.memory().read8(0xA000, 11), 0x00);
    EXPECT_EQ(m.memory().read8(0xA000, 12), 0x0C);
    EXPECT_EQ(m.memory().read8(0xA000, 320 + 10), 0x00);
    mouse(m, 0x0002);
    EXPECT_EQ(m.memory().read8(0xA000, 10), 0x0C);
    EXPECT_EQ(m.memory().read8(0xA000, 320 + 10), 0x0C);
}

TEST_F(MouseTest, TheWholeStateGoesToTheCallersBufferAndBack) {
    const std::uint16_t size = mouse(m, 0x0015).bx;
    EXPECT_EQ(size, 102);
    mouse(m, 0x0007, 0, 8, 400);
    mouse(m, 0x0004, 0, 100, 60);
    drivers::mouse_button(m, MouseButton::kRight, true);
    drivers::mouse_button(m, MouseButton::kRight, false);
    mouse(m, 0x000E);
    mouse(m, 0x0016, 0, 0, kBufferOff, kBufferSeg);
    const std::uint16_t light_pen = 32;  // offset of the flag in the saved state
    EXPECT_EQ(m.memory().read16(kBufferSeg, kBufferOff + light_pen), 0);

    mouse(m, 0x0000);
    mouse(m, 0x000D);
    mouse(m, 0x0001);
    EXPECT_EQ(where(m), (Position{0, 320, 100}));
    mouse(m, 0x0017, 0, 0, kBufferOff, kBufferSeg);
    EXPECT_EQ(where(m), (Position{0, 100, 60}));
    EXPECT_FALSE(drivers::mouse_pointer(m).shown);  // hidden, as when saved
    EXPECT_EQ(attribute(12, 40), kBlank);           // and taken off the screen
    Registers right = mouse(m, 0x0005, 1);
    EXPECT_EQ(right.bx, 1);
    EXPECT_EQ(right.cx, 100);
    drivers::mouse_move(m, 0, 0);
    EXPECT_EQ(where(m).x, 8);  // the range came back too
    mouse(m, 0x0016, 0, 0, kBufferOff + 0x100, kBufferSeg);
    EXPECT_EQ(m.memory().read16(kBufferSeg, kBufferOff + 0x100 + light_pen), 0);

    // A buffer of nonsense still leaves a working driver.
    m.memory().fill(kBufferSeg, kBufferOff, size, 0x7F);
    mouse(m, 0x0017, 0, 0, kBufferOff, kBufferSeg);
    mouse(m, 0x0001);
    EXPECT_TRUE(drivers::mouse_pointer(m).shown);
    mouse(m, 0x0002);
}

TEST_F(MouseTest, StatusChecksTellTheInputSource) {
    struct Counter : InputSource {
        int polls = 0;
        bool waiting(Machine&, InputWait) override { return false; }
        void polled(Machine&) override { ++polls; }
    } counter;
    m.set_input_source(&counter);
    where(m);
    mouse(m, 0x0005, 0);
    mouse(m, 0x0024);
    EXPECT_EQ(counter.polls, 2);
    m.set_input_source(nullptr);
}

TEST(MouseDriver, UnknownFunctionsLeaveTheRegisters) {
    Machine m(testing::test_config());
    Registers r = mouse(m, 0x0006, 0x1111, 0x2222, 0x3333);
    EXPECT_EQ(r.ax, 0x0006);
    EXPECT_EQ(r.bx, 0x1111);
    EXPECT_EQ(r.cx, 0x2222);
    EXPECT_EQ(r.dx, 0x3333);
}

TEST(MouseScript, ParsesEveryStep) {
    using K = drivers::MouseStep::Kind;
    auto steps = drivers::parse_mouse_script(" move 100, 50;down left; UP Left ;click right;wait 18;; ");
    std::vector<drivers::MouseStep> expected = {
        {K::kMove, 100, 50, MouseButton::kLeft, 0}, {K::kDown, 0, 0, MouseButton::kLeft, 0},
        {K::kUp, 0, 0, MouseButton::kLeft, 0},      {K::kDown, 0, 0, MouseButton::kRight, 0},
        {K::kUp, 0, 0, MouseButton::kRight, 0},     {K::kWait, 0, 0, MouseButton::kLeft, 18},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(drivers::parse_mouse_script("").empty());
    for (const char* bad : {"jump 1,2", "move 1", "move a,b", "move 1,2,3", "down", "down thumb", "wait",
                            "wait -1", "wait 2x", "move 40000,1"}) {
        try {
            drivers::parse_mouse_script(std::string("move 1,1; ") + bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
}

TEST(MouseScript, EventsHappenAtTheirMachineTimes) {
    Machine m(testing::test_config());
    mouse(m, 0x0000);
    const std::uint64_t start = m.clock().now();
    drivers::feed_mouse_script(m, "move 100,50; down left; wait 2; up left; click right; move 8,8");
    m.safe_point();
    EXPECT_EQ(where(m), (Position{1, 100, 50}));
    while (m.clock().now() < start + Clock::kTickCycles) m.idle();
    EXPECT_EQ(where(m).buttons, 1);
    while (m.clock().now() < start + 2 * Clock::kTickCycles) m.idle();
    m.safe_point();
    EXPECT_EQ(where(m), (Position{0, 8, 8}));
    EXPECT_EQ(mouse(m, 0x0005, 0).bx, 1);
    Registers right = mouse(m, 0x0005, 1);
    EXPECT_EQ(right.bx, 1);
    EXPECT_EQ(right.cx, 100);  // clicked before the last move
    EXPECT_THROW(drivers::feed_mouse_script(m, "hop"), std::invalid_argument);
}

}  // namespace
}  // namespace keel
