// The built-in functions evaluated: builtin_number for those of numeric
// result, builtin_text for those of string result (a new built-in has its
// case in one of them; parse_builtins.cpp has the parser's side), and RND
// with RANDOMIZE, which share its generator. Those that meet the machine
// (INKEY$, TIMER, DATE$, TIME$, PEEK, INP) go through its keyboard BIOS,
// timer count, DOS and memory, as the BASIC run time does.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/numeric_text.hpp"
#include "host/basic/text.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/dos/codes.hpp"
#include "platform/layout.hpp"

namespace keel::basic {
namespace {

// Takes the digits from the lowest up and puts each in front of the last: 26 in base 16 gives A,
// then 1, so "1A". Zero has its own case because the loop would leave the text empty. The digit
// table limits base to 16, and v is unsigned, so a sign must already be part of the bits.
std::string in_base(std::uint32_t v, int base) {
    if (v == 0) return "0";
    std::string out;
    while (v) {
        out.insert(out.begin(), "0123456789ABCDEF"[v % static_cast<std::uint32_t>(base)]);
        v /= static_cast<std::uint32_t>(base);
    }
    return out;
}

}  // namespace

// INKEY$: gives one key at most and never waits. The result is empty for no key, one character for
// an ordinary key, and two (a zero byte and the scan code) for a key without a character. A soft
// key gives the first character of its text and leaves the rest in expansion_ for the calls that
// follow.
std::string Interpreter::keyboard_read() {
    // The rest of a soft key's text comes first.
    if (!expansion_.empty()) {
        std::string c(1, expansion_[0]);
        expansion_.erase(0, 1);
        return c;
    }
    // A look for a key without waiting, whatever the BIOS tells the source.
    m_.input_polled();
    // The status call only looks: it leaves the key in the buffer and sets the zero flag when
    // there is none. The read call would wait for a key, so it is made only once the status has
    // shown one.
    Registers r = bios_registers();
    r.ax = bios::int16::kStatus << 8;
    m_.interrupt(bios::int16::kVector, r);
    if (r.zero()) return "";
    // The registers are set up again because the status call left its results in r.
    r = bios_registers();
    r.ax = bios::int16::kRead << 8;
    m_.interrupt(bios::int16::kVector, r);
    // AL is 0 for a key without a character, and 0xE0 for the extra keys of the enhanced keyboard.
    // With a scan code of 0, 0xE0 is a character typed by its number, so it goes on to the
    // one-character return below.
    if (r.al() == 0 || (r.al() == 0xE0 && r.ah() != 0)) {
        // F1-F10, F11, F12 give the text KEY n assigned them, if any.
        constexpr std::uint8_t kF1 = 0x3B, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
        const std::uint8_t scan = r.ah();
        // Maps the scan code to an index of soft_keys_: 0x3B to 0x44 give 0 to 9, 0x85 gives 10,
        // 0x86 gives 11, any other key -1.
        const int k = scan >= kF1 && scan <= kF10 ? scan - kF1 : scan == kF11 ? 10 : scan == kF12 ? 11 : -1;
        if (k >= 0 && !soft_keys_[k].empty()) {
            // With the text "LIST" this call returns "L" and leaves "IST" to come. A key with no
            // text skips this and gives its scan code below.
            expansion_ = soft_keys_[k].substr(1);
            return soft_keys_[k].substr(0, 1);
        }
        // The braces build a string of two characters; built from a C string, it would end at the
        // zero byte. Cursor up, scan code 0x48, gives a zero byte and "H".
        return std::string{'\0', static_cast<char>(r.ah())};
    }
    return std::string(1, static_cast<char>(r.al()));
}

// Evaluates a call from its node: index names the function, and the arguments are the count nodes
// from first on. Each case evaluates its own arguments, so it also decides their order and
// conversion. A double carries every result, as it holds INTEGER, LONG and SINGLE values exactly.
// The range checks rely on fail not returning: the code after them uses the value at once.
double Interpreter::builtin_number(const Node& e) {
    auto arg = [&](std::size_t i) -> const Node& { return nodes_[e.first + i]; };
    auto illegal = [&] { fail("Illegal function call"); };
    switch (static_cast<Builtin>(e.index)) {
        case Builtin::kAbs: return check(e.ty, std::fabs(num(arg(0))));
        case Builtin::kSgn: {
            const double v = num(arg(0));
            return v > 0 ? 1 : v < 0 ? -1 : 0;
        }
        // INT goes down and FIX towards zero: for -2.5 they give -3 and -2.
        case Builtin::kInt: return std::floor(num(arg(0)));
        case Builtin::kFix: return std::trunc(num(arg(0)));
        case Builtin::kCint: return to_integer(num(arg(0)), Ty::kInt);
        case Builtin::kClng: return to_integer(num(arg(0)), Ty::kLng);
        case Builtin::kCsng: return check(Ty::kSng, num(arg(0)));
        case Builtin::kCdbl: return num(arg(0));
        case Builtin::kSqr: {
            const double v = num(arg(0));
            if (v < 0) illegal();
            return check(e.ty, std::sqrt(v));
        }
        case Builtin::kSin: return check(e.ty, std::sin(num(arg(0))));
        case Builtin::kCos: return check(e.ty, std::cos(num(arg(0))));
        case Builtin::kTan: return check(e.ty, std::tan(num(arg(0))));
        case Builtin::kAtn: return check(e.ty, std::atan(num(arg(0))));
        case Builtin::kLog: {
            const double v = num(arg(0));
            if (v <= 0) illegal();
            return check(e.ty, std::log(v));
        }
        case Builtin::kExp: return check(e.ty, std::exp(num(arg(0))));
        // A null pointer tells rnd that RND had no argument, which is not the same as RND(0).
        case Builtin::kRnd: return rnd(e.count == 0 ? nullptr : &arg(0));
        case Builtin::kPoint:
        case Builtin::kPmap: return graphics_function(e);
        case Builtin::kLen:
            if (arg(0).type().string()) {
                // A fixed-length string gives its declared size whatever it holds, so its text
                // need not be read. An argument that is no string gives the bytes it takes in
                // storage.
                if (arg(0).ty == Ty::kFix) return arg(0).size;
                std::string scratch;
                return static_cast<double>(text(arg(0), scratch).size());
            }
            return arg(0).size;
        case Builtin::kAsc: {
            std::string scratch;
            const std::string_view s = text(arg(0), scratch);
            if (s.empty()) illegal();
            // The cast keeps codes above 127 from coming out negative where char is signed: byte
            // 0xE9 gives 233.
            return static_cast<std::uint8_t>(s[0]);
        }
        case Builtin::kInstr: {
            std::size_t k = 0;
            std::int32_t start = 1;
            if (e.count == 3) {
                start = integer(arg(0), Ty::kLng);
                if (start < 1 || start > 32767) illegal();
                // With three arguments the start comes first, so the two strings move up by one.
                k = 1;
            }
            const std::string s = str(arg(k)), t = str(arg(k + 1));
            // This test comes before the one for an empty search text, so INSTR(4, "ABC", "") and
            // INSTR("", "") give 0, while INSTR(2, "ABC", "") gives 2.
            if (static_cast<std::size_t>(start) > s.size()) return 0;
            if (t.empty()) return start;
            // BASIC counts from 1 and find from 0: INSTR(3, "ABCABC", "BC") searches from 2, finds
            // 4 and returns 5.
            const std::size_t at = s.find(t, static_cast<std::size_t>(start - 1));
            return at == std::string::npos ? 0 : static_cast<double>(at + 1);
        }
        case Builtin::kVal: {
            // A number beyond DOUBLE's range is an overflow, not infinity.
            const double v = val(str(arg(0)));
            if (!std::isfinite(v)) fail(ErrorCode::kOverflow);
            return v;
        }
        case Builtin::kCvi:
        case Builtin::kCvl: {
            const std::string s = str(arg(0));
            const bool is_long = static_cast<Builtin>(e.index) == Builtin::kCvl;
            if (s.size() < (is_long ? 4u : 2u)) illegal();
            std::uint32_t v = 0;
            // The lowest byte comes first in the string, so the loop runs from the last one down:
            // bytes 34 12 (hex) give 0x1234. Bytes beyond the two or four needed are ignored.
            for (int i = is_long ? 3 : 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)]);
            // The cast to the signed type of the right width brings the sign back: CVI of two FF
            // bytes is -1, not 65535.
            return is_long ? static_cast<double>(static_cast<std::int32_t>(v)) : static_cast<std::int16_t>(v);
        }
        // Addresses come back as an INTEGER, so those above 32767 are negative: offset 0xFFF0
        // gives -16. PEEK takes such a value and wraps it back to 0xFFF0.
        case Builtin::kVarptr: return static_cast<std::int16_t>(place(arg(0)).offset);
        case Builtin::kVarseg: return static_cast<std::int16_t>(place(arg(0)).segment);
        case Builtin::kSadd: {
            const FarAddress a = place(arg(0));
            // The variable's place holds a descriptor, not the text. SADD follows it to the text,
            // so the address is good only until the string is assigned or moved.
            return static_cast<std::int16_t>(StringRef{a.offset}.descriptor(m_).text);
        }
        case Builtin::kPeek: {
            const std::int32_t at = integer(arg(0), Ty::kLng);
            if (at < -65536 || at > 65535) illegal();
            return m_.memory().read8(def_seg_, static_cast<std::uint16_t>(at));
        }
        case Builtin::kInp: {
            const std::int32_t port = integer(arg(0), Ty::kLng);
            if (port < -32768 || port > 65535) illegal();
            return m_.in8(static_cast<std::uint16_t>(port));
        }
        case Builtin::kLbound:
        case Builtin::kUbound: {
            ArrayInfo& a = array(arg(0).slot());
            const std::int32_t dim = e.count > 1 ? integer(arg(1), Ty::kInt) : 1;
            if (!a.allocated || dim < 1 || dim > a.dims) fail("Subscript out of range");
            const std::int32_t lo = a.lo[dim - 1];
            // Dimensions count from 1 and the tables from 0. For bounds 3 TO 7, lo is 3 and extent
            // 5, so UBOUND gives 3 + 5 - 1 = 7.
            return static_cast<Builtin>(e.index) == Builtin::kLbound ? lo : lo + a.extent[dim - 1] - 1;
        }
        case Builtin::kTimer: {
            const std::uint32_t ticks = bios::bda32(m_, KEEL_BDA(tick_count));
            // Worked out in double, then rounded to float because TIMER is a SINGLE.
            return static_cast<float>(static_cast<double>(ticks) * Clock::kTickCycles / Clock::kHz);
        }
        case Builtin::kEof:
        case Builtin::kLof:
        case Builtin::kLoc:
        case Builtin::kSeekFn:
        case Builtin::kFreefile:
        case Builtin::kFileattr:
        case Builtin::kCvs:
        case Builtin::kCvd:
        case Builtin::kCvsmbf:
        case Builtin::kCvdmbf: return file_number_function(e);
        case Builtin::kErr: return static_cast<int>(err_);
        case Builtin::kErl: return erl_;
        case Builtin::kErdev: return device_error_->code;
        case Builtin::kCsrlin: return cursor().first;
        case Builtin::kPos: return std::min(console_.column(), console_.width());
        case Builtin::kScreen:
            return screen_cell(integer(arg(0), Ty::kLng), integer(arg(1), Ty::kLng),
                               e.count > 2 && integer(arg(2), Ty::kLng) != 0);
        case Builtin::kFre: {
            // A string: the free string space once the strings are
            // compacted. -1: the largest array that far memory still holds;
            // -2: the stack the program has left; any other number: the free
            // string space as it stands.
            constexpr std::int32_t kLargestArray = -1, kStack = -2;
            if (arg(0).ty == Ty::kStr) {
                (void)str(arg(0));
                return data_.compacted_free_space();
            }
            const std::int32_t which = integer(arg(0), Ty::kLng);
            if (which == kLargestArray) return data_.largest_far_block();
            if (which == kStack) return DataSegment::kStackTop - DataSegment::kStackBottom;
            return data_.free_string_space();
        }
        default: fail("Type mismatch");
    }
}

