// The mouse driver: int 33h with the Microsoft mouse driver interface
// (Microsoft Mouse Programmer's Reference; Ralf Brown's list, "INT 33"),
// functions 00h-05h, 07h-09h, 0Dh, 0Eh, 15h-17h and 24h. Positions are in
// the driver's virtual screen, 8 units a text cell; buttons are bit 0 left,
// 1 right, 2 middle. Mouse events come from the front ends, the script
// feeder or tests through mouse_move() and mouse_button().

#include <algorithm>
#include <cstring>

#include "platform/bios/codes.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/drivers/mouse_state.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::drivers {
namespace {

using mouse::SavedState;
using mouse::State;

constexpr std::uint8_t kMouseVector = 0x33;
constexpr std::uint16_t kResetDone = 0xFFFF;
constexpr std::uint16_t kMaxCount = 0x7FFF;
constexpr std::int16_t kLowestCounter = -32768;

// The driver's own graphics pointer after a reset: the arrow, its tip one
// pixel up and to the left of the hot spot.
constexpr std::int16_t kDefaultHotSpot = -1;
constexpr std::uint16_t kArrowScreen[mouse::kMaskLines] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                                           0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
                                                           0x30FF, 0xF87F, 0xF87F, 0xFC3F};
constexpr std::uint16_t kArrowCursor[mouse::kMaskLines] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                                           0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                                           0x0600, 0x0300, 0x0300, 0x0000};

std::int16_t signed_word(std::uint16_t v) {
    return static_cast<std::int16_t>(v);
}

std::int16_t clamp16(int v, int lo, int hi) {
    return static_cast<std::int16_t>(std::clamp(v, lo, hi));
}

void clamp_position(SavedState& s) {
    s.x = clamp16(s.x, s.min_x, s.max_x);
    s.y = clamp16(s.y, s.min_y, s.max_y);
}

// BCD "M.mm" of the configuration, as function 24h gives it in BX.
std::uint16_t version_bcd(const std::string& text) {
    std::uint16_t major = 0, minor = 0;
    const std::size_t point = text.find('.');
    for (std::size_t i = 0; i < point; ++i) major = static_cast<std::uint16_t>(major * 16 + (text[i] - '0'));
    for (std::size_t i = point + 1; i < text.size(); ++i)
        minor = static_cast<std::uint16_t>(minor * 16 + (text[i] - '0'));
    return static_cast<std::uint16_t>(major << 8 | minor);
}

void reset(Machine& m, State& st) {
    mouse::erase_pointer(m, st);
    const mouse::Extent e = mouse::screen_extent(m);
    SavedState& s = st.s;
    s = SavedState{};
    s.min_x = 0;
    s.max_x = static_cast<std::int16_t>(e.width - 1);
    s.min_y = 0;
    s.max_y = static_cast<std::int16_t>(e.height - 1);
    s.x = static_cast<std::int16_t>(e.width / 2);
    s.y = static_cast<std::int16_t>(e.height / 2);
    s.show_counter = -1;
    s.light_pen = 1;
    s.hot_x = kDefaultHotSpot;
    s.hot_y = kDefaultHotSpot;
    std::copy(std::begin(kArrowScreen), std::end(kArrowScreen), s.screen_mask);
    std::copy(std::begin(kArrowCursor), std::end(kArrowCursor), s.cursor_mask);
}

// --- the functions, one each --------------------------------------------

void reset_and_status(Machine& m, State& st, Registers& r) {
    reset(m, st);
    r.ax = kResetDone;
    r.bx = static_cast<std::uint16_t>(st.buttons);
}

void show_pointer(Machine& m, State& st, Registers&) {
    if (st.s.show_counter < 0 && ++st.s.show_counter == 0) mouse::draw_pointer(m, st);
}

void hide_pointer(Machine& m, State& st, Registers&) {
    if (st.s.show_counter == 0) mouse::erase_pointer(m, st);
    if (st.s.show_counter > kLowestCounter) --st.s.show_counter;
}

void position_and_buttons(Machine& m, State& st, Registers& r) {
    m.input_polled();
    r.bx = st.buttons_down;
    r.cx = static_cast<std::uint16_t>(st.s.x);
    r.dx = static_cast<std::uint16_t>(st.s.y);
}

