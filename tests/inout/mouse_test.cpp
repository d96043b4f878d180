// The mouse routines, on the machine's mouse driver through int 33h: events
// come from the hardware's side (drivers::mouse_move and mouse_button), a
// spy in front of the driver sees what the routines ask of it.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "inout/inout_fixture.hpp"
#include "platform/drivers/mouse_state.hpp"

namespace keel {
namespace {

using drivers::MouseButton;
using testing::InterruptSpy;
using V = std::vector<int>;

// Calls the mouse routines by name through values() and call() and checks them against the
// emulated driver on int 33h. Movement and buttons go in with drivers::mouse_move and
// mouse_button, the pointer is read back with drivers::mouse_pointer, and an InterruptSpy records
// the registers of the calls a routine makes. A test that needs three buttons, another version or
// no driver changes the config and reboots before its first event, since the new machine starts
// with fresh driver state. Output arguments go in as kUnset, a value none of the expected results
// contains, so an output that was never written fails the comparison.
constexpr int kUnset = -5;

class MouseRoutines : public testing::InoutTest {
  public:
    // Leaves the button in the given state until the next call, so a test that holds a button has
    // to release it itself.
    void hold(MouseButton b, bool down = true) { drivers::mouse_button(*m, b, down); }
    // Down and up again: the driver has a press to count, but MMBUTTON would find nothing held
    // afterwards.
    void press(MouseButton b) {
        hold(b);
        hold(b, false);
    }
    drivers::MousePointer pointer() { return drivers::mouse_pointer(*m); }
};

TEST_F(MouseRoutines, MmcheckCountsTheButtonsAndResets) {
    // Away from the middle, so that x = 320 below can come from the reset alone.
    drivers::mouse_move(*m, 10, 10);
    values("MMCURSORON", {});
    EXPECT_EQ(values("MMCHECK", {kUnset}), V{2});
    EXPECT_EQ(pointer().x, 320);  // the reset puts the pointer in the middle, hidden
    EXPECT_FALSE(pointer().shown);
    MachineConfig c = config();
    c.mouse.buttons = 3;
    reboot(c);
    EXPECT_EQ(values("MMCHECK", {kUnset}), V{3});
}

TEST_F(MouseRoutines, MmcheckWithoutADriverCallsNothing) {
    MachineConfig c = config();
    c.mouse.present = false;
    reboot(c);
    EXPECT_EQ(values("MMCHECK", {kUnset}), V{0});  // a call through 0000:0000 would have faulted
    // Only the segment counts: a vector 0000:1234 is no driver either.
    m->set_vector(0x33, FarAddress{0x1234, 0});
    EXPECT_EQ(values("MMCHECK", {kUnset}), V{0});
}

TEST_F(MouseRoutines, PointerShownAndHidden) {
    values("MMCURSORON", {});
    EXPECT_TRUE(pointer().shown);
    // From shown, two hides leave the driver's count two short. The first show makes up one of
    // them and the pointer stays hidden; the second brings it back.
    values("MMCURSOROFF", {});
    values("MMCURSOROFF", {});
    values("MMCURSORON", {});
    EXPECT_FALSE(pointer().shown);  // the driver counts: two hides need two shows
    values("MMCURSORON", {});
    EXPECT_TRUE(pointer().shown);
}

TEST_F(MouseRoutines, ButtonsHeld) {
    MachineConfig c = config();
    c.mouse.buttons = 3;
    reboot(c);
    // Held buttons read as -1, BASIC's true value. The middle one alone gives 0, 0 from MMBUTTON,
    // which has no output for it.
    struct Case {
        std::vector<MouseButton> held;
        V two, three;  // MMBUTTON: left, right; MMBUTTON3: left, middle, right
    } cases[] = {
        {{}, {0, 0}, {0, 0, 0}},
        {{MouseButton::kLeft}, {-1, 0}, {-1, 0, 0}},
        {{MouseButton::kRight}, {0, -1}, {0, 0, -1}},
        {{MouseButton::kMiddle}, {0, 0}, {0, -1, 0}},
        {{MouseButton::kLeft, MouseButton::kRight, MouseButton::kMiddle}, {-1, -1}, {-1, -1, -1}},
    };
    for (const Case& k : cases) {
        for (MouseButton b : k.held) hold(b);
        EXPECT_EQ(values("MMBUTTON", {kUnset, kUnset}), k.two);
        EXPECT_EQ(values("MMBUTTON3", {kUnset, kUnset, kUnset}), k.three);
        // Let go again, or the next case would start with this one's buttons still down.
        for (MouseButton b : k.held) hold(b, false);
    }
}

TEST_F(MouseRoutines, ClicksAreCountedAndCleared) {
    MachineConfig c = config();
    c.mouse.buttons = 3;
    reboot(c);
    press(MouseButton::kLeft);
    press(MouseButton::kLeft);
    press(MouseButton::kRight);
    EXPECT_EQ(values("MMCLICK", {kUnset, kUnset}), (V{2, 1}));
    // Reading a count clears it in the driver, so a second read without a press in between gives
    // zeros.
    EXPECT_EQ(values("MMCLICK", {kUnset, kUnset}), (V{0, 0}));
    press(MouseButton::kMiddle);
    press(MouseButton::kRight);
    InterruptSpy spy(0x33);
    spy.install(*m);
    // The left count is 0 because MMCLICK took it above; the middle and right presses came after
    // that.
    EXPECT_EQ(values("MMCLICK3", {kUnset, kUnset, kUnset}), (V{0, 1, 1}));
    std::vector<std::uint16_t> asked;
    for (const Registers& r : spy.calls) asked.push_back(r.bx);
    // BX numbers the buttons 0 left, 1 right, 2 middle, while MMCLICK3's outputs run left, middle,
    // right. The last two answers therefore have to change places.
    EXPECT_EQ(asked, (std::vector<std::uint16_t>{0, 1, 2}));  // left, right, middle
    spy.remove(*m);
}

TEST_F(MouseRoutines, PositionInDriverUnits) {
    drivers::mouse_move(*m, 100, 50);
    EXPECT_EQ(values("MMGETLOC", {kUnset, kUnset}), (V{100, 50}));
    values("MMSETLOC", {200, 120});
    EXPECT_EQ(pointer().x, 200);
    EXPECT_EQ(pointer().y, 120);
    InterruptSpy spy(0x33);
    spy.install(*m);
    // The arguments are left, top, right, bottom, but the driver takes one axis at a time:
    // function 7 gets 8 and 320 for x, function 8 gets 16 and 100 for y.
    values("MMSETRANGE", {8, 16, 320, 100});
    ASSERT_EQ(spy.calls.size(), 2u);
    EXPECT_EQ(spy.calls[0].ax, 0x0007);
    EXPECT_EQ(spy.calls[0].cx, 8);
    EXPECT_EQ(spy.calls[0].dx, 320);
    EXPECT_EQ(spy.calls[1].ax, 0x0008);
    EXPECT_EQ(spy.calls[1].cx, 16);
    EXPECT_EQ(spy.calls[1].dx, 100);
    spy.remove(*m);
    // The pointer stood at 200, 120. x lies inside 8 to 320 and stays; y is above 100 and is cut
    // to it.
    EXPECT_EQ(values("MMGETLOC", {kUnset, kUnset}), (V{200, 100}));  // pulled into the range
    // Both axes out of range, at opposite ends: x is raised to 8 and y lowered to 100.
    drivers::mouse_move(*m, 0, 639);
    EXPECT_EQ(values("MMGETLOC", {kUnset, kUnset}), (V{8, 100}));
}

TEST_F(MouseRoutines, PositionInTextCells) {
    // A cell is 8 by 8 driver units and counting starts at 1: row = y / 8 + 1, column = x / 8 + 1.
    // So 7, 15 is row 2, column 1, and 639, 199 is the last cell, row 25, column 80.
    struct Get {
        int x, y, row, column;
    } gets[] = {{0, 0, 1, 1}, {639, 199, 25, 80}, {8, 8, 2, 2}, {7, 15, 2, 1}, {320, 96, 13, 41}};
    for (const Get& g : gets) {
        drivers::mouse_move(*m, g.x, g.y);
        EXPECT_EQ(values("GETMOUSELOC", {kUnset, kUnset}), (V{g.row, g.column})) << g.x << "," << g.y;
    }
    // The pointer goes 3 units into the cell, not to its corner: column 80 gives 79 * 8 + 3 = 635,
    // row 25 gives 24 * 8 + 3 = 195. Being inside the cell, it reads back as the same row and
    // column.
    struct Set {
        int row, column, x, y;
    } sets[] = {{1, 1, 3, 3}, {25, 80, 635, 195}, {13, 41, 323, 99}};
    for (const Set& s : sets) {
        values("SETMOUSELOC", {s.row, s.column});
        EXPECT_EQ(pointer().x, s.x);
        EXPECT_EQ(pointer().y, s.y);
        EXPECT_EQ(values("GETMOUSELOC", {kUnset, kUnset}), (V{s.row, s.column}));
    }
}

TEST_F(MouseRoutines, VersionDigitsTypeAndIrq) {
    // Outputs are major version, minor version, mouse type and IRQ. The minor part is given as its
    // decimal digits, so "6.26" below gives 26 and not 38, the value of the byte 26h.
    EXPECT_EQ(values("GETMOUSEVER", {kUnset, kUnset, kUnset, kUnset}), (V{8, 20, 2, 4}));
    MachineConfig c = config();
    c.mouse.version = "6.26";
    c.mouse.type = 4;
    c.mouse.irq = 0;
    reboot(c);
    EXPECT_EQ(values("GETMOUSEVER", {kUnset, kUnset, kUnset, kUnset}), (V{6, 26, 4, 0}));
}

TEST_F(MouseRoutines, LightPenEmulation) {
    InterruptSpy spy(0x33);
    spy.install(*m);
    values("MOUSEPEN", {2});
    values("MOUSEPEN", {0});
    values("MOUSEPEN", {-1});
    // Function 0Dh turns the emulation on and 0Eh turns it off. Any nonzero argument tried here, 2
    // as well as -1, counts as on.
    EXPECT_EQ(spy.ax(), (std::vector<std::uint16_t>{0x000D, 0x000E, 0x000D}));
    spy.remove(*m);
}

// The shapes as the driver receives them: hot spot in BX and CX, the 16
// screen-mask words and the 16 cursor-mask words at ES:DX.
TEST_F(MouseRoutines, MousecursorHandsTheDriverTheTablesShapes) {
    // One line of each mask stands for the whole shape. The routine uses the number's low three
    // bits, so 9 is shape 1 and 13 is shape 5.
    struct Case {
        int shape;
        std::int16_t hot_x, hot_y;
        int line;
        std::uint16_t screen, cursor;  // one line of the masks
    } cases[] = {
        {0, 0, 0, 7, 0xF83F, 0x0380},  {1, 1, -1, 15, 0xFE3F, 0x0000}, {2, 4, 0, 15, 0x0000, 0xFFFF},
        {3, 7, 7, 7, 0x8003, 0x7C7C},  {4, 7, 7, 1, 0x8003, 0x7FFC},   {5, 9, 5, 4, 0xF249, 0x0000},
        {9, 1, -1, 0, 0x9FFF, 0x0000},  // only the low three bits: shape 1
        {13, 9, 5, 8, 0x0000, 0x7249},
    };
    using drivers::mouse::SavedState;
    const IntegerRef size = integer();
    host->call("MOUSEBUFFER", {Argument::integer(size)});
    EXPECT_EQ(get(size), static_cast<std::int16_t>(sizeof(SavedState)));
    // Exactly the size MOUSEBUFFER reports; MOUSESAVE leaves a shorter string untouched.
    const StringRef saved = str(std::string(sizeof(SavedState), ' '));
    InterruptSpy spy(0x33);
    spy.install(*m);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // Drops the calls of the round before, so that calls[0] is this round's MOUSECURSOR.
        spy.calls.clear();
        values("MOUSECURSOR", {c.shape});
        ASSERT_EQ(spy.calls.size(), 1u);
        const Registers& r = spy.calls[0];
        EXPECT_EQ(r.ax, 0x0009);
        // A hot spot may be negative; -1 arrives in the register as FFFFh.
        EXPECT_EQ(r.bx, static_cast<std::uint16_t>(c.hot_x));
        EXPECT_EQ(r.cx, static_cast<std::uint16_t>(c.hot_y));
        EXPECT_EQ(m->memory().read16(r.es, static_cast<std::uint16_t>(r.dx + 2 * c.line)), c.screen);
        EXPECT_EQ(m->memory().read16(r.es, static_cast<std::uint16_t>(r.dx + 32 + 2 * c.line)), c.cursor);
        // and the driver took them
        call("MOUSESAVE", saved);
        const std::uint16_t state = saved.text(*m).offset;
        auto word = [&](std::size_t at) {
            return m->memory().read16(m->cpu().ds, static_cast<std::uint16_t>(state + at));
        };
        EXPECT_EQ(word(offsetof(SavedState, hot_x)), static_cast<std::uint16_t>(c.hot_x));
        EXPECT_EQ(word(offsetof(SavedState, hot_y)), static_cast<std::uint16_t>(c.hot_y));
        EXPECT_EQ(word(offsetof(SavedState, screen_mask) + 2 * c.line), c.screen);
        EXPECT_EQ(word(offsetof(SavedState, cursor_mask) + 2 * c.line), c.cursor);
    }
    // 6 and 7 name no shape: the driver is not called and keeps the last one.
    for (int shape : {6, 7, 15}) {
        // 15 has the low bits 7, so it is turned away just as 7 is.
        spy.calls.clear();
        values("MOUSECURSOR", {shape});
        EXPECT_TRUE(spy.calls.empty()) << shape;
    }
    spy.remove(*m);
}

TEST_F(MouseRoutines, StateSavedAndRestoredThroughAString) {
    MachineConfig c = config();
    c.mouse.buttons = 3;
    reboot(c);
    const IntegerRef size = integer();
    host->call("MOUSEBUFFER", {Argument::integer(size)});
    const StringRef state = str(std::string(static_cast<std::size_t>(get(size)), '\0'));
    // Gives range, position, shape, visibility and a click count values that differ from those
    // after a reset, so a part that was not restored shows up below.
    values("MMSETRANGE", {16, 8, 400, 160});
    values("MMSETLOC", {240, 96});
    values("MOUSECURSOR", {3});
    values("MMCURSORON", {});
    press(MouseButton::kMiddle);
    call("MOUSESAVE", state);
    const std::string saved = text(state);

    EXPECT_EQ(values("MMCHECK", {kUnset}), V{3});  // the reset forgets it all
    EXPECT_EQ(values("MMCLICK3", {kUnset, kUnset, kUnset}), (V{0, 0, 0}));
    call("MOUSEREST", state);
    EXPECT_TRUE(pointer().shown);
    EXPECT_EQ(values("MMGETLOC", {kUnset, kUnset}), (V{240, 96}));
    // Outside the restored range on both axes: x is cut to 400 and y raised to 8.
    drivers::mouse_move(*m, 639, 0);
    EXPECT_EQ(values("MMGETLOC", {kUnset, kUnset}), (V{400, 8}));
    EXPECT_EQ(values("MMCLICK3", {kUnset, kUnset, kUnset}), (V{0, 1, 0}));
    // Saved again, the same state gives the same bytes.
    values("MMSETLOC", {240, 96});
    // The checks above moved the pointer and cleared the middle count, so both are set up again
    // before the states are compared byte by byte.
    press(MouseButton::kMiddle);
    call("MOUSESAVE", state);
    EXPECT_EQ(text(state), saved);
}

// A string shorter than the driver's state would have the driver write past
// its end, over the program's other variables, or read its state from them:
// such a string is left alone.
TEST_F(MouseRoutines, ShortStringsAreNotUsed) {
    const StringRef short_one = str(std::string(10, 'x'));
    // Allocated right after the short string, to catch a save that runs past its end.
    const StringRef next = str(std::string(200, 'y'));
    call("MOUSESAVE", short_one);
    EXPECT_EQ(text(short_one), std::string(10, 'x'));
    EXPECT_EQ(text(next), std::string(200, 'y'));
    // A known position, which a restore from ten bytes of x would be likely to change.
    values("MMSETLOC", {100, 100});
    call("MOUSEREST", short_one);
    EXPECT_EQ(values("MMGETLOC", {kUnset, kUnset}), (V{100, 100}));
    call("MOUSESAVE", str(""));
    call("MOUSEREST", str(""));
    EXPECT_EQ(values("MMGETLOC", {kUnset, kUnset}), (V{100, 100}));
}

// No driver: nothing is called (a call through the zero vector would run
// the vector table), and every result is 0.
TEST_F(MouseRoutines, EveryRoutineWithoutADriver) {
    MachineConfig c = config();
    c.mouse.present = false;
    reboot(c);
    // Outputs must come back as 0 rather than kUnset, while inputs keep their values: CHECKKEY's
    // first argument stays 1 and the four after it become 0.
    struct Case {
        const char* routine;
        V in, out;
    } cases[] = {
        {"MMCHECK", {kUnset}, {0}},
        {"MMCURSORON", {}, {}},
        {"MMCURSOROFF", {}, {}},
        {"MMBUTTON", {kUnset, kUnset}, {0, 0}},
        {"MMBUTTON3", {kUnset, kUnset, kUnset}, {0, 0, 0}},
        {"MMCLICK", {kUnset, kUnset}, {0, 0}},
        {"MMCLICK3", {kUnset, kUnset, kUnset}, {0, 0, 0}},
        {"MMGETLOC", {kUnset, kUnset}, {0, 0}},
        {"MMSETLOC", {10, 10}, {10, 10}},
        {"MMSETRANGE", {0, 0, 100, 100}, {0, 0, 100, 100}},
        {"GETMOUSELOC", {kUnset, kUnset}, {0, 0}},
        {"SETMOUSELOC", {1, 1}, {1, 1}},
        {"GETMOUSEVER", {kUnset, kUnset, kUnset, kUnset}, {0, 0, 0, 0}},
        {"MOUSECURSOR", {1}, {1}},
        {"MOUSEPEN", {1}, {1}},
        {"MOUSEBUFFER", {kUnset}, {0}},
        {"CHECKKEY", {1, kUnset, kUnset, kUnset, kUnset}, {1, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        const std::vector<int> got = values(k.routine, k.in);
        EXPECT_EQ(got, k.out) << k.routine;
    }
    // Neither direction may touch the string when there is no driver to fill it or read it.
    const StringRef buffer = str(std::string(120, 'x'));
    call("MOUSESAVE", buffer);
    call("MOUSEREST", buffer);
    EXPECT_EQ(text(buffer), std::string(120, 'x'));
}

}  // namespace
}  // namespace keel
