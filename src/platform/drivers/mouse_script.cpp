// Mouse input from a script: "move X,Y; down left; up left; click right;
// wait N", the events happening at machine times, N timer ticks apart where
// a wait stands between them.

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string>

#include "platform/clock.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/machine.hpp"

namespace keel::drivers {
namespace {

// Narrows the view without copying, so the result points into the caller's text; blank input comes
// back empty. The casts matter because isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Being noreturn lets button_named end in a call to it without returning a value.
[[noreturn]] void bad(std::string_view step, const std::string& why) {
    throw std::invalid_argument("mouse script: \"" + std::string(step) + "\": " + why);
}

// Succeeds only if the whole trimmed text is one number that fits T: "12a", "+5" and an empty
// string fail, and so does 40000 for a 16-bit T.
template <class T>
bool number(std::string_view text, T& out) {
    text = trim(text);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

MouseButton button_named(std::string_view step, std::string_view name) {
    const std::string n = lower(trim(name));
    if (n == "left") return MouseButton::kLeft;
    if (n == "right") return MouseButton::kRight;
    if (n == "middle") return MouseButton::kMiddle;
    bad(step, "the button is left, right or middle");
}

}  // namespace

// Turns the whole text into steps before returning any, so one bad step throws and the caller gets
// none of them.
std::vector<MouseStep> parse_mouse_script(std::string_view script) {
    std::vector<MouseStep> steps;
    while (!script.empty()) {
        const std::size_t semicolon = script.find(';');
        const std::string_view step = trim(script.substr(0, semicolon));
        // Without a semicolon this was the last step, and the emptied view ends the loop.
        script = semicolon == std::string_view::npos ? std::string_view() : script.substr(semicolon + 1);
        // Blank steps are skipped, so "move 1,2;;" gives one step.
        if (step.empty()) continue;
        std::size_t space = 0;
        while (space < step.size() && !std::isspace(static_cast<unsigned char>(step[space]))) ++space;
        const std::string verb = lower(step.substr(0, space));
        const std::string_view rest = trim(step.substr(space));
        MouseStep s{};
        if (verb == "move") {
            // Splits at the first comma; in "1,2,3" the second part is "2,3", which number
            // rejects.
            const std::size_t comma = rest.find(',');
            if (comma == std::string_view::npos) bad(step, "a move is \"move X,Y\"");
            std::int16_t x = 0, y = 0;
            if (!number(rest.substr(0, comma), x) || !number(rest.substr(comma + 1), y))
                bad(step, "X and Y are whole numbers from -32768 to 32767");
            s.kind = MouseStep::Kind::kMove;
            s.x = x;
            s.y = y;
            steps.push_back(s);
        } else if (verb == "down" || verb == "up" || verb == "click") {
            s.button = button_named(step, rest);
            s.kind = verb == "up" ? MouseStep::Kind::kUp : MouseStep::Kind::kDown;
            steps.push_back(s);
            // A click becomes a down and an up with no wait between them, so both get the same
            // machine time. To hold a button, write "down left; wait 2; up left".
            if (verb == "click") {
                s.kind = MouseStep::Kind::kUp;
                steps.push_back(s);
            }
        } else if (verb == "wait") {
            s.kind = MouseStep::Kind::kWait;
            if (!number(rest, s.ticks)) bad(step, "a wait is \"wait N\" with N timer ticks");
            steps.push_back(s);
        } else {
            bad(step, "the steps are move, down, up, click and wait");
        }
    }
    return steps;
}

// Only waits advance the time: "click left; wait 3; move 5,6" puts both button events at now and
// the move three ticks later. The returned time counts a trailing wait too.
std::uint64_t feed_mouse_script(Machine& m, std::string_view script) {
    std::uint64_t at = m.clock().now();
    for (const MouseStep& s : parse_mouse_script(script)) {
        switch (s.kind) {
            case MouseStep::Kind::kWait:
                at += static_cast<std::uint64_t>(s.ticks) * Clock::kTickCycles;
                break;
            case MouseStep::Kind::kMove:
                // The lambdas capture values, not the step, because the parsed vector is gone once
                // the loop ends.
                m.schedule(at, [x = s.x, y = s.y](Machine& mm) { mouse_move(mm, x, y); });
                break;
            case MouseStep::Kind::kDown:
            case MouseStep::Kind::kUp:
                m.schedule(at, [b = s.button, down = s.kind == MouseStep::Kind::kDown](Machine& mm) {
                    mouse_button(mm, b, down);
                });
                break;
        }
    }
    return at;
}

}  // namespace keel::drivers
