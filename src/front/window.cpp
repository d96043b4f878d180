#include "front/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "front/frame.hpp"
#include "front/snapshot.hpp"
#include "platform/devices/keyboard.hpp"

namespace keel::front {
namespace {

constexpr std::uint64_t kPollIntervalNs = 1'000'000;  // input checks from a polling program
// A program that looked for input this recently is looking in a loop.
constexpr std::uint64_t kLookingNs = 50'000'000;
// The mouse driver's button bits.
constexpr std::uint8_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

std::uint8_t button_bit(std::uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return kLeftButton;
        case SDL_BUTTON_RIGHT:
            return kRightButton;
        case SDL_BUTTON_MIDDLE:
            return kMiddleButton;
        default:
            return 0;
    }
}

std::string sdl_error(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

}  // namespace

std::optional<std::string> window_unavailable(const char* display, const char* wayland_display) {
    const bool x11 = display && *display;
    const bool wayland = wayland_display && *wayland_display;
    if (x11 || wayland) return std::nullopt;
    return std::string("no display for a window (neither DISPLAY nor WAYLAND_DISPLAY is set)");
}

struct WindowHandles {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_width = 0, texture_height = 0;

    ~WindowHandles() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        // SDL's video stays started until the process ends: quitting it
        // unloads the window system's libraries, whose one-time allocations
        // would then be left behind with no library to own them.
    }
};

WindowSession::WindowSession(Options options, Hooks hooks, HostTime& host)
    : options_(std::move(options)),
      hooks_(std::move(hooks)),
      host_(host),
      leave_key_(parse_key_name(options_.leave_key)),
      screenshot_key_(parse_key_name(options_.screenshot_key)) {}

WindowSession::~WindowSession() {
    try {
        stop();
    } catch (...) {
        // A destructor closes the window as far as it can and no more.
    }
}

void WindowSession::start(Machine& m) {
    if (running_) return;
    // The process keeps its own signals (Ctrl-C in the terminal ends it).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A window on the desktop the environment names, never the console's
    // own display (SDL's KMS/DRM driver) when that desktop does not answer;
    // SDL_VIDEODRIVER, when set, still chooses.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && *x11 ? "wayland,x11" : "wayland");
    else
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    auto sdl = std::make_unique<WindowHandles>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw WindowUnavailable(sdl_error("the window cannot open"));
    const StandardVideo standard;
    const Screen first = take_snapshot(m.memory(), hooks_.video ? hooks_.video(m) : standard);
    FontSource fonts;
    if (hooks_.font) fonts = [&](int height) { return hooks_.font(m, height); };
    Image image;
    try {
        image = render_frame(first, fonts);
    } catch (const std::runtime_error&) {
        image = Image{640, 400, std::vector<Rgb>(640 * 400)};
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop = SDL_DisplayMode{};
    const WindowSize size = initial_window_size(image.width, image.height, desktop.w, desktop.h);
    sdl->window = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   size.width, size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl->window) throw WindowUnavailable(sdl_error("the window cannot open"));
    sdl->renderer = SDL_CreateRenderer(sdl->window, -1, 0);
    if (!sdl->renderer) throw WindowUnavailable(sdl_error("the window cannot draw"));
    // Keys are keys here: no text input, no input method.
    SDL_StopTextInput();
    sdl_ = std::move(sdl);
    alive_ = std::make_shared<bool>(true);
    running_ = true;
    leave_ = false;
    machine_ = &m;
    last_screen_.reset();
    m.set_input_source(this);
    draw(m);
    schedule_frame(m);
}

void WindowSession::stop() {
    if (!running_) return;
    running_ = false;
    *alive_ = false;
    if (machine_) machine_->set_input_source(nullptr);
    machine_ = nullptr;
    sdl_.reset();
    pending_.clear();
    down_.clear();
    swallowed_.clear();
    captured_ = false;
}

std::uint64_t WindowSession::frame_cycles(Machine& m) const {
    double hz = hooks_.video ? hooks_.video(m).frame_rate() : 70.0;
    if (!(hz >= 1 && hz <= 1000)) hz = 70;
    return static_cast<std::uint64_t>(static_cast<double>(Clock::kHz) / hz);
}

void WindowSession::schedule_frame(Machine& m) {
    std::weak_ptr<bool> alive = alive_;
    m.schedule(m.clock().now() + frame_cycles(m), [this, alive](Machine& mm) {
        const auto a = alive.lock();
        if (a && *a) frame_tick(mm);
    });
}

void WindowSession::frame_tick(Machine& m) {
    ++frame_count_;
    schedule_frame(m);
    // A program that looks for input gets one event a look, so that it sees
    // each (a press and its release both, however quick); one that does not
    // look gets one a frame.
    const std::uint64_t now = host_.monotonic_ns();
    if (now - last_poll_ns_ > kLookingNs) {
        pump_input(m);
    } else {
        collect_events(m);
        if (leave_) throw DisplayLeft();
    }
    if (host_.monotonic_ns() - last_frame_ns_ >= options_.min_host_frame_ns) draw(m);
}

