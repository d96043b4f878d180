// Names and their types: the type a suffix or DEFtype gives a name, AS
// types (the TYPE records among them), and the variables of the module and
// of each procedure, created on first use or by a declaration.

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

// Turns names into typed slots. variable() and declare() first ask lookup() for an existing entry;
// failing that, new_scalar() or new_array() appends to the module's or the current procedure's
// list, and the Sym is filed under the bare name if AS gave its type, or under name plus suffix
// otherwise. A slot is an index into such a list, so entries must not be removed or reordered once
// handed out.
void Parser::predefine_records() {
    // RegType and RegTypeX of QuickBASIC's QB.BI, for CALL INTERRUPT(X).
    const char* regs[] = {"AX", "BX", "CX", "DX", "BP", "SI", "DI", "FLAGS", "DS", "ES"};
    for (int x = 0; x < 2; ++x) {
        RecordType r;
        r.name = x ? "REGTYPEX" : "REGTYPE";
        for (int i = 0; i < (x ? 10 : 8); ++i) r.fields.push_back(Field{regs[i], scalar_type(Ty::kInt), static_cast<std::uint16_t>(2 * i)});
        r.size = static_cast<std::uint16_t>(x ? 20 : 16);
        prog_.records.push_back(r);
    }
}

Ty Parser::default_type(const std::string& name) const {
    char c = name.empty() ? 'A' : name[0];
    return (c >= 'A' && c <= 'Z') ? deftype_[c - 'A'] : Ty::kSng;
}

Type Parser::named_type(const std::string& name, char suffix) const {
    return scalar_type(suffix ? suffix_type(suffix) : default_type(name));
}

// AS type.
Type Parser::parse_as_type() {
    const Token& t = next();
    if (t.kind == Tok::kKeyword) {
        if (t.text == "INTEGER") return scalar_type(Ty::kInt);
        if (t.text == "LONG") return scalar_type(Ty::kLng);
        if (t.text == "SINGLE") return scalar_type(Ty::kSng);
        if (t.text == "DOUBLE") return scalar_type(Ty::kDbl);
        if (t.text == "ANY") return Type{Ty::kRec, 0, -2};
        if (t.text == "STRING") {
            if (accept_op("*")) {
                ExprP n = parse_expr();
                double v;
                if (!constant(*n, v) || v < 1 || v > 32767) fail("Illegal number");
                return Type{Ty::kFix, static_cast<std::uint16_t>(v)};
            }
            return scalar_type(Ty::kStr);
        }
    }
    if (t.kind == Tok::kName || t.kind == Tok::kKeyword) {
        for (std::size_t i = 0; i < prog_.records.size(); ++i)
            if (prog_.records[i].name == t.text)
                return Type{Ty::kRec, prog_.records[i].size, static_cast<std::int16_t>(i)};
    }
    throw SyntaxError(t.line, "Type not defined");
}

Sym Parser::new_scalar(Type t, bool global) {
    if (global) {
        prog_.globals.push_back(t);
        return Sym{Slot{Scope::kGlobal, static_cast<std::uint16_t>(prog_.globals.size() - 1)}, t};
    }
    proc().locals.push_back(t);
    return Sym{Slot{Scope::kLocal, static_cast<std::uint16_t>(proc().locals.size() - 1)}, t};
}

// Arrays are numbered apart from scalars: the first of each in a scope both get index 0, which is
// why shared_ and shared_arrays_ are separate sets.
Sym Parser::new_array(const std::string& name, Type t, int dims, bool global) {
    ArrayDecl d{name, t, dims, false};
    if (global) {
        prog_.global_arrays.push_back(d);
        return Sym{Slot{Scope::kGlobal, static_cast<std::uint16_t>(prog_.global_arrays.size() - 1)}, t};
    }
    proc().arrays.push_back(d);
    return Sym{Slot{Scope::kLocal, static_cast<std::uint16_t>(proc().arrays.size() - 1)}, t};
}

