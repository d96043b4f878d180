// BEEP, SOUND and PLAY on the PC speaker, and event trapping: each trap's
// handler and state, the events looked for at statement boundaries while
// a trap is on (timer in machine time, keys in the BIOS's buffer, the
// note queue, the serial ports' received data), and the handler run as a
// GOSUB into the module's code.

#include <algorithm>
#include <cmath>

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/media_internal.hpp"
#include "platform/devices/timer.hpp"

namespace keel::basic {
namespace {

constexpr double kBeepHz = 800;
constexpr std::uint64_t kBeepCycles = Clock::kHz / 4;
constexpr double kLowestSound = 37, kHighestSound = 32767;
constexpr double kLongestSound = 65535;
// The serial ports' line status register, data ready.
constexpr std::uint16_t kLineStatus = 5;
constexpr std::uint8_t kDataReady = 0x01;
constexpr int kSecondsADay = 86400;

// The scan codes of KEY(1)-KEY(14) and KEY(30), KEY(31): F1-F10, the
// cursor keys up, left, right, down, and F11, F12.
constexpr std::uint8_t kFunctionScan[10] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44};
constexpr std::uint8_t kCursorScan[4] = {0x48, 0x4B, 0x4D, 0x50};
constexpr std::uint8_t kF11 = 0x85, kF12 = 0x86;
constexpr int kFirstUserKey = 15, kLastUserKey = 25;
constexpr std::uint8_t kKeyboardVector = 0x09;

}  // namespace

Interpreter::Media& Interpreter::media() {
    if (!media_) media_ = std::make_unique<Media>(m_);
    return *media_;
}

void Interpreter::finish_sound() {
    // What the program queued to play is played before it ends.
    if (media_) media_->music.play({}, false);
}

void Interpreter::sound_statement(const Stmt& s) {
    Media& md = media();
    switch (s.op) {
        case St::kBeep:
            m_.timer().ring_bell();
            md.music.play({}, false);
            md.music.play({Note{devices::tone_divisor(kBeepHz), kBeepCycles}}, false);
            return;
        case St::kSound: {
            const double hz = num(arg(s, 0)), ticks = num(arg(s, 1));
            if (ticks < 0 || ticks > kLongestSound) fail(ErrorCode::kIllegalFunctionCall);
            if (ticks == 0) return md.music.stop_sound();
            if (hz < kLowestSound || hz > kHighestSound) fail(ErrorCode::kIllegalFunctionCall);
            // A duration in timer ticks (18.2 a second); in the foreground
            // the sound waits for the one before it, then plays while the
            // program goes on.
            const auto cycles = static_cast<std::uint64_t>(ticks * Clock::kTickCycles + 0.5);
            if (!md.music_state.background) md.music.play({}, false);
            md.music.play({Note{devices::tone_divisor(hz), cycles}}, true);
            return;
        }
        default: {
            Scratch text(*this);
            append_text(arg(s, 0), *text);
            if ((*text).find_first_of("Xx=") != std::string::npos) *text = expand_varptr(*text, false);
            std::vector<Note> notes;
            if (parse_play(*text, md.music_state, notes)) fail(ErrorCode::kIllegalFunctionCall);
            md.music.play(notes, md.music_state.background);
            return;
        }
    }
}

// The trap an event statement names: TIMER, KEY(n), PLAY, COM(n); -1 for
// KEY(0), which names them all.
static int trap_of(Event kind, std::int32_t n, bool& all, bool& bad) {
    all = bad = false;
    switch (kind) {
        case Event::kTimer:
            return trap_index::kTimer;
        case Event::kPlay:
            return trap_index::kPlay;
        case Event::kKey:
            if (n == 0) {
                all = true;
                return -1;
            }
            if (n < 1 || n > trap_index::kKeyCount || (n > kLastUserKey && n < 30)) bad = true;
            return trap_index::kKeys + n - 1;
        case Event::kCom:
            if (n < 1 || n > trap_index::kComCount) bad = true;
            return trap_index::kCom + n - 1;
        default:
            bad = true;
            return -1;
    }
}

