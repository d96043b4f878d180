#pragma once
// The resident software that sits beside DOS: the mouse driver (int 33h),
// the expanded memory manager (int 67h), a DESQview or TopView-compatible
// multitasker, and the restart at the processor's reset address. Each is
// present or absent by the machine's configuration, as on a real machine.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/address.hpp"
#include "platform/layout.hpp"

namespace keel {
class Machine;
}

namespace keel::drivers {

// What the machine keeps of each driver it loads (m.mouse(), m.ems(),
// m.multitasker()), declared in the driver's own state header.
namespace mouse {
struct State;
}
namespace ems {
struct State;
}
namespace multitasker {
struct State;
}

// Where the drivers live, in the resident-driver region of the layout.
constexpr std::uint16_t kMouseSegment = layout::kDriverSegment;  // 0C00h
constexpr std::uint16_t kEmmSegment = 0x0C80;
constexpr std::uint16_t kMultitaskerSegment = 0x0D00;
// The TopView shadow video buffer: up to 12,032 bytes, up to 1000:0000.
constexpr std::uint16_t kShadowSegment = 0x0D10;
constexpr std::uint16_t kShadowSize = 0x2F00;

// The drivers load after the BIOS and DOS, in this order, each only when
// the configuration has it (null otherwise). The mouse driver points int 33h at itself
// (or leaves its vector 0) and hooks int 10h; the expanded memory manager
// puts its device header and int 67h in place; a multitasker hooks
// int 21h, 15h and 10h. The restart at FFFF:0000 is always there.
std::unique_ptr<mouse::State> load_mouse(Machine& m);
std::unique_ptr<ems::State> load_ems(Machine& m);
std::unique_ptr<multitasker::State> load_multitasker(Machine& m);
void load_restart(Machine& m);

// --- mouse input ---------------------------------------------------------

enum class MouseButton : std::uint8_t { kLeft = 0, kRight = 1, kMiddle = 2 };

// The mouse moved to a point in the driver's virtual screen (clamped into
// the range the program set), or a button went down or up. Called by the
// front ends, by the script feeder and by tests, at a safe point.
void mouse_move(Machine& m, int x, int y);
void mouse_button(Machine& m, MouseButton button, bool down);

// What the front ends need to show the pointer themselves.
struct MousePointer {
    bool present = false;
    bool shown = false;  // the show counter is at 0
    int x = 0, y = 0;    // virtual-screen coordinates
    std::uint16_t buttons = 0;
};
MousePointer mouse_pointer(Machine& m);

// One step of a mouse script: "move X,Y", "down B", "up B", "click B" (a
// press and a release) and "wait N" (N timer ticks), with B one of left,
// right, middle, separated by semicolons.
struct MouseStep {
    enum class Kind : std::uint8_t { kMove, kDown, kUp, kWait } kind;
    int x = 0, y = 0;  // kMove
    MouseButton button = MouseButton::kLeft;
    std::uint32_t ticks = 0;  // kWait
    friend bool operator==(const MouseStep&, const MouseStep&) = default;
};
// Parses a script; throws std::invalid_argument naming the bad step.
std::vector<MouseStep> parse_mouse_script(std::string_view script);
// Schedules the script's events from the machine's present time on: each
// step happens when the waits before it have passed. Returns the machine
// time the script ends at (its last step, or the end of a last wait).
std::uint64_t feed_mouse_script(Machine& m, std::string_view script);

// --- multitasker -----------------------------------------------------------

// The shadow video buffer a TopView-compatible multitasker gave the program
// (int 10h AH = FEh), which the front ends show in place of the video
// memory; nothing when none was asked for.
std::optional<FarAddress> shadow_video(Machine& m);

}  // namespace keel::drivers