// Looks a scalar up in a scope's two tables.
std::optional<Sym> Parser::lookup(Names& s, const std::string& name, char suffix, bool array) {
    auto& declared = array ? s.declared_arrays : s.declared;
    auto& keyed = array ? s.arrays : s.scalars;
    auto d = declared.find(name);
    if (d != declared.end()) {
        // After DIM X AS INTEGER both X and X% mean that variable, while X& is an error.
        if (!suffix || (suffix_type(suffix) == d->second.type.ty)) return d->second;
        fail("Duplicate definition");
    }
    // A missing suffix is filled in from the DEFtype, so after DEFINT A-Z the names N and N% share
    // the key N%, and N& is another variable.
    auto k = keyed.find(key(name, named_type(name, suffix)));
    if (k != keyed.end()) return k->second;
    return std::nullopt;
}

// The variable a name refers to here, created on first use: a local in
// a procedure unless the module shares it.
Sym Parser::variable(const std::string& name, char suffix, bool array, int dims) {
    if (auto s = lookup(*scope_, name, suffix, array)) return *s;
    reserved_name(name, suffix);
    if (name.rfind("FN", 0) == 0) fail("Function not defined: " + name);
    if (in_def_fn_) {
        // A DEF FN's names other than its parameters are the module's.
        if (auto s = lookup(module_, name, suffix, array)) return *s;
        Type t = named_type(name, suffix);
        Sym s = array ? new_array(name, t, dims, true) : new_scalar(t, true);
        (array ? module_.arrays : module_.scalars)[key(name, t)] = s;
        return s;
    }
    if (cur_ != 0) {
        if (auto s = lookup(module_, name, suffix, array)) {
            if ((array ? shared_arrays_ : shared_).count(s->slot.index)) return *s;
        }
    }
    Type t = named_type(name, suffix);
    Sym s = array ? new_array(name, t, dims, cur_ == 0) : new_scalar(t, cur_ == 0);
    (array ? scope_->arrays : scope_->scalars)[key(name, t)] = s;
    return s;
}


// Declares a name with DIM, SHARED, STATIC or as a parameter.
Sym Parser::declare(const std::string& name, char suffix, std::optional<Type> as, bool array, int dims, bool global,
                    Names& scope) {
    Type t = as ? *as : named_type(name, suffix);
    if (as && suffix) fail("Duplicate definition");
    reserved_name(name, suffix);
    if (auto existing = lookup(scope, name, suffix, array)) {
        if (existing->type == t) return *existing;
        fail("Duplicate definition");
    }
    Sym s = array ? new_array(name, t, dims, global) : new_scalar(t, global);
    if (as)
        (array ? scope.declared_arrays : scope.declared)[name] = s;
    else
        (array ? scope.arrays : scope.scalars)[key(name, t)] = s;
    return s;
}

// A reserved word is never a variable: PRINT CSRLIN is the cursor's row.
void Parser::reserved_name(const std::string& name, char suffix) const {
    const std::string word = suffix ? name + suffix : name;
    if (const ReservedWord* r = find_reserved(word)) {
        if (!r->implemented) fail("Feature not supported: " + word);
        fail("Expected: variable: " + word + " is a reserved word");
    }
}

// Only the AS tables are searched, since a suffix or DEFtype gives no record type. Unlike
// variable(), asking creates nothing.
bool Parser::is_record_variable(const std::string& name) {
    auto check = [&](Names& s) {
        auto d = s.declared.find(name);
        return d != s.declared.end() && d->second.type.ty == Ty::kRec;
    };
    auto check_array = [&](Names& s) {
        auto d = s.declared_arrays.find(name);
        return d != s.declared_arrays.end() && d->second.type.ty == Ty::kRec;
    };
    return check(*scope_) || check(module_) || check_array(*scope_) || check_array(module_);
}

}  // namespace keel::basic::parsing