void set_position(Machine& m, State& st, Registers& r) {
    st.s.x = signed_word(r.cx);
    st.s.y = signed_word(r.dx);
    clamp_position(st.s);
    mouse::redraw_pointer(m, st);
}

void press_data(Machine& m, State& st, Registers& r) {
    m.input_polled();
    const std::uint16_t button = r.bx;
    r.ax = st.buttons_down;
    if (button >= st.buttons) {
        r.bx = r.cx = r.dx = 0;
        return;
    }
    r.bx = st.s.press_count[button];
    r.cx = static_cast<std::uint16_t>(st.s.press_x[button]);
    r.dx = static_cast<std::uint16_t>(st.s.press_y[button]);
    st.s.press_count[button] = 0;
}

// Functions 07h and 08h: a range given the wrong way round is swapped.
void set_range(Machine& m, State& st, Registers& r, std::int16_t& lo, std::int16_t& hi) {
    lo = std::min(signed_word(r.cx), signed_word(r.dx));
    hi = std::max(signed_word(r.cx), signed_word(r.dx));
    clamp_position(st.s);
    mouse::redraw_pointer(m, st);
}
void set_horizontal_range(Machine& m, State& st, Registers& r) {
    set_range(m, st, r, st.s.min_x, st.s.max_x);
}
void set_vertical_range(Machine& m, State& st, Registers& r) {
    set_range(m, st, r, st.s.min_y, st.s.max_y);
}

void define_graphics_pointer(Machine& m, State& st, Registers& r) {
    st.s.hot_x = signed_word(r.bx);
    st.s.hot_y = signed_word(r.cx);
    for (int i = 0; i < mouse::kMaskLines; ++i) {
        st.s.screen_mask[i] = m.memory().read16(r.es, static_cast<std::uint16_t>(r.dx + 2 * i));
        st.s.cursor_mask[i] =
            m.memory().read16(r.es, static_cast<std::uint16_t>(r.dx + 2 * (i + mouse::kMaskLines)));
    }
    mouse::redraw_pointer(m, st);
}

void light_pen_on(Machine&, State& st, Registers&) {
    st.s.light_pen = 1;
}
void light_pen_off(Machine&, State& st, Registers&) {
    st.s.light_pen = 0;
}

void state_size(Machine&, State&, Registers& r) {
    r.bx = sizeof(SavedState);
}

void save_state(Machine& m, State& st, Registers& r) {
    std::uint8_t bytes[sizeof(SavedState)];
    std::memcpy(bytes, &st.s, sizeof bytes);
    m.memory().write_block(r.es, r.dx, bytes);
}

void restore_state(Machine& m, State& st, Registers& r) {
    mouse::erase_pointer(m, st);
    std::uint8_t bytes[sizeof(SavedState)];
    m.memory().read_block(r.es, r.dx, bytes);
    std::memcpy(&st.s, bytes, sizeof bytes);
    // Whatever the buffer held, the driver keeps a state it can work with.
    SavedState& s = st.s;
    if (s.min_x > s.max_x) std::swap(s.min_x, s.max_x);
    if (s.min_y > s.max_y) std::swap(s.min_y, s.max_y);
    s.show_counter = std::min<std::int16_t>(s.show_counter, 0);
    for (std::uint16_t& count : s.press_count) count = std::min(count, kMaxCount);
    clamp_position(s);
    if (s.show_counter == 0) mouse::draw_pointer(m, st);
}

void version(Machine&, State& st, Registers& r) {
    r.bx = st.version_bcd;
    r.set_ch(st.type);
    r.set_cl(st.irq);
}

// A function of the table, run with the driver's state.
using Function = void (*)(Machine&, State&, Registers&);
template <Function F>
void with_state(Machine& m, Registers& r) {
    F(m, *m.mouse(), r);
}

// Functions the driver does not have return with every register as it was.
// They are numbered in AX: 0Ch, or 4 digits when AH is not 0.
void unknown_function(Machine& m, Registers& r) {
    m.unimplemented(kMouseVector, r.ah() ? function_name(r.ah(), r.al()) : function_name(r.al()));
}

