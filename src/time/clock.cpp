// CLOCKSET and CLOCK: the time of day kept on screen by a handler on the
// user timer tick (int 1Ch). The handler takes the time from the BIOS tick
// count and writes it straight into text video memory, making no DOS or
// BIOS call, so that it is safe to run whenever the timer interrupts.

#include <array>
#include <optional>
#include <span>

#include "time/common.hpp"
#include "time/routines.hpp"

namespace keel {
namespace {

using namespace time;

constexpr std::uint8_t kUserTick = bios::int08::kUserTickVector;

// The text the clock is built on: hours, colon, minutes, colon, seconds and
// am or pm, of which the format shows the first 10, 8, 7 or 5 characters.
constexpr std::array<char, 10> kTemplate{'0', '0', ':', '0', '0', ':', '0', '0', 'x', 'm'};
constexpr std::uint8_t kHoursAt = 0, kMinutesAt = 3, kSecondsAt = 6;
constexpr std::uint8_t kFullLength = 10, kSecondsLength = 3, kAmPmLength = 2;
constexpr std::uint8_t kAmPmAfterSeconds = 8, kAmPmAfterMinutes = 5;

constexpr std::uint8_t kDefaultInterval = 9, kLongestInterval = 255;
constexpr std::uint8_t kDefaultAttribute = 0x07;
constexpr std::uint8_t kBlank = 0x20;

// The text modes: 0-3 on colour adapters and 7 on monochrome ones.
constexpr std::uint8_t kLastColourTextMode = 3, kMonochromeTextMode = 7;
// The colour adapter's status port (3DAh) has this low byte; its text is
// at B800h, the monochrome adapter's at B000h.
constexpr std::uint8_t kColourStatusLow = 0xDA;

// The clock's arithmetic on half the tick count: an hour is 32771 half
// ticks, a minute 546 and a second 9 (65542, 1092 and 18 ticks).
constexpr std::uint32_t kHalfTicksPerHour = 0x8003, kHalfTicksPerMinute = 0x0222, kHalfTicksPerSecond = 9;
constexpr std::uint32_t kTickCountMask = 0xFFFFFF;  // 0040:006C and the low byte of 0040:006E

// The clock's settings and its state while it runs, private to the module.
struct ClockState {
    bool hours24 = false;
    bool seconds = true;
    std::uint8_t length = kFullLength;
    std::optional<std::uint8_t> am_pm_at = kAmPmAfterSeconds;  // none in the 24-hour format
    std::uint8_t interval = kDefaultInterval;                  // ticks between refreshes, 1-255
    std::uint8_t row = 1;                                      // 1-based
    std::uint8_t column = 0;                                   // 1-based; 0: automatic
    std::uint8_t attribute = kDefaultAttribute;
    bool wait_retrace = false;

