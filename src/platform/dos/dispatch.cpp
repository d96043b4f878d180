// The int 21h entry: one table of services by function number, each with
// the first DOS version that has it, and the system services that are too
// small for a file of their own (version, vectors, date and time, verify,
// break, boot drive, switch character, PSP, termination, capitalisation).

#include <array>

#include "platform/dos/dos.hpp"
#include "platform/dos/files.hpp"
#include "platform/dos/services.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::dos {

// Stops at the 0 byte or after limit characters, whichever comes first; an unterminated string is
// cut there without an error. The offset wraps from FFFFh to 0 in the same segment.
std::string read_asciz(Machine& m, std::uint16_t seg, std::uint16_t off, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < limit; ++i) {
        std::uint8_t c = m.memory().read8(seg, static_cast<std::uint16_t>(off + i));
        if (c == 0) break;
        out += static_cast<char>(c);
    }
    return out;
}

// Writes text.size() + 1 bytes, the last one the 0. There is no limit here, so the caller must
// know that the program's buffer is large enough.
void write_asciz(Machine& m, std::uint16_t seg, std::uint16_t off, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        m.memory().write8(seg, static_cast<std::uint16_t>(off + i), static_cast<std::uint8_t>(text[i]));
    m.memory().write8(seg, static_cast<std::uint16_t>(off + text.size()), 0);
}

// Does not return: the exception unwinds through the running service. The exit code is stored and
// the handles are closed before the throw. The exit type is not set here, so a caller that needs
// one, as critical_error does for abort, sets it first.
void terminate_program(Machine& m, std::uint8_t code) {
    DosState& s = m.dos();
    s.exit_code = code;
    close_all_handles(m);
    throw ProgramExit(code);
}

std::optional<std::uint8_t> exit_code(Machine& m) {
    return m.dos().exit_code;
}

// Numbers outside the drive table are ignored, and nullopt clears the fault. check_drive reads the
// fault anew on every retry, so a handler that keeps answering retry goes round until the fault is
// cleared.
void set_drive_fault(Machine& m, int drive, std::optional<Fault> fault) {
    if (drive >= 0 && drive < kDriveCount) m.dos().drives[static_cast<std::size_t>(drive)].fault = fault;
}
void set_printer_fault(Machine& m, std::optional<Fault> fault) {
    m.dos().printer_fault = fault;
}

// DOS time is the machine's wall time plus an offset in seconds. Setting the date or time changes
// only the offset, so the clock itself is untouched and DOS time keeps running from the new value.
std::int64_t machine_now(Machine& m) {
    return seconds_from_civil(m.clock().wall_time()) + m.dos().clock_offset;
}