// LEFT$, RIGHT$ and MID$: a view of the part taken, of the variable's own
// bytes where nothing after the text can change them, else of scratch.
std::string_view Interpreter::substring(const Node& e, std::string& scratch) {
    auto arg = [&](std::size_t i) -> const Node& { return nodes_[e.first + i]; };
    auto count = [&](std::size_t i) {
        const std::int32_t n = integer(arg(i), Ty::kLng);
        if (n < 0 || n > 32767) fail("Illegal function call");
        return static_cast<std::size_t>(n);
    };
    // The numbers are evaluated after the text. If one could change the variable, say through a
    // FUNCTION that assigns it, a view of its bytes would go stale, so only pure numbers allow the
    // view; otherwise the text is copied first.
    const bool pure = (arg(1).flags & Node::kPure) && (e.count < 3 || (arg(2).flags & Node::kPure));
    std::string_view s;
    if (pure) {
        s = text(arg(0), scratch);
    } else {
        scratch = str(arg(0));
        s = scratch;
    }
    switch (static_cast<Builtin>(e.index)) {
        case Builtin::kLeft: return s.substr(0, count(1));
        case Builtin::kRight: {
            const std::size_t n = count(1);
            // Tested first because s.size() - n is unsigned and would wrap round for a longer n.
            return n >= s.size() ? s : s.substr(s.size() - n);
        }
        default: {
            const std::int32_t start = integer(arg(1), Ty::kLng);
            if (start < 1 || start > 32767) fail("Illegal function call");
            const std::size_t n = e.count > 2 ? count(2) : s.size();
            // substr throws for a position beyond the end, so MID$("ABC", 5) has to return its
            // empty text here.
            if (static_cast<std::size_t>(start) > s.size()) return {};
            // MID$("HELLO", 2, 3) becomes substr(1, 3), "ELL". A length past the end is cut off by
            // substr.
            return s.substr(static_cast<std::size_t>(start - 1), n);
        }
    }
}