// The functions are numbered in AX; none has a high byte, so the table goes
// by AL and a call with AH set is unknown.
constexpr ServiceTable kFunctions{{
                                      {0x00, with_state<reset_and_status>},
                                      {0x01, with_state<show_pointer>},
                                      {0x02, with_state<hide_pointer>},
                                      {0x03, with_state<position_and_buttons>},
                                      {0x04, with_state<set_position>},
                                      {0x05, with_state<press_data>},
                                      {0x07, with_state<set_horizontal_range>},
                                      {0x08, with_state<set_vertical_range>},
                                      {0x09, with_state<define_graphics_pointer>},
                                      {0x0D, with_state<light_pen_on>},
                                      {0x0E, with_state<light_pen_off>},
                                      {0x15, with_state<state_size>},
                                      {0x16, with_state<save_state>},
                                      {0x17, with_state<restore_state>},
                                      {0x24, with_state<version>},
                                  },
                                  unknown_function};

void mouse_interrupt(Machine& m, Registers& r) {
    if (r.ah() != 0) return unknown_function(m, r);
    kFunctions.dispatch(m, r, r.al());
}

// The driver hooks int 10h, as the Microsoft driver does, to follow the
// screen: a mode set, a page selection and a font load that changes the
// rows take the pointer off the screen before the BIOS changes it, and put
// it back, in the new mode or page, afterwards. Every other function goes
// straight on to the handler the driver replaced.
void pass_on(Machine& m, Registers& r) {
    m.execute(m.mouse()->previous_10h, r);
}

void follow_the_screen(Machine& m, Registers& r) {
    State& st = *m.mouse();
    mouse::erase_pointer(m, st);
    m.execute(st.previous_10h, r);
    if (st.s.show_counter == 0) mouse::draw_pointer(m, st);
}

constexpr ServiceTable kVideoHook{{
                                      {bios::int10::kSetMode, follow_the_screen},
                                      {bios::int10::kSelectPage, follow_the_screen},
                                      {bios::int10::kCharacterGenerator, follow_the_screen},
                                  },
                                  pass_on};

void video_hook(Machine& m, Registers& r) {
    kVideoHook.dispatch(m, r, r.ah());
}

}  // namespace

std::unique_ptr<mouse::State> load_mouse(Machine& m) {
    const MachineConfig::MouseSettings& config = m.config().mouse;
    if (!config.present) {
        m.set_vector(kMouseVector, FarAddress{});
        return nullptr;
    }
    auto state = std::make_unique<State>();
    State& st = *state;
    st.buttons = config.buttons;
    st.version_bcd = version_bcd(config.version);
    st.type = static_cast<std::uint8_t>(config.type);
    st.irq = static_cast<std::uint8_t>(config.irq);
    reset(m, st);
    m.set_vector(kMouseVector, m.install_native(kMouseSegment, mouse_interrupt, "mouse driver (int 33h)"));
    const FarAddress hook = m.install_native(kMouseSegment, video_hook, "mouse driver (int 10h)");
    if (m.vector(bios::int10::kVector) != hook) {
        st.previous_10h = m.vector(bios::int10::kVector);
        m.set_vector(bios::int10::kVector, hook);
    }
    return state;
}

void mouse_move(Machine& m, int x, int y) {
    State* st = m.mouse();
    if (!st) return;
    st->s.x = clamp16(x, st->s.min_x, st->s.max_x);
    st->s.y = clamp16(y, st->s.min_y, st->s.max_y);
    mouse::redraw_pointer(m, *st);
}

void mouse_button(Machine& m, MouseButton button, bool down) {
    State* driver = m.mouse();
    const int b = static_cast<int>(button);
    if (!driver || b >= driver->buttons) return;
    State& st = *driver;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << b);
    const bool was_down = (st.buttons_down & bit) != 0;
    if (down && !was_down) {
        st.buttons_down |= bit;
        if (st.s.press_count[b] < kMaxCount) ++st.s.press_count[b];
        st.s.press_x[b] = st.s.x;
        st.s.press_y[b] = st.s.y;
    } else if (!down) {
        st.buttons_down &= static_cast<std::uint16_t>(~bit);
    }
}

MousePointer mouse_pointer(Machine& m) {
    const State* st = m.mouse();
    if (!st) return MousePointer{};
    return MousePointer{true, st->s.show_counter == 0, st->s.x, st->s.y, st->buttons_down};
}

}  // namespace keel::drivers
