// The statements that move data in and out: PRINT to the console, a file
// or the printer (zones,
// TAB, SPC, the line's end), READ from the program's DATA (its numbers
// read as the source's constants are), and SLEEP,
// which waits on the keyboard.

#include <span>
#include <string>

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/numeric_text.hpp"
#include "host/basic/text.hpp"

namespace keel::basic {

void Interpreter::print(const Stmt& s) {
    Console& out = s.fn & print_form::kPrinter ? printer()
                   : s.fn & print_form::kFile  ? file_console(arg(s, 0))
                                               : console_;
    std::size_t arg = s.fn & print_form::kFile ? 1 : 0;
    if (s.fn & print_form::kUsing) return print_using(s, out, arg);
    bool newline = true;
    const int width = out.width();
    const PrintItem* items = program_.print_items.data() + s.target;
    for (const PrintItem item : std::span<const PrintItem>(items, s.index)) {
        newline = true;
        switch (item) {
            case PrintItem::kValue: {
                const Node& e = nodes_[s.first + arg++];
                if (e.type().string()) {
                    out.write(str(e), attribute_);
                } else {
                    std::string t = format_number(num(e), e.ty) + " ";
                    const int col = out.column();
                    if (col > 1 && col + static_cast<int>(t.size()) - 1 > width) out.write("\r\n", attribute_);
                    out.write(t, attribute_);
                }
                break;
            }
            case PrintItem::kSemicolon: newline = false; break;
            case PrintItem::kComma: {
                newline = false;
                const int col = out.column();
                const int zone = ((col - 1) / 14 + 1) * 14 + 1;
                if (zone > width - 13)
                    out.write("\r\n", attribute_);
                else
                    out.write(std::string(static_cast<std::size_t>(zone - col), ' '), attribute_);
                break;
            }
            case PrintItem::kTab: {
                std::int32_t n = integer(nodes_[s.first + arg++], Ty::kInt);
                if (n < 1) n = 1;
                n = (n - 1) % width + 1;
                const int col = out.column();
                if (col > n) {
                    out.write("\r\n", attribute_);
                    out.write(std::string(static_cast<std::size_t>(n - 1), ' '), attribute_);
                } else {
                    out.write(std::string(static_cast<std::size_t>(n - col), ' '), attribute_);
                }
                break;
            }
            case PrintItem::kSpc: {
                std::int32_t n = integer(nodes_[s.first + arg++], Ty::kInt);
                if (n < 0) n = 0;
                out.write(std::string(static_cast<std::size_t>(n % width), ' '), attribute_);
                break;
            }
        }
    }
    if (newline) out.write("\r\n", attribute_);
}

void Interpreter::read(const Stmt& s) {
    for (std::size_t i = 0; i < s.count; ++i) {
        const Node& p = arg(s, i);
        if (data_pointer_ >= program_.data.size()) fail("Out of DATA");
        const DataItem& item = program_.data[data_pointer_++];
        if (p.type().string()) {
            write_text(place(p), p.type(), item.text);
            continue;
        }
        // An unquoted item that is one number and nothing more; an empty
        // one is 0.
        double v = 0;
        if (!item.text.empty()) {
            const NumberText n = read_number_text(item.text);
            if (item.quoted || n.length == 0 || n.length != item.text.size()) fail("Syntax error");
            if (n.overflow) fail("Overflow");
            v = n.value;
        }
        write_number(place(p), p.ty, v);
    }
}

void Interpreter::sleep(const Stmt& s) {
    const std::uint64_t start = m_.clock().now();
    // The count of seconds is a LONG: rounded, and beyond its range an
    // overflow.
    const std::int32_t seconds = s.count == 0 || arg(s, 0).omitted() ? 0 : integer(arg(s, 0), Ty::kLng);
    auto key_waiting = [&] {
        return bios::bda16(m_, KEEL_BDA(kbd_head)) != bios::bda16(m_, KEEL_BDA(kbd_tail));
    };
    if (seconds <= 0) {
        while (!key_waiting()) m_.wait_for_input();
        return;
    }
    // To the timer tick at the end or after it, as a wait counted in ticks
    // ends: TIMER has moved on by the whole time slept.
    const std::uint64_t end = start + Clock::from_seconds(seconds);
    const std::uint64_t until = (end + Clock::kTickCycles - 1) / Clock::kTickCycles * Clock::kTickCycles;
    while (!key_waiting() && m_.clock().now() < until) m_.idle_until(until);
}

}  // namespace keel::basic