std::string Interpreter::builtin_text(const Node& e) {
    auto arg = [&](std::size_t i) -> const Node& { return nodes_[e.first + i]; };
    auto illegal = [&] { fail("Illegal function call"); };
    auto count = [&](std::size_t i) {
        const std::int32_t n = integer(arg(i), Ty::kLng);
        if (n < 0 || n > 32767) illegal();
        return static_cast<std::size_t>(n);
    };
    switch (static_cast<Builtin>(e.index)) {
        case Builtin::kChr: {
            const std::int32_t c = integer(arg(0), Ty::kLng);
            if (c < 0 || c > 255) illegal();
            return std::string(1, static_cast<char>(c));
        }
        case Builtin::kSpace: return std::string(count(0), ' ');
        case Builtin::kStringFn: {
            const std::size_t n = count(0);
            char c;
            if (arg(1).type().string()) {
                const std::string s = str(arg(1));
                // An empty string has no first character to repeat, so it fails even when the
                // count is 0.
                if (s.empty()) illegal();
                c = s[0];
            } else {
                const std::int32_t v = integer(arg(1), Ty::kLng);
                if (v < 0 || v > 255) illegal();
                c = static_cast<char>(v);
            }
            return std::string(n, c);
        }
        case Builtin::kLeft:
        case Builtin::kRight:
        case Builtin::kMid: {
            std::string scratch;
            // Copied because the view may lie in scratch, which ends with this block.
            return std::string(substring(e, scratch));
        }
        case Builtin::kLcase:
        case Builtin::kUcase: {
            std::string s = str(arg(0));
            const bool up = static_cast<Builtin>(e.index) == Builtin::kUcase;
            // Only the ASCII letters change, 32 codes apart; accented characters above 127 stay as
            // they are, whatever the host's locale.
            for (char& c : s) {
                if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                if (!up && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            }
            return s;
        }
        case Builtin::kLtrim: {
            std::string s = str(arg(0));
            const std::size_t k = s.find_first_not_of(' ');
            return k == std::string::npos ? "" : s.substr(k);
        }
        case Builtin::kRtrim: {
            std::string s = str(arg(0));
            const std::size_t k = s.find_last_not_of(' ');
            return k == std::string::npos ? "" : s.substr(0, k + 1);
        }
        case Builtin::kStr: return format_number(num(arg(0)), arg(0).ty);
        case Builtin::kHex:
        case Builtin::kOct: {
            // An INTEGER (or a number in its range) as 16 bits, a LONG as 32.
            const std::int32_t v = integer(arg(0), Ty::kLng);
            // HEX$(-1) gives "FFFF", but a LONG -1 gives "FFFFFFFF". A value outside the INTEGER
            // range keeps its 32 bits in any type: -40000 gives "FFFF63C0", and 40000 gives
            // "9C40".
            const bool word = arg(0).ty != Ty::kLng && v >= -32768 && v < 0;
            const std::uint32_t u = word ? static_cast<std::uint32_t>(v) & 0xFFFF : static_cast<std::uint32_t>(v);
            return in_base(u, static_cast<Builtin>(e.index) == Builtin::kHex ? 16 : 8);
        }
        case Builtin::kMki: {
            const std::int32_t v = integer(arg(0), Ty::kInt);
            // Low byte first, as CVI reads it: MKI$(-2) is the bytes FE FF.
            return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        }
        case Builtin::kMkl: {
            const std::int32_t v = integer(arg(0), Ty::kLng);
            std::string s(4, '\0');
            for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
            return s;
        }
        case Builtin::kInkey: return keyboard_read();
        case Builtin::kErdevText: return device_error_->name;
        case Builtin::kCommand: return command_line();
        case Builtin::kEnviron: return environment_entry(arg(0));
        case Builtin::kVarptrText: return varptr_text(arg(0));
        case Builtin::kDate: {
            Registers r = bios_registers();
            r.ax = dos::fn::kGetDate << 8;
            m_.interrupt(dos::kServicesVector, r);
            char buf[16];
            // DOS gives the month in DH, the day in DL and the full year in CX.
            std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", r.dh(), r.dl(), r.cx);
            return buf;
        }
        case Builtin::kTime: {
            Registers r = bios_registers();
            r.ax = dos::fn::kGetTime << 8;
            m_.interrupt(dos::kServicesVector, r);
            char buf[16];
            // The hour is in CH, the minute in CL, the second in DH; the hundredths in DL are
            // dropped.
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", r.ch(), r.cl(), r.dh());
            return buf;
        }
        case Builtin::kInputFn:
        case Builtin::kMks:
        case Builtin::kMkd:
        case Builtin::kMksmbf:
        case Builtin::kMkdmbf: return file_text_function(e);
        default: fail("Type mismatch");
    }
}

// Steps a 24-bit linear congruential generator and returns a number from 0 up to but not including
// 1. No argument or a positive one takes the next number, 0 repeats the last without a step, and a
// negative one sets the seed first, so the same negative argument starts the same sequence each
// time.
double Interpreter::rnd(const Node* arg) {
    constexpr std::uint32_t kMultiplier = 0xFD43FD, kIncrement = 0xC39EC3, kMask = 0xFFFFFF;
    if (arg) {
        const double x = num(*arg);
        if (x == 0) return rnd_last_;
        if (x < 0) {
            const float f = static_cast<float>(x);
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            // Folds the top byte of the SINGLE's bits into the low 24. For RND(-1) the bits are
            // BF800000, the sum BF8000BF and the seed 8000BF.
            rnd_seed_ = (bits + (bits >> 24)) & kMask;
        }
    }
    // The product may overflow 32 bits, which does no harm: unsigned arithmetic wraps, and only
    // the low 24 bits are kept.
    rnd_seed_ = (rnd_seed_ * kMultiplier + kIncrement) & kMask;
    // Divided by 2 to the 24th. A seed of 24 bits fits a float exactly, so rounding cannot bring
    // the result up to 1. Seed 0 steps to C39EC3, about 0.76414.
    rnd_last_ = static_cast<float>(static_cast<double>(rnd_seed_) / 16777216.0);
    return rnd_last_;
}

void Interpreter::randomize(const Stmt& s) {
    double seed;
    // Without a number the seed is the low word of the BIOS tick count, so it depends on when the
    // program gets here.
    if (s.count == 0 || arg(s, 0).omitted())
        seed = static_cast<double>(bios::bda16(m_, KEEL_BDA(tick_count)));
    else
        seed = num(arg(s, 0));
    std::uint64_t bits;
    std::memcpy(&bits, &seed, 8);
    const auto hi = static_cast<std::uint32_t>(bits >> 32);
    // Only the upper half of the double counts, its two words combined. RANDOMIZE 1 has 3FF00000
    // there, which gives 3FF0.
    const std::uint32_t mixed = (hi ^ (hi >> 16)) & 0xFFFF;
    // The seed's low byte stays, so the same RANDOMIZE later in a program need not start the same
    // sequence.
    rnd_seed_ = (rnd_seed_ & 0xFF) | (mixed << 8);
}

}  // namespace keel::basic