namespace {

void fn_00_terminate(Machine& m, Registers&) {
    terminate_program(m, 0);
}
void fn_4c_exit(Machine& m, Registers& r) {
    terminate_program(m, r.al());
}
void fn_31_keep(Machine& m, Registers& r) {
    terminate_program(m, r.al());
}

// FarAddress takes the offset first, so the pointer DS:DX is passed as DX, DS.
void fn_1a_set_dta(Machine& m, Registers& r) {
    m.dos().dta = FarAddress{r.dx, r.ds};
}
void fn_2f_get_dta(Machine& m, Registers& r) {
    r.es = m.dos().dta.segment;
    r.bx = m.dos().dta.offset;
}

// Vectors set here are the ones critical_error goes through, so a program installs its own int 24h
// handler with this call.
void fn_25_set_vector(Machine& m, Registers& r) {
    m.set_vector(r.al(), FarAddress{r.dx, r.ds});
}
void fn_35_get_vector(Machine& m, Registers& r) {
    FarAddress a = m.vector(r.al());
    r.es = a.segment;
    r.bx = a.offset;
}

void fn_2a_get_date(Machine& m, Registers& r) {
    std::int64_t now = machine_now(m);
    CivilTime t = civil_from_seconds(now);
    std::int64_t days = days_from_civil(t.year, t.month, t.day);
    r.cx = static_cast<std::uint16_t>(t.year);
    r.set_dh(static_cast<std::uint8_t>(t.month));
    r.set_dl(static_cast<std::uint8_t>(t.day));
    // Sunday is 0. Day 0 gives 11 % 7 = 4, Thursday; 2000-01-01 is day 10957, remainder 2, and 13
    // % 7 = 6, Saturday. Adding 11 rather than 4 keeps the sum positive for days before 1970,
    // whose remainder can be as low as -6.
    r.set_al(static_cast<std::uint8_t>(((days % 7) + 11) % 7));  // 1970-01-01 was a Thursday
}

// Set date: impossible dates (among them DESQview's check, CX:DX =
// 4445h:5351h) answer AL = FFh and change nothing.
void fn_2b_set_date(Machine& m, Registers& r) {
    int year = r.cx, month = r.dh(), day = r.dl();
    // The order matters: days_in_month is reached only once the month is known to be 1 to 12.
    // DESQview's CX is 17477 as a year, so it already fails the upper bound.
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month)) {
        r.set_al(0xFF);
        return;
    }
    std::int64_t now = machine_now(m);
    CivilTime t = civil_from_seconds(now);
    t.year = year;
    t.month = month;
    t.day = day;
    // Only the date fields of t were replaced, so the time of day stays. Moving on by one day adds
    // 86400 to the offset, on top of what earlier calls left there.
    m.dos().clock_offset += seconds_from_civil(t) - now;
    r.set_al(0);
}

void fn_2c_get_time(Machine& m, Registers& r) {
    CivilTime t = civil_from_seconds(machine_now(m));
    r.set_ch(static_cast<std::uint8_t>(t.hour));
    r.set_cl(static_cast<std::uint8_t>(t.minute));
    r.set_dh(static_cast<std::uint8_t>(t.second));
    // Hundredths come from the clock's ticks within the current second, not from machine_now,
    // which counts whole seconds. The remainder is below Clock::kHz, so the result stays within 0
    // to 99.
    r.set_dl(static_cast<std::uint8_t>((m.clock().now() % Clock::kHz) * 100 / Clock::kHz));
}

void fn_2d_set_time(Machine& m, Registers& r) {
    // All four fields are checked before anything changes. The hundredths in DL must be valid but
    // are not stored, because the offset holds whole seconds.
    if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) {
        r.set_al(0xFF);
        return;
    }
    std::int64_t now = machine_now(m);
    CivilTime t = civil_from_seconds(now);
    t.hour = r.ch();
    t.minute = r.cl();
    t.second = r.dh();
    // The date is kept even when the time goes back: from 10:00:00 to 09:59:00 the offset changes
    // by -60.
    m.dos().clock_offset += seconds_from_civil(t) - now;
    r.set_al(0);
}

// Any value but 0 turns the flag on, and function 54h reports it as exactly 1.
void fn_2e_set_verify(Machine& m, Registers& r) {
    m.dos().verify = r.al() != 0;
}
void fn_54_get_verify(Machine& m, Registers& r) {
    r.set_al(m.dos().verify ? 1 : 0);
}

// The table gives this function no minimum version, so programs can call it on any DOS to find out
// which one is running. With major version 0 it returns early and leaves BX and CX as the caller
// had them.
void fn_30_version(Machine& m, Registers& r) {
    const Version ver = m.dos().version;
    r.set_al(ver.major);
    r.set_ah(ver.minor);
    if (ver.major == 0) return;                             // DOS 1 has no function 30h: AL stays 0
    r.set_bh(r.al() == 1 && ver.major >= 5 ? 0x00 : 0xFF);  // OEM: Microsoft; AL=1: no flags
    r.set_bl(0);
    r.cx = 0;
}