void WindowSession::draw(Machine& m) {
    if (!running_) return;
    const StandardVideo standard;
    const VideoHardware& video = hooks_.video ? hooks_.video(m) : standard;
    const std::optional<CellPosition> pointer = hooks_.pointer ? hooks_.pointer(m) : std::nullopt;
    Screen screen = take_snapshot(m.memory(), video, pointer);
    last_frame_ns_ = host_.monotonic_ns();
    // The phase matters only to what blinks on the screen.
    BlinkPhase phase = blink_phase(frame_count_);
    if (const auto* text = std::get_if<TextScreen>(&screen)) {
        bool any_blink = false;
        for (int r = 0; r < text->rows && !any_blink; ++r)
            for (int c = 0; c < text->columns && !any_blink; ++c) any_blink = cell_look(*text, r, c).blink;
        if (!any_blink) phase.characters = true;
        if (cursor_kind(*text) == CursorKind::kHidden) phase.cursor = true;
    } else {
        phase = {};
    }
    const bool shown = hooks_.pointer_shown && hooks_.pointer_shown(m);
    const bool hide_host = shown && (pointer_inside_ || captured_);
    if (hide_host != host_pointer_hidden_) {
        SDL_ShowCursor(hide_host ? SDL_DISABLE : SDL_ENABLE);
        host_pointer_hidden_ = hide_host;
    }
    if (last_screen_ && *last_screen_ == screen && phase.characters == last_phase_.characters &&
        phase.cursor == last_phase_.cursor)
        return;
    FontSource fonts;
    if (hooks_.font) fonts = [&](int height) { return hooks_.font(m, height); };
    try {
        last_image_ = render_frame(screen, fonts, phase);
    } catch (const std::runtime_error&) {
        // A text mode without a ROM font for its height: nothing to draw
        // with; the window keeps its last frame.
        return;
    }
    space_ = pointer_space(screen);
    last_screen_ = std::move(screen);
    last_phase_ = phase;
    WindowHandles& s = *sdl_;
    if (!s.texture || s.texture_width != last_image_.width || s.texture_height != last_image_.height) {
        if (s.texture) SDL_DestroyTexture(s.texture);
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                      last_image_.width, last_image_.height);
        s.texture_width = last_image_.width;
        s.texture_height = last_image_.height;
    }
    if (s.texture) {
        static_assert(sizeof(Rgb) == 3, "an image row is RGB24 as it is");
        SDL_UpdateTexture(s.texture, nullptr, last_image_.pixels.data(), last_image_.width * 3);
    }
    present();
}

void WindowSession::present() {
    WindowHandles& s = *sdl_;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(s.renderer, &w, &h) != 0) SDL_GetWindowSize(s.window, &w, &h);
    rect_ = picture_rect(last_image_.width, last_image_.height, w, h);
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    if (s.texture) {
        const SDL_Rect dst{rect_.x, rect_.y, rect_.width, rect_.height};
        SDL_RenderCopy(s.renderer, s.texture, nullptr, &dst);
    }
    SDL_RenderPresent(s.renderer);
}

std::filesystem::path WindowSession::screenshot() {
    const std::filesystem::path path = numbered_screenshot(options_.screenshot_base, ++screenshots_);
    write_png(path, last_image_);
    return path;
}

HeldModifiers WindowSession::held() const {
    auto down = [&](int u) { return down_.count(u) != 0; };
    return {down(usage::kLeftShift) || down(usage::kRightShift),
            down(usage::kLeftCtrl) || down(usage::kRightCtrl),
            down(usage::kLeftAlt) || down(usage::kRightAlt)};
}

bool WindowSession::is_command(const KeyStroke& command, int usage) const {
    const std::optional<Set1Key> key = set1_key(usage);
    if (!key || key->code != command.code || key->extended != command.extended) return false;
    const HeldModifiers h = held();
    const std::uint8_t mods =
        (h.shift ? modifier::kShift : 0) | (h.ctrl ? modifier::kCtrl : 0) | (h.alt ? modifier::kAlt : 0);
    return mods == command.modifiers;
}

void WindowSession::set_capture(bool on) {
    if (on == captured_ || !sdl_) return;
    SDL_SetWindowGrab(sdl_->window, on ? SDL_TRUE : SDL_FALSE);
    captured_ = on;
}