    bool installed = false;
    std::uint8_t countdown = 1;  // ticks left to the next refresh
    FarAddress previous{};       // the int 1Ch vector found when switching on
    FarAddress screen{};         // the clock's first cell
    std::uint16_t status_port = 0;
    bool running = false;  // inside the handler
};

// The time of day the tick count stands for, as the clock reckons it.
struct ShownTime {
    unsigned hours, minutes, seconds;
};
ShownTime shown_time(std::uint32_t ticks, bool with_seconds) {
    const std::uint32_t half = (ticks & kTickCountMask) / 2;
    ShownTime t{half / kHalfTicksPerHour, 0, 0};
    std::uint32_t rest = half % kHalfTicksPerHour;
    t.minutes = rest / kHalfTicksPerMinute;
    rest %= kHalfTicksPerMinute;
    if (with_seconds) {
        t.seconds = rest / kHalfTicksPerSecond;
        while (t.seconds >= 60) {
            t.seconds -= 60;
            ++t.minutes;
        }
    }
    while (t.minutes >= 60) {
        t.minutes -= 60;
        ++t.hours;
    }
    if (t.hours >= 24) t.hours = 0;
    return t;
}

// The clock's text in the current format.
std::array<char, kFullLength> clock_text(const ClockState& s, ShownTime t) {
    std::array<char, kFullLength> text = kTemplate;
    if (!s.hours24) {
        const bool pm = t.hours >= 12;
        if (t.hours == 0) t.hours = 12;
        if (t.hours > 12) t.hours -= 12;
        if (s.am_pm_at) {
            text[*s.am_pm_at] = pm ? 'p' : 'a';
            text[*s.am_pm_at + 1] = 'm';
        }
    }
    const TwoDigits h = two_digits(t.hours), mm = two_digits(t.minutes), ss = two_digits(t.seconds);
    text[kHoursAt] = h.tens == '0' ? ' ' : h.tens;
    text[kHoursAt + 1] = h.units;
    text[kMinutesAt] = mm.tens;
    text[kMinutesAt + 1] = mm.units;
    if (s.seconds) {
        text[kSecondsAt] = ss.tens;
        text[kSecondsAt + 1] = ss.units;
    }
    return text;
}

// Cell k of the clock: a character in the clock's attribute.
void put_cell(Machine& m, const ClockState& s, std::uint8_t k, std::uint8_t character) {
    const auto at = static_cast<std::uint16_t>(s.screen.offset + 2 * k);
    m.memory().write8(s.screen.segment, at, character);
    m.memory().write8(s.screen.segment, static_cast<std::uint16_t>(at + 1), s.attribute);
}

void draw(Machine& m, ClockState& s) {
    const std::uint8_t mode = bios::bda8(m, KEEL_BDA(video_mode));
    if (mode > kLastColourTextMode && mode != kMonochromeTextMode) return;  // no text on screen
    const std::array<char, kFullLength> text =
        clock_text(s, shown_time(bios::bda32(m, KEEL_BDA(tick_count)), s.seconds));
    if (!s.wait_retrace) {
        // Straight in: the cells as one block.
        std::array<std::uint8_t, 2 * kFullLength> cells;
        for (std::uint8_t k = 0; k < s.length; ++k) {
            cells[2 * k] = static_cast<std::uint8_t>(text[k]);
            cells[2 * k + 1] = s.attribute;
        }
        m.memory().write_block(s.screen.segment, s.screen.offset, std::span(cells.data(), 2u * s.length));
        return;
    }
    bool waiting = true;
    for (std::uint8_t k = 0; k < s.length; ++k) {
        // Each cell at the start of a retrace; a port that never changes
        // ends the waiting for the rest of this refresh.
        if (waiting) waiting = wait_retrace_start(m, s.status_port);
        put_cell(m, s, k, static_cast<std::uint8_t>(text[k]));
    }
}

// The handler on int 1Ch. Reached through a stale hook after the clock was
// switched off (a program that hooked the tick after it and later put back
// the vector it had found), it only passes the tick on; entered again
// while it runs, through a chain that leads back to it, it returns at once.
void clock_tick(Machine& m, Registers& r) {
    ClockState& s = m.module_state<ClockState>();
    if (s.running) return;
    s.running = true;
    struct Leave {
        ClockState& s;
        ~Leave() { s.running = false; }
    } leave{s};

    Registers chained = r;
    m.call_as_interrupt(s.previous, chained);
    if (!s.installed) return;
    if (--s.countdown != 0) return;
    draw(m, s);
    s.countdown = s.interval;
}

FarAddress clock_handler(Machine& m) {
    return m.library_entry(clock_tick, "TIME: on-screen clock (int 1Ch)");
}

}  // namespace

// The settings take effect at the clock's next refresh, its place the next
// time it is switched on; nothing is drawn or erased.
void CLOCKSET(Machine& m, IntegerRef hours24, IntegerRef seconds, IntegerRef interval, IntegerRef row,
              IntegerRef column, IntegerRef attribute, IntegerRef direct) {
    ClockState& s = m.module_state<ClockState>();
    s.length = kFullLength;
    s.am_pm_at = kAmPmAfterSeconds;
    s.seconds = seconds.word(m) != 0;
    if (!s.seconds) s.length -= kSecondsLength;
    s.hours24 = hours24.word(m) != 0;
    if (s.hours24) {
        s.am_pm_at.reset();
        s.length -= kAmPmLength;
    } else if (!s.seconds) {
        s.am_pm_at = kAmPmAfterMinutes;
    }
    const std::int16_t ticks = interval.get(m);
    s.interval = ticks < 0 || ticks > kLongestInterval ? kLongestInterval
                 : ticks == 0                          ? kDefaultInterval
                                                       : static_cast<std::uint8_t>(ticks);
    s.attribute = attribute.byte(m);
    s.wait_retrace = direct.word(m) == 0;
    s.row = row.byte(m);
    s.column = column.byte(m);
    if (s.row == 0 && s.column == 0) s.row = 1;
}

// On: fixes the clock's place on the active page and hooks int 1Ch, chaining
// to the handler found there; the clock appears at the next tick. Off: puts
// back the vector found at switching on, whatever has been hooked since,
// and blanks the clock's cells in its attribute. Each does nothing when the
// clock already is as asked.
void CLOCK(Machine& m, IntegerRef on) {
    ClockState& s = m.module_state<ClockState>();
    const FarAddress handler = clock_handler(m);
    if (on.word(m) != 0) {
        if (s.installed) return;
        // The column, when automatic, leaves the row's last column free;
        // it stays fixed until the next CLOCKSET. The products are 8-bit,
        // as the screens they serve are at most 127 columns wide.
        const std::uint8_t width = bios::bda8(m, KEEL_BDA(video_columns));
        if (s.column == 0) s.column = static_cast<std::uint8_t>(width - s.length);
        const auto row_bytes = static_cast<std::uint8_t>(width * 2);
        const auto row_index = static_cast<std::uint8_t>(s.row - 1);
        const auto column_index = static_cast<std::uint8_t>(s.column - 1);
        s.screen.offset = static_cast<std::uint16_t>(row_bytes * row_index + column_index * 2 +
                                                     bios::bda16(m, KEEL_BDA(video_page_start)));
        s.status_port = crt_status_port(m);
        s.screen.segment = static_cast<std::uint8_t>(s.status_port) == kColourStatusLow
                               ? layout::kColourTextSegment
                               : layout::kMonoTextSegment;
        s.countdown = 1;
        m.cli();
        // Found on the vector already (a hook that was on top of the clock
        // gave it back after the clock was switched off), the handler keeps
        // the vector it chains to rather than chaining to itself.
        if (m.vector(kUserTick) != handler) s.previous = m.vector(kUserTick);
        m.set_vector(kUserTick, handler);
        s.installed = true;
        m.sti();
        return;
    }
    if (!s.installed) return;
    s.installed = false;
    m.cli();
    m.set_vector(kUserTick, s.previous);
    m.sti();
    for (std::uint8_t k = 0; k < s.length; ++k) put_cell(m, s, k, kBlank);
}

}  // namespace keel
