// What a program asks of DOS and the machine besides its screen and files:
// COMMAND$, ENVIRON$ and ENVIRON on the program's environment block,
// DATE$ = and TIME$ = through DOS (int 21h 2Bh and 2Dh), WAIT on a port, and
// the trace of TRON.

#include <cctype>
#include <cstdio>
#include <string>

#include "host/basic/interpreter_internal.hpp"
#include "platform/dos/codes.hpp"

namespace keel::basic {
namespace {

constexpr std::uint16_t kCommandTail = 0x80;  // in the PSP: its length, then the text
constexpr std::uint8_t kSetTime = 0x2D;       // CH hour, CL minute, DH second, DL hundredths
// The environment block DOS gives the program, and the longest a WAIT
// goes on without the port changing before it is a device timeout.
constexpr std::uint16_t kEnvironmentBytes = 0xF00;
constexpr double kWaitLimitSeconds = 60;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string Interpreter::command_line() {
    Memory& mem = m_.memory();
    const std::uint8_t n = mem.read8(layout::kPspSegment, kCommandTail);
    std::string tail;
    for (std::uint16_t i = 0; i < n && i < 127; ++i) {
        const char c = static_cast<char>(
            mem.read8(layout::kPspSegment, static_cast<std::uint16_t>(kCommandTail + 1 + i)));
        if (c == '\r') break;
        tail += c;
    }
    const std::size_t a = tail.find_first_not_of(' '), b = tail.find_last_not_of(' ');
    return a == std::string::npos ? "" : upper(tail.substr(a, b - a + 1));
}

namespace {

// The strings of an environment block, up to its empty one, and what
// follows (the program's name from DOS 3).
struct Environment {
    std::vector<std::string> strings;
    std::string trailer;
};

Environment read_environment(Memory& mem, std::uint16_t seg) {
    Environment env;
    std::uint16_t at = 0;
    while (at < kEnvironmentBytes) {
        std::string s;
        char c;
        while (at < kEnvironmentBytes && (c = static_cast<char>(mem.read8(seg, at++))) != '\0') s += c;
        if (s.empty()) break;
        env.strings.push_back(std::move(s));
    }
    // From DOS 3 a count word and the program's path follow.
    if (at + 2 < kEnvironmentBytes && mem.read16(seg, at) != 0) {
        for (std::uint16_t i = 0; i < 2; ++i)
            env.trailer += static_cast<char>(mem.read8(seg, static_cast<std::uint16_t>(at + i)));
        for (std::uint16_t i = static_cast<std::uint16_t>(at + 2); i < kEnvironmentBytes; ++i) {
            const char c = static_cast<char>(mem.read8(seg, i));
            env.trailer += c;
            if (c == '\0') break;
        }
    }
    return env;
}

}  // namespace

// ENVIRON$("NAME") the value of NAME (its name matched regardless of case);
// ENVIRON$(n) the n-th string whole.
std::string Interpreter::environment_entry(const Node& which) {
    Memory& mem = m_.memory();
    const Environment env = read_environment(mem, mem.read16(layout::kPspSegment, dos::kPspEnvironment));
    if (which.type().numeric()) {
        const std::int32_t n = integer(which, Ty::kLng);
        if (n < 1 || n > 255) fail(ErrorCode::kIllegalFunctionCall);
        return static_cast<std::size_t>(n) <= env.strings.size()
                   ? env.strings[static_cast<std::size_t>(n - 1)]
                   : "";
    }
    const std::string name = upper(str(which));
    if (name.empty()) fail(ErrorCode::kIllegalFunctionCall);
    for (const std::string& s : env.strings) {
        const std::size_t eq = s.find('=');
        if (eq != std::string::npos && upper(s.substr(0, eq)) == name) return s.substr(eq + 1);
    }
    return "";
}

// ENVIRON "NAME=value" (or "NAME value"): the string set, replaced or, with
// an empty value, removed, in the block the program's children would get.
void Interpreter::set_environment(const Stmt& s) {
    const std::string text = str(arg(s, 0));
    const std::size_t sep = text.find_first_of("= ");
    if (sep == std::string::npos || sep == 0) fail(ErrorCode::kIllegalFunctionCall);
    const std::string name = upper(text.substr(0, sep));
    std::string value = text.substr(text.find_first_not_of(" =", sep) == std::string::npos
                                        ? text.size()
                                        : text.find_first_not_of(" =", sep));
    if (value == ";") value.clear();
    Memory& mem = m_.memory();
    const std::uint16_t seg = mem.read16(layout::kPspSegment, dos::kPspEnvironment);
    Environment env = read_environment(mem, seg);
    std::vector<std::string> kept;
    for (std::string& e : env.strings)
        if (upper(e.substr(0, e.find('='))) != name) kept.push_back(std::move(e));
    if (!value.empty()) kept.push_back(name + "=" + value);
    std::string block;
    for (const std::string& e : kept) block += e + '\0';
    block += '\0';
    block += env.trailer;
    if (block.size() > kEnvironmentBytes) fail(ErrorCode::kOutOfMemory);
    mem.write_block(seg, 0, std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
}

// DATE$ = "mm-dd-yy", "mm-dd-yyyy" (or with slashes); TIME$ = "hh",
// "hh:mm" or "hh:mm:ss".
void Interpreter::set_date_or_time(const Stmt& s) {
    const std::string text = str(arg(s, 0));
    Registers r = bios_registers();
    unsigned a = 0, b = 0, c = 0;
    char s1 = 0, s2 = 0, end = 0;
    if (s.fn == 0) {
        const int got = std::sscanf(text.c_str(), "%2u%c%2u%c%4u%c", &a, &s1, &b, &s2, &c, &end);
        if (got != 5 || s1 != s2 || (s1 != '-' && s1 != '/')) fail(ErrorCode::kIllegalFunctionCall);
        if (c < 100) c += c >= 80 ? 1900 : 2000;
        if (c < 1980 || c > 2099) fail(ErrorCode::kIllegalFunctionCall);
        r.ax = dos::fn::kSetDate << 8;
        r.cx = static_cast<std::uint16_t>(c);
        r.dx = static_cast<std::uint16_t>(a << 8 | b);
    } else {
        const int got = std::sscanf(text.c_str(), "%2u%c%2u%c%2u%c", &a, &s1, &b, &s2, &c, &end);
        const bool ok = (got == 1) || (got == 3 && s1 == ':') || (got == 5 && s1 == ':' && s2 == ':');
        if (!ok || a > 23 || b > 59 || c > 59) fail(ErrorCode::kIllegalFunctionCall);
        r.ax = kSetTime << 8;
        r.cx = static_cast<std::uint16_t>(a << 8 | b);
        r.dx = static_cast<std::uint16_t>(c << 8);
    }
    m_.interrupt(dos::kServicesVector, r);
    if (r.al() == 0xFF) fail(ErrorCode::kIllegalFunctionCall);
}

// WAIT port, and[, xor]: until (INP(port) XOR xor) AND and is not zero.
// Where the port never changes the wait ends as a device timeout rather
// than holding the machine for ever.
void Interpreter::wait_port(const Stmt& s) {
    const std::int32_t port = integer(arg(s, 0), Ty::kLng);
    const std::int32_t mask = integer(arg(s, 1), Ty::kLng);
    const std::int32_t flip = s.count > 2 && !arg(s, 2).omitted() ? integer(arg(s, 2), Ty::kLng) : 0;
    if (port < 0 || port > 65535 || mask < 0 || mask > 255 || flip < 0 || flip > 255)
        fail(ErrorCode::kIllegalFunctionCall);
    const std::uint64_t until = m_.clock().now() + Clock::from_seconds(kWaitLimitSeconds);
    while (((m_.in8(static_cast<std::uint16_t>(port)) ^ flip) & mask) == 0) {
        if (m_.clock().now() >= until) fail(ErrorCode::kDeviceTimeout);
        m_.idle();
    }
}

}  // namespace keel::basic