void WindowSession::key_event(int usage, bool down, bool repeat) {
    if (down && !repeat) {
        if (is_command(leave_key_, usage)) {
            swallowed_.insert(usage);
            // The first press gives the captured pointer back; the next leaves.
            if (captured_)
                set_capture(false);
            else
                leave_ = true;
            return;
        }
        if (is_command(screenshot_key_, usage)) {
            swallowed_.insert(usage);
            try {
                // The screen as it is now, in the window and in the file.
                if (machine_) draw(*machine_);
                const std::filesystem::path path = screenshot();
                std::fprintf(stderr, "keel: screenshot %s\n", path.c_str());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "keel: no screenshot: %s\n", e.what());
            }
            return;
        }
    }
    if (swallowed_.count(usage)) {
        if (!down) swallowed_.erase(usage);
        return;
    }
    if (!down && !down_.count(usage)) return;  // went down before the window had the keyboard
    std::vector<std::uint8_t> bytes = set1_bytes(usage, down, held());
    if (down)
        down_.insert(usage);
    else
        down_.erase(usage);
    if (!bytes.empty()) pending_.emplace_back(std::move(bytes));
}

void WindowSession::release_all_keys() {
    const std::set<int> was = down_;
    for (int usage : was) key_event(usage, false, false);
    swallowed_.clear();
}

void WindowSession::mouse_at(int window_x, int window_y, bool move) {
    // Moves in a row become one: the driver needs only where the last one ended.
    if (move && !pending_.empty())
        if (auto* last = std::get_if<MouseState>(&pending_.back()); last && last->move) {
            last->window_x = window_x;
            last->window_y = window_y;
            return;
        }
    pending_.emplace_back(MouseState{window_x, window_y, buttons_, move});
}

void WindowSession::collect_events(Machine& m) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                leave_ = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key_event(static_cast<int>(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0);
                break;
            case SDL_MOUSEMOTION:
                pointer_inside_ = true;
                mouse_at(e.motion.x, e.motion.y, true);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const std::uint8_t bit = button_bit(e.button.button);
                if (!bit) break;
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    buttons_ |= bit;
                    set_capture(true);
                } else {
                    buttons_ &= static_cast<std::uint8_t>(~bit);
                }
                mouse_at(e.button.x, e.button.y, false);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // Keys let go of elsewhere would stay down on the PC.
                        release_all_keys();
                        set_capture(false);
                        break;
                    case SDL_WINDOWEVENT_ENTER:
                        pointer_inside_ = true;
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        pointer_inside_ = false;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        if (last_screen_) present();
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    (void)m;
}

bool WindowSession::deliver_one(Machine& m) {
    if (pending_.empty()) return false;
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&next)) {
        if (hooks_.keyboard)
            hooks_.keyboard(m, *bytes);
        else
            for (std::uint8_t b : *bytes) devices::keyboard_send(m, b);
        return true;
    }
    const MouseState& mouse = std::get<MouseState>(next);
    if (!hooks_.mouse) return false;
    // Placed on the screen as it is now (a mode set may not have reached
    // the window yet).
    draw(m);
    if (!last_screen_) return false;
    const PicturePoint p =
        picture_point(rect_, last_image_.width, last_image_.height, mouse.window_x, mouse.window_y);
    const DriverPoint at = driver_point(space_, last_image_.width, last_image_.height, p);
    MouseInput in;
    in.report.buttons = mouse.buttons;
    in.x = at.x;
    in.y = at.y;
    hooks_.mouse(m, in);
    return true;
}

bool WindowSession::pump_input(Machine& m) {
    if (!running_) return false;
    collect_events(m);
    if (leave_) throw DisplayLeft();
    return deliver_one(m);
}

int WindowSession::wait_timeout_ms(Machine& m) const {
    std::uint64_t wait_ns = 1'000'000'000ull * frame_cycles(m) / Clock::kHz;
    if (m.clock().mode() == ClockMode::kReal) {
        // Until the machine has something to do: its next tick or frame.
        const std::uint64_t now = m.clock().now(), next = m.next_event();
        wait_ns = next > now ? (next - now) * 1'000'000'000ull / Clock::kHz : 0;
    }
    return static_cast<int>(std::min<std::uint64_t>((wait_ns + 999'999) / 1'000'000, 1000));
}

bool WindowSession::waiting(Machine& m, InputWait) {
    if (!running_) return false;
    if (pending_.empty()) {
        // The screen as the wait begins, unless a frame has just shown it.
        if (host_.monotonic_ns() - last_frame_ns_ >= options_.min_host_frame_ns) draw(m);
        // Block until the window system reports something or the machine's
        // next event is due.
        SDL_WaitEventTimeout(nullptr, wait_timeout_ms(m));
    }
    const bool delivered = pump_input(m);
    last_poll_ns_ = host_.monotonic_ns();
    return delivered;
}

void WindowSession::polled(Machine& m) {
    if (!running_) return;
    const std::uint64_t now = host_.monotonic_ns();
    if (pending_.empty() && now - last_poll_ns_ < kPollIntervalNs) return;
    last_poll_ns_ = now;
    pump_input(m);
}

}  // namespace keel::front
