// The parser's set-up and its run over the whole program: the procedures
// found before parsing, the module's code, labels resolved at the end.
// The parts it calls on are listed in parser_internal.hpp.

#include <algorithm>
#include <iterator>

#include "host/basic/parser_internal.hpp"

#include "host/library.hpp"

namespace keel::basic {

// The size is in bytes. A string counts 4 whatever the length of its text. Fixed strings and
// records get 0 here, as their size depends on the declaration; parse_as_type fills it in.
Type scalar_type(Ty ty) {
    switch (ty) {
        case Ty::kInt: return Type{ty, 2};
        case Ty::kLng: return Type{ty, 4};
        case Ty::kSng: return Type{ty, 4};
        case Ty::kDbl: return Type{ty, 8};
        case Ty::kStr: return Type{ty, 4};
        default: return Type{ty, 0};
    }
}

// Whatever isn't listed, "!" and 0 among them, gives SINGLE. A caller that wants DEFtype to decide
// for a bare name must test for a suffix first, as named_type does.
Ty suffix_type(char suffix) {
    switch (suffix) {
        case '%': return Ty::kInt;
        case '&': return Ty::kLng;
        case '#': return Ty::kDbl;
        case '$': return Ty::kStr;
        default: return Ty::kSng;
    }
}

// The reverse of suffix_type for the five scalar types. Any other type gives "$".
char type_suffix(Ty ty) {
    switch (ty) {
        case Ty::kInt: return '%';
        case Ty::kLng: return '&';
        case Ty::kSng: return '!';
        case Ty::kDbl: return '#';
        default: return '$';
    }
}

namespace parsing {

// The main source is entry 0 of files_. The token stream is handed files_, so files_ must be
// declared before toks_ in the class, as members are built in that order.
Parser::Parser(std::string_view source, const std::string& file, std::span<const Routine> extra,
               SourceReader* reader)
    : files_{file}, toks_(source, files_, reader), extra_(extra), reader_(reader) {
    prog_.file = file;
    for (Ty& t : deftype_) t = Ty::kSng;
}

Program Parser::run() {
    predefine_records();
    prescan();
    // Entry 0 is the module itself, which is why cur_ == 0 means module level throughout and real
    // procedures start at 1.
    prog_.procs.resize(std::max<std::size_t>(prog_.procs.size(), 1));
    prog_.procs[0].name = "";
    prog_.procs[0].defined = true;
    cur_ = 0;
    scope_ = &module_;
    parse_block({});
    if (peek().kind != Tok::kEnd) fail("Syntax error");
    // Ends a program that runs past its last line. SYSTEM emits the same St without the flag.
    emit(St::kEnd).flag = true;
    flush();
    resolve_gotos(module_, 0);
    // These labels are looked up in the module even when statement at belongs to procedure p.
    for (auto& [p, at, label, ln] : error_gotos_) {
        auto it = module_.labels.find(label);
        if (it == module_.labels.end()) throw SyntaxError(ln, "Label not defined: " + label);
        set_target(p, at, it->second);
    }
    for (std::size_t i = 1; i < prog_.procs.size(); ++i) {
        const Procedure& p = prog_.procs[i];
        // A line without a definition means the name was only declared, and the error points to
        // that declaration.
        if (!p.defined && p.line) throw SyntaxError(p.line, "Subprogram not defined: " + p.name);
    }
    prog_.files = files_;
    return std::move(prog_);
}

Program Parser::take() {
    Program p = run();
    // run() has moved prog_ out, so it must be put back before finish_restores sets targets in it.
    prog_ = std::move(p);
    finish_restores();
    return std::move(prog_);
}

// Finds the program's SUBs and FUNCTIONs before parsing, so that calls
// may come before definitions.
void Parser::prescan() {
    prog_.procs.resize(1);
    // DEFtypes met in the scan must not reach the real parse, which has to start again from the
    // defaults and meet them in order.
    Ty saved[26];
    std::copy(std::begin(deftype_), std::end(deftype_), saved);
    for (std::size_t i = 0; toks_[i].kind != Tok::kEnd; ++i) {
        if (i > 1) toks_.release_before(i - 1);
        const Token& t = toks_[i];
        // DEFtype statements before a FUNCTION decide its type.
        if (t.kind == Tok::kKeyword && t.text.size() == 6 && t.text.rfind("DEF", 0) == 0 && t.text != "DEFSEG") {
            pos_ = i;
            // deftype() reads from pos_, hence the line above. An error is dropped here because
            // the real parse meets the same statement and reports it.
            try {
                deftype();
            } catch (const SyntaxError&) {
            }
            continue;
        }
        if (t.kind != Tok::kKeyword || (t.text != "SUB" && t.text != "FUNCTION")) continue;
        // Keeps out END SUB and EXIT FUNCTION, where the keyword names no new procedure.
        bool at_start = i == 0 || toks_[i - 1].kind == Tok::kNewline || toks_[i - 1].kind == Tok::kColon ||
                        toks_[i - 1].kind == Tok::kLineNumber ||
                        (toks_[i - 1].kind == Tok::kKeyword && toks_[i - 1].text == "DECLARE");
        if (!at_start || toks_[i + 1].kind != Tok::kName) continue;
        const Token& n = toks_[i + 1];
        // DECLARE of a library or machine routine names no procedure of the program.
        if (i > 0 && toks_[i - 1].kind == Tok::kKeyword && toks_[i - 1].text == "DECLARE" &&
            (find_library(n.text) || machine_routine(n.text)))
            continue;
        int idx = proc_index(n.text);
        Procedure& p = prog_.procs[idx];
        p.is_function = t.text == "FUNCTION";
        if (!p.line) p.line = n.line;
        // A suffix outranks DEFtype. FUNCTION Foo% is INTEGER; plain Foo takes the type its first
        // letter has at this point.
        if (p.is_function && n.suffix) p.result = scalar_type(suffix_type(n.suffix));
        if (p.is_function && !n.suffix) p.result = named_type(n.text, 0);
    }
    std::copy(std::begin(saved), std::end(saved), deftype_);
    toks_.rewind();
    pos_ = 0;
}

// Finds or creates, so a DECLARE and its definition share one entry.
int Parser::proc_index(const std::string& name) {
    auto it = proc_by_name_.find(name);
    if (it != proc_by_name_.end()) return it->second;
    prog_.procs.emplace_back();
    prog_.procs.back().name = name;
    int idx = static_cast<int>(prog_.procs.size() - 1);
    proc_by_name_[name] = idx;
    return idx;
}

// Finds FUNCTIONs as well as SUBs; callers that want a SUB test is_function themselves.
const Procedure* Parser::find_proc(const std::string& name) const {
    auto it = proc_by_name_.find(name);
    return it == proc_by_name_.end() ? nullptr : &prog_.procs[it->second];
}

const Routine* Parser::find_library(const std::string& name) const {
    if (name.find('.') != std::string::npos) return nullptr;
    // The caller's extra routines come first and so hide a built-in one of the same name.
    for (const Routine& r : extra_)
        if (r.name == name) return &r;
    return find_routine(name);
}

// Looks only in the scope's own labels, so a GOTO can't cross a procedure's border. Here at is a
// statement's index for gotos, but an index into jump_table for table_gotos.
void Parser::resolve_gotos(Names& s, int proc_idx) {
    for (auto& [at, label, ln] : s.gotos) {
        auto it = s.labels.find(label);
        if (it == s.labels.end()) throw SyntaxError(ln, "Label not defined: " + label);
        set_target(proc_idx, at, it->second);
    }
    for (auto& [at, label, ln] : s.table_gotos) {
        auto it = s.labels.find(label);
        if (it == s.labels.end()) throw SyntaxError(ln, "Label not defined: " + label);
        prog_.jump_table[static_cast<std::size_t>(at)] = it->second;
    }
}

// The targets are indices into the DATA, not statements, and only module labels have them.
void Parser::finish_restores() {
    for (auto& [p, at, label, ln] : pending_restores_) {
        auto it = data_labels_.find(label);
        if (it == data_labels_.end()) throw SyntaxError(ln, "Label not defined: " + label);
        set_target(p, at, it->second);
    }
}

}  // namespace parsing

Program parse(std::string_view source, const std::string& file, std::span<const Routine> extra,
              SourceReader* reader) {
    parsing::Parser p(source, file, extra, reader);
    try {
        return p.take();
    } catch (SyntaxError& e) {
        const std::vector<std::string>& files = p.files();
        const auto f = static_cast<std::size_t>(file_of(e.line()));
        // The error's line packs a file number with the line and is split here. The main source,
        // file 0, is given an empty name. The bare throw then passes on the same object, now
        // located.
        e.locate(f > 0 && f < files.size() ? files[f] : "", line_of(e.line()));
        throw;
    }
}

// A file number out of range falls back to the program's main file, and a line of 0 is left off:
// "MAIN.BAS:12", or just "MAIN.BAS".
std::string Program::where(int place) const {
    const auto f = static_cast<std::size_t>(file_of(place));
    std::string name = f < files.size() ? files[f] : file;
    if (line_of(place) > 0) name += ":" + std::to_string(line_of(place));
    return name;
}

}  // namespace keel::basic