void Interpreter::define_trap_key(std::int32_t n, const Node& text) {
    Scratch t(*this);
    append_text(text, *t);
    if (n < kFirstUserKey || n > kLastUserKey || (*t).size() != 2) fail(ErrorCode::kIllegalFunctionCall);
    media().user_keys[static_cast<std::size_t>(n - kFirstUserKey)] = {static_cast<std::uint8_t>((*t)[0]),
                                                                      static_cast<std::uint8_t>((*t)[1])};
}

void Interpreter::event_statement(const Stmt& s) {
    Media& md = media();
    const auto kind = static_cast<Event>(s.fn);
    if (kind == Event::kPen) fail("ON PEN and PEN are not supported: there is no light pen");
    if (kind == Event::kStrig) fail("ON STRIG and STRIG are not supported: there is no joystick");
    const std::int32_t n = s.count ? integer(arg(s, 0), Ty::kLng) : 0;
    bool all, bad;
    int t = trap_of(kind, n, all, bad);
    if (s.op == St::kOnEvent) {
        if (kind == Event::kTimer) {
            if (n < 1 || n > kSecondsADay) fail(ErrorCode::kIllegalFunctionCall);
            md.timer_interval = static_cast<std::uint64_t>(n) * Clock::kHz;
        } else if (kind == Event::kPlay) {
            if (n < 1 || n > static_cast<std::int32_t>(MusicQueue::kCapacity))
                fail(ErrorCode::kIllegalFunctionCall);
            md.play_threshold = n;
            md.music.set_play_threshold(n);
        } else if (bad || all) {
            fail(ErrorCode::kIllegalFunctionCall);
        }
        md.traps[static_cast<std::size_t>(t)].target = s.target;
        return;
    }
    if (bad) fail(ErrorCode::kIllegalFunctionCall);
    const auto action = static_cast<EventAction>(s.index);
    auto apply = [&](int i) {
        Trap& trap = md.traps[static_cast<std::size_t>(i)];
        if (action == EventAction::kOff) trap.pending = false;
        if (i == trap_index::kTimer && action == EventAction::kOn && trap.state == EventAction::kOff)
            md.timer_due = m_.clock().now() + md.timer_interval;
        trap.state = action;
    };
    if (all)
        for (int i = 0; i < trap_index::kKeyCount; ++i) apply(trap_index::kKeys + i);
    else
        apply(t);
    if (kind == Event::kKey && action != EventAction::kOff && !md.key_hook)
        md.key_hook = std::make_unique<KeyTrapHook>(m_, md);
    update_traps();
}

void Interpreter::update_traps() {
    traps_on_ = std::any_of(media_->traps.begin(), media_->traps.end(),
                            [](const Trap& t) { return t.state != EventAction::kOff; });
}

// Which trap a key in the BIOS's buffer is for, or -1.
static int key_trap(const Interpreter::Media& md, std::uint16_t key);

KeyTrapHook::KeyTrapHook(Machine& m, Interpreter::Media& media)
    : m_(m), media_(media), previous_(m.vector(kKeyboardVector)) {
    self_ = m.install_native(layout::kLibraryCodeSegment, *this, "BASIC: key trapping (int 09h)");
    m.set_vector(kKeyboardVector, self_);
}

KeyTrapHook::~KeyTrapHook() {
    if (m_.vector(kKeyboardVector) == self_) m_.set_vector(kKeyboardVector, previous_);
}

void KeyTrapHook::run(Machine& m, Registers& r) {
    const std::uint16_t tail = bios::bda16(m, KEEL_BDA(kbd_tail));
    m.call_as_interrupt(previous_, r);
    if (bios::bda16(m, KEEL_BDA(kbd_tail)) == tail) return;
    const int n = key_trap(media_, m.memory().read16(layout::kBiosDataSegment, tail));
    if (n <= 0) return;
    // The key is the trap's: out of the buffer again.
    bios::set_bda16(m, KEEL_BDA(kbd_tail), tail);
    media_.traps[static_cast<std::size_t>(trap_index::kKeys + n - 1)].pending = true;
}

