// The keyboard's lines: INPUT (its prompt, "? ", the fields split at
// commas and "Redo from start" when they do not fit the variables) and
// LINE INPUT, edited as QuickBASIC edits them: typing inserts at the
// cursor (Ins switches to typing over), Backspace and Del delete, Left,
// Right, Home, End and Ctrl+Left/Right (by words) move, Ctrl+End erases to
// the end, Esc clears the line, Enter ends it. Keys come through the BIOS keyboard
// (int 16h), from the live keyboard or the --keys queue alike.

#include <cmath>
#include <optional>

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/numeric_text.hpp"

namespace keel::basic {
namespace {

constexpr std::size_t kMaxLine = 255;
constexpr char kEnter = '\r', kBackspace = '\b', kEscape = 0x1B;
constexpr std::uint8_t kLeft = 0x4B, kRight = 0x4D, kHome = 0x47, kEnd = 0x4F, kDelete = 0x53, kInsert = 0x52;
constexpr std::uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75;

struct InputField {
    std::string text;
    bool quoted;
};

// The fields of an INPUT line for `count` variables (strings where
// text[i]): empty when they do not match.
std::optional<std::vector<InputField>> split_fields(std::string_view line, const std::vector<bool>& text) {
    std::vector<InputField> out;
    std::size_t i = 0;
    for (std::size_t v = 0; v < text.size(); ++v) {
        while (i < line.size() && line[i] == ' ') ++i;
        InputField f{"", false};
        if (text[v] && i < line.size() && line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            f = InputField{std::string(line.substr(i + 1, close - i - 1)), true};
            i = close + 1;
            while (i < line.size() && line[i] == ' ') ++i;
            if (i < line.size() && line[i] != ',') return std::nullopt;
        } else {
            const std::size_t comma = std::min(line.find(',', i), line.size());
            std::string t(line.substr(i, comma - i));
            while (!t.empty() && t.back() == ' ') t.pop_back();
            f.text = t;
            i = comma;
        }
        out.push_back(f);
        if (v + 1 < text.size()) {
            if (i >= line.size()) return std::nullopt;  // too few
            ++i;                                        // the comma
        }
    }
    if (i < line.size()) return std::nullopt;  // too many
    return out;
}

bool whole_number(std::string_view text) {
    if (text.empty()) return true;
    const NumberText n = read_number_text(text);
    return n.length == text.size() && !n.overflow;
}

// A field that is one number and nothing more, in the range of the type.
bool number_fits(Ty ty, std::string_view text) {
    if (!whole_number(text)) return false;
    const double v = text.empty() ? 0 : read_number_text(text).value;
    if (ty == Ty::kInt) return v >= -32768.5 && v < 32767.5;
    if (ty == Ty::kLng) return v >= -2147483648.5 && v < 2147483647.5;
    if (ty == Ty::kSng) return std::fabs(v) <= 3.402823466e38;
    return true;
}

}  // namespace

// A key, waiting for one: its character, or 0 and its scan code.
std::string Interpreter::keyboard_wait() {
    Registers r = bios_registers();
    r.ax = bios::int16::kRead << 8;
    m_.interrupt(bios::int16::kVector, r);
    if (r.al() == 0 || (r.al() == 0xE0 && r.ah() != 0)) return std::string{'\0', static_cast<char>(r.ah())};
    return std::string(1, static_cast<char>(r.al()));
}

std::string Interpreter::edit_line() {
    std::string line;
    std::size_t cursor = 0;
    bool overwrite = false;
    auto word_start = [&](std::size_t i) {  // Ctrl+Left: the start of this or the previous word
        while (i > 0 && line[i - 1] == ' ') --i;
        while (i > 0 && line[i - 1] != ' ') --i;
        return i;
    };
    auto next_word = [&](std::size_t i) {  // Ctrl+Right: the start of the next word
        while (i < line.size() && line[i] != ' ') ++i;
        while (i < line.size() && line[i] == ' ') ++i;
        return i;
    };
    console_.begin_input();
    for (;;) {
        const std::string k = keyboard_wait();
        if (k[0] == '\0') {
            const auto scan = static_cast<std::uint8_t>(k[1]);
            if (scan == kLeft && cursor > 0) --cursor;
            if (scan == kRight && cursor < line.size()) ++cursor;
            if (scan == kHome) cursor = 0;
            if (scan == kEnd) cursor = line.size();
            if (scan == kDelete && cursor < line.size()) line.erase(cursor, 1);
            if (scan == kInsert) overwrite = !overwrite;
            if (scan == kCtrlLeft) cursor = word_start(cursor);
            if (scan == kCtrlRight) cursor = next_word(cursor);
            if (scan == kCtrlEnd) line.erase(cursor);
        } else if (k[0] == kEnter) {
            break;
        } else if (k[0] == kBackspace) {
            if (cursor > 0) line.erase(--cursor, 1);
        } else if (k[0] == kEscape) {
            line.clear();
            cursor = 0;
        } else if (static_cast<std::uint8_t>(k[0]) >= 0x20) {
            if (overwrite && cursor < line.size())
                line[cursor++] = k[0];
            else if (line.size() < kMaxLine)
                line.insert(cursor++, 1, k[0]);
        }
        console_.show_input(line, cursor, false, attribute_);
    }
    console_.show_input(line, line.size(), true, attribute_);
    return line;
}

bool Interpreter::store_field(const Node& p, std::string_view text, bool quoted) {
    if (p.type().string()) {
        write_text(place(p), p.type(), text);
        return true;
    }
    if (quoted || !number_fits(p.ty, text)) return false;
    write_number(place(p), p.ty, text.empty() ? 0 : read_number_text(text).value);
    return true;
}

void Interpreter::input(const Stmt& s) {
    if (s.flag) return input_from_file(s);
    std::vector<bool> text;
    for (std::size_t i = 1; i < s.count; ++i) text.push_back(arg(s, i).type().string());
    for (;;) {
        if (!arg(s, 0).omitted()) console_.write(str(arg(s, 0)), attribute_);
        if (!(s.fn & input_form::kNoQuestion)) console_.write("? ", attribute_);
        const std::string line = edit_line();
        if (!(s.fn & input_form::kStayOnLine)) console_.write("\r\n", attribute_);
        const auto fields = split_fields(line, text);
        bool fits = fields.has_value();
        for (std::size_t i = 0; fits && i < fields->size(); ++i) {
            const InputField& f = (*fields)[i];
            const Node& p = arg(s, i + 1);
            if (!p.type().string() && (f.quoted || !number_fits(p.ty, f.text))) fits = false;
        }
        if (fits) {
            for (std::size_t i = 0; i < fields->size(); ++i) {
                if (!store_field(arg(s, i + 1), (*fields)[i].text, (*fields)[i].quoted)) {
                    fits = false;
                    break;
                }
            }
        }
        if (fits) return;
        if (s.fn & input_form::kStayOnLine) console_.write("\r\n", attribute_);
        console_.write("Redo from start", attribute_);
        console_.write("\r\n", attribute_);
    }
}

void Interpreter::line_input(const Stmt& s) {
    if (s.flag) return input_from_file(s);
    if (!arg(s, 0).omitted()) console_.write(str(arg(s, 0)), attribute_);
    const std::string line = edit_line();
    if (!(s.fn & input_form::kStayOnLine)) console_.write("\r\n", attribute_);
    const Node& p = arg(s, 1);
    write_text(place(p), p.type(), line);
}

}  // namespace keel::basic