// Each subfunction that is supported returns from inside the switch. Leaving it by break means
// unsupported, either unknown or too new for the version set, and ends at AL = FFh.
void fn_33_control(Machine& m, Registers& r) {
    DosState& s = m.dos();
    switch (r.al()) {
        case 0x00:
            r.set_dl(s.break_check ? 1 : 0);
            return;
        case 0x01:
            s.break_check = r.dl() != 0;
            return;
        case 0x05:
            // The table admits function 33h from DOS 2, so the later subfunctions check the
            // version themselves: 05h needs 4.0 and 06h needs 5.0.
            if (s.version.word() >= version_word(4, 0)) {
                r.set_dl(static_cast<std::uint8_t>(s.boot_drive));
                return;
            }
            break;
        case 0x06:
            if (s.version.word() >= version_word(5, 0)) {
                r.set_bl(s.version.major);
                r.set_bh(s.version.minor);
                r.set_dl(0);
                r.set_dh(0);
                return;
            }
            break;
        default:
            break;
    }
    r.set_al(0xFF);
}

// The switch character is passed in DL both ways. AL reports the outcome: 0 for subfunctions 00h
// to 03h, FFh for others.
void fn_37_switch_char(Machine& m, Registers& r) {
    DosState& s = m.dos();
    switch (r.al()) {
        case 0x00:
            r.set_al(0);
            r.set_dl(s.switch_char);
            return;
        case 0x01:
            s.switch_char = r.dl();
            r.set_al(0);
            return;
        case 0x02:
            r.set_dl(0xFF);
            r.set_al(0);
            return;  // devices only under \DEV: no
        case 0x03:
            r.set_al(0);
            return;
        default:
            r.set_al(0xFF);
            return;
    }
}

// Serves both 51h and 62h. The PSP segment is a fixed part of the memory layout, so the answer
// depends on no state.
void fn_62_psp(Machine&, Registers& r) {
    r.bx = layout::kPspSegment;
}

// The upper-case table of country 001 (United States) for code page 437,
// characters 80h-FFh (MS-DOS Programmer's Reference, "Get Country
// Information", function 6502h); the letters below 80h go A-Z as usual.
constexpr std::array<std::uint8_t, 128> kUpper437 = [] {
    std::array<std::uint8_t, 128> t{};
    // Every character first maps to itself, so those without a pair below come back unchanged.
    for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x80 + i);
    constexpr std::uint8_t pairs[][2] = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F}, {0x87, 0x80},
        {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92},
        {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41},
        {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5},
    };
    // The index is the character less 80h: the pair 84h, 8Eh stores 8Eh at index 4. Some results
    // lie below 80h, such as 41h for 83h.
    for (auto& p : pairs) t[static_cast<std::size_t>(p[0] - 0x80)] = p[1];
    return t;
}();

// Three ranges: a to z drop by 32 (61h becomes 41h), 80h and above go through the table, and the
// rest stay as they are. The second test also keeps the table index within 0 to 127.
std::uint8_t country_upper(std::uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 32);
    if (c >= 0x80) return kUpper437[c - 0x80];
    return c;
}

void fn_65_country(Machine& m, Registers& r) {
    DosState& s = m.dos();
    Memory& mem = m.memory();
    // The table lets function 65h in from DOS 3.30, but the capitalising subfunctions need 4.0, so
    // 3.30 gets "invalid function" for all of them.
    if (s.version.word() < version_word(4, 0) || (r.al() != 0x20 && r.al() != 0x21 && r.al() != 0x22)) {
        fail(r, error::kInvalidFunction);
        return;
    }
    // Success can be set before the work because none of the three branches below reports an
    // error.
    succeed(r);
    if (r.al() == 0x20) {
        r.set_dl(country_upper(r.dl()));
        return;
    }
    if (r.al() == 0x21) {
        // Subfunction 21h takes its length from CX, so a 0 byte in the text does not end it,
        // unlike in 22h below.
        mem.modify(r.ds, r.dx, r.cx, [](std::span<std::uint8_t> text) {
            for (std::uint8_t& c : text) c = country_upper(c);
        });
        return;
    }
    for (std::uint16_t off = r.dx;; ++off) {
        std::uint8_t c = mem.read8(r.ds, off);
        if (c == 0) break;
        mem.write8(r.ds, off, country_upper(c));
        // Ends the loop after one full turn of the segment. A string with no 0 byte would
        // otherwise go on for ever, since the offset wraps from FFFFh to 0.
        if (static_cast<std::uint16_t>(off + 1) == r.dx) break;
    }
}

