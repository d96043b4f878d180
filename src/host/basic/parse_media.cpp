// Sound and event trapping: PLAY, ON event GOSUB, event(n) ON/OFF/STOP and
// TIMER ON and its kin. (BEEP and SOUND take numbers only and are rows of
// the statement table; KEY n, text$ is parse_system.cpp's.)

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

void Parser::play_statement() {
    next();
    if (is_word("ON") || is_word("STOP") || is_word("OFF")) {
        pos_ -= 1;
        return event_control();
    }
    emit(St::kPlay);
    ExprP v = parse_expr();
    need_string(*v);
    pending().args.push_back(std::move(v));
}

// The event a word names, or -1: TIMER, KEY, PLAY, COM, PEN, STRIG.
int Parser::event_kind(const Token& t) const {
    static constexpr std::pair<std::string_view, Event> kEvents[] = {
        {"TIMER", Event::kTimer}, {"KEY", Event::kKey}, {"PLAY", Event::kPlay},
        {"COM", Event::kCom},     {"PEN", Event::kPen}, {"STRIG", Event::kStrig},
    };
    if (t.kind != Tok::kName && t.kind != Tok::kKeyword) return -1;
    if (t.suffix) return -1;
    for (auto& [name, e] : kEvents)
        if (t.text == name) return static_cast<int>(e);
    return -1;
}

// TIMER ON, COM(1) STOP, PEN OFF: a name of an event and an action.
bool Parser::is_event_control() const {
    const int kind = event_kind(peek());
    if (kind < 0) return false;
    const bool numbered = kind == static_cast<int>(Event::kKey) || kind == static_cast<int>(Event::kCom) ||
                          kind == static_cast<int>(Event::kStrig);
    if (numbered && !is_op("(", 1)) return false;
    int k = 1;
    if (is_op("(", 1)) {
        // event(n) ACTION: skip to the closing parenthesis.
        int depth = 0;
        for (;; ++k) {
            const Token& t = peek(k);
            if (t.kind == Tok::kNewline || t.kind == Tok::kEnd) return false;
            if (t.kind == Tok::kOp && t.text == "(") ++depth;
            if (t.kind == Tok::kOp && t.text == ")" && --depth == 0) break;
        }
        ++k;
    }
    return is_word("ON", k) || is_word("STOP", k) || is_word("OFF", k);
}

// An event's number in parentheses, where it has one: null when absent
// and not required.
ExprP Parser::event_number(bool required) {
    if (!accept_op("(")) {
        if (required) fail("Expected: (");
        return nullptr;
    }
    ExprP n = parse_expr();
    need_numeric(*n);
    expect_op(")");
    return n;
}

void Parser::event_control() {
    const int k = event_kind(peek());
    if (k < 0) fail("Syntax error");
    refuse_event(static_cast<Event>(k));
    const Event kind = static_cast<Event>(k);
    next();
    ExprP n = event_number(kind == Event::kKey || kind == Event::kCom);
    EventAction action = EventAction::kOn;
    if (accept_kw("STOP"))
        action = EventAction::kStop;
    else if (accept_word("OFF"))
        action = EventAction::kOff;
    else if (!accept_kw("ON"))
        fail("Expected: ON, OFF or STOP");
    Stmt& s = emit(St::kEventControl);
    s.fn = static_cast<int>(kind);
    s.slot.index = static_cast<std::uint16_t>(action);
    if (n) s.args.push_back(std::move(n));
}

// ON event(n) GOSUB label, the ON taken. (ON ERROR and ON n GOTO/GOSUB
// are parse_errors.cpp's.)
void Parser::on_event_statement() {
    const int kind = event_kind(peek());
    if (kind < 0) fail("Syntax error");
    refuse_event(static_cast<Event>(kind));
    next();
    ExprP n = event_number(kind != static_cast<int>(Event::kPen) && kind != static_cast<int>(Event::kPlay));
    if (!accept_kw("GOSUB")) fail("Expected: GOSUB");
    const Token& label = next();
    if (label.kind != Tok::kName && label.kind != Tok::kNumber) fail("Expected: label");
    const int j = emit_jump(St::kOnEvent);
    Stmt& s = pending();
    s.fn = kind;
    if (n) s.args.push_back(std::move(n));
    if (label.kind == Tok::kNumber && label.text == "0") return;  // GOSUB 0: no handler
    scope_->gotos.emplace_back(j, label.text, label.line);
}

// The light pen and the joystick: there are none.
void Parser::refuse_event(Event kind) const {
    if (kind == Event::kPen) fail("Feature not supported: PEN");
    if (kind == Event::kStrig) fail("Feature not supported: STRIG");
}

}  // namespace keel::basic::parsing