static int key_trap(const Interpreter::Media& md, std::uint16_t key) {
    const std::uint8_t scan = static_cast<std::uint8_t>(key >> 8), ascii = static_cast<std::uint8_t>(key);
    auto armed = [&](int n) {
        return md.traps[static_cast<std::size_t>(trap_index::kKeys + n - 1)].state != EventAction::kOff;
    };
    for (int n = kFirstUserKey; n <= kLastUserKey; ++n) {
        const auto [flags, code] = md.user_keys[static_cast<std::size_t>(n - kFirstUserKey)];
        if (code && code == scan && armed(n)) return n;
    }
    if (ascii != 0 && ascii != 0xE0) return -1;
    for (int i = 0; i < 10; ++i)
        if (scan == kFunctionScan[i] && armed(i + 1)) return i + 1;
    for (int i = 0; i < 4; ++i)
        if (scan == kCursorScan[i] && armed(11 + i)) return 11 + i;
    if (scan == kF11 && armed(30)) return 30;
    if (scan == kF12 && armed(31)) return 31;
    return -1;
}

void Interpreter::check_traps(const Procedure& proc, int& pc) {
    Media& md = *media_;
    if (md.returned) {
        md.returned = false;
        return;
    }
    const std::uint64_t now = m_.clock().now();
    // The events since the last look.
    Trap& timer = md.traps[trap_index::kTimer];
    if (timer.state != EventAction::kOff && md.timer_interval && now >= md.timer_due) {
        timer.pending = true;
        md.timer_due = now + md.timer_interval;
    }
    if (md.music.take_play_event() && md.traps[trap_index::kPlay].state != EventAction::kOff)
        md.traps[trap_index::kPlay].pending = true;
    for (int c = 0; c < trap_index::kComCount; ++c) {
        Trap& t = md.traps[static_cast<std::size_t>(trap_index::kCom + c)];
        // Data waiting is the event; while the handler runs it is taking
        // the data, and whatever it leaves is an event again once it returns.
        if (t.state == EventAction::kOff || t.in_handler) continue;
        const std::uint16_t base = bios::bda16(m_, static_cast<std::uint16_t>(KEEL_BDA(com_base) + 2 * c));
        if (base && (m_.ports().peek(static_cast<std::uint16_t>(base + kLineStatus)) & kDataReady))
            t.pending = true;
    }
    // The first trap that may run now.
    for (int i = 0; i < trap_index::kCount; ++i) {
        Trap& t = md.traps[static_cast<std::size_t>(i)];
        if (!t.pending || t.state != EventAction::kOn || t.in_handler || t.target < 0) continue;
        t.pending = false;
        t.in_handler = true;
        Frame& g = storage_->globals;
        if (g.gosubs.size() > 10000) fail(ErrorCode::kOutOfStackSpace);
        md.handlers.emplace_back(i, g.gosubs.size());
        if (&proc == &program_.procs[0]) {
            g.gosubs.push_back(pc);
            pc = t.target;
        } else {
            // Inside a procedure: the handler runs in the module's code
            // and its RETURN comes back here.
            g.gosubs.push_back(-1);
            const int line = line_;
            int handler = t.target;
            execute(program_.procs[0], g, handler);
            line_ = line;
        }
        return;
    }
}

void Interpreter::trap_returned(const Frame& frame) {
    Media& md = *media_;
    if (&frame != &storage_->globals || md.handlers.empty()) return;
    if (md.handlers.back().second != frame.gosubs.size()) return;
    md.traps[static_cast<std::size_t>(md.handlers.back().first)].in_handler = false;
    md.handlers.pop_back();
    md.returned = true;
}

}  // namespace keel::basic