// A function this DOS does not have: MS-DOS answers AL = 0.
void fn_unknown(Machine&, Registers& r) {
    r.set_al(0);
}

// Entries are listed in ascending order of function number. The version belongs to the number and
// not to the handler: fn_62_psp answers 51h from DOS 2.0 but 62h only from 3.0. A handler with
// newer subfunctions checks for those itself.
constexpr ServiceTable kServices{
    {
        {0x00, fn_00_terminate},
        {0x01, fn_01_input_echo},
        {0x02, fn_02_output},
        {0x06, fn_06_direct_io},
        {0x07, fn_07_input_raw},
        {0x08, fn_08_input},
        {0x09, fn_09_print_string},
        {0x0A, fn_0a_buffered_input},
        {0x0B, fn_0b_input_status},
        {0x0E, fn_0e_select_disk},
        {0x17, fn_17_fcb_rename},
        {0x19, fn_19_current_disk},
        {0x1A, fn_1a_set_dta},
        {0x25, fn_25_set_vector},
        {0x2A, fn_2a_get_date},
        {0x2B, fn_2b_set_date},
        {0x2C, fn_2c_get_time},
        {0x2D, fn_2d_set_time},
        {0x2E, fn_2e_set_verify},
        {0x2F, fn_2f_get_dta, version_word(2, 0)},
        {0x30, fn_30_version},
        {0x31, fn_31_keep, version_word(2, 0)},
        {0x33, fn_33_control, version_word(2, 0)},
        {0x35, fn_35_get_vector, version_word(2, 0)},
        {0x37, fn_37_switch_char, version_word(2, 0)},
        {0x39, fn_39_make_directory, version_word(2, 0)},
        {0x3A, fn_3a_remove_directory, version_word(2, 0)},
        {0x3B, fn_3b_change_directory, version_word(2, 0)},
        {0x3C, fn_3c_create, version_word(2, 0)},
        {0x3D, fn_3d_open, version_word(2, 0)},
        {0x3E, fn_3e_close, version_word(2, 0)},
        {0x3F, fn_3f_read, version_word(2, 0)},
        {0x40, fn_40_write, version_word(2, 0)},
        {0x41, fn_41_delete, version_word(2, 0)},
        {0x42, fn_42_seek, version_word(2, 0)},
        {0x43, fn_43_attributes, version_word(2, 0)},
        {0x44, fn_44_ioctl, version_word(2, 0)},
        {0x45, fn_45_duplicate, version_word(2, 0)},
        {0x47, fn_47_current_directory, version_word(2, 0)},
        {0x4C, fn_4c_exit, version_word(2, 0)},
        {0x4E, fn_4e_find_first, version_word(2, 0)},
        {0x4F, fn_4f_find_next, version_word(2, 0)},
        {0x51, fn_62_psp, version_word(2, 0)},
        {0x54, fn_54_get_verify, version_word(2, 0)},
        {0x56, fn_56_rename, version_word(2, 0)},
        {0x57, fn_57_timestamp, version_word(2, 0)},
        {0x62, fn_62_psp, version_word(3, 0)},
        {0x65, fn_65_country, version_word(3, 30)},
        {0x68, fn_68_commit, version_word(3, 30)},
    },
    fn_unknown};

}  // namespace

// AH selects the service. The version is read from the state on every call, so the set of
// available functions follows the DOS version in force. The termination services throw ProgramExit
// and do not return here in the normal way.
void int21(Machine& m, Registers& r) {
    kServices.dispatch(m, r, r.ah(), m.dos().version.word());
}

}  // namespace keel::dos
