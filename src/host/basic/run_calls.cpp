// Calls: SUBs and FUNCTIONs of the program (arguments bound by reference
// or as temporaries, a fresh or STATIC frame), routines of the library
// with QuickBASIC's argument passing, and CALL INTERRUPT(X).

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "host/basic/interpreter_internal.hpp"

namespace keel::basic {

// Runs a SUB, FUNCTION or DEF FN in four steps: bind the arguments in the caller's frame, build or
// fetch the procedure's frame, execute the body, read the result. A numeric result is returned; a
// string result goes to text_result, if given, and the return value is then 0.
double Interpreter::call_procedure(int index, const Node* args, std::size_t count, std::string* text_result) {
    const Procedure& p = program_.procs[index];
    if (count != p.params.size()) fail("Argument-count mismatch");
    if (depth_ >= kMaxDepth) fail("Out of stack space");
    // Everything allocated from here on lies above this mark and is given back in one go by
    // release_to.
    const std::uint16_t mark = data_.variables_top();
    std::vector<StringRef> temp_strings;

    // Arguments are found in the caller's frame.
    std::vector<FarAddress> bound(p.params.size());
    std::vector<ArrayInfo*> bound_arrays(p.params.size(), nullptr);
    for (std::size_t i = 0; i < p.params.size(); ++i) {
        const Param& prm = p.params[i];
        const Node& a = args[i];
        if (prm.is_array) {
            if (a.op != Op::kWholeArray) fail("Parameter type mismatch");
            ArrayInfo& arr = array(a.slot());
            // An array is passed as its ArrayInfo itself, never converted, so the element types
            // must be equal.
            if (!(arr.element == prm.type)) fail("Parameter type mismatch");
            bound_arrays[i] = &arr;
            continue;
        }
        if (a.op == Op::kWholeArray) fail("Parameter type mismatch");
        // A variable is passed by its address, so the procedure's assignments reach the caller;
        // hence its type must match exactly. DEF FN parameters always get a copy, and so may
        // convert between numeric types.
        if (a.is_place() && !p.is_def_fn) {
            if (!(a.type() == prm.type)) fail("Parameter type mismatch");
            bound[i] = place(a);
            continue;
        }
        const std::uint16_t at = allocate(prm.type);
        if (prm.type.numeric() && a.type().numeric()) {
            write_number(FarAddress{at, ds()}, prm.type.ty, num(a));
        } else if (prm.type.string() && a.type().string()) {
            write_text(FarAddress{at, ds()}, prm.type, str(a));
            if (prm.type.ty == Ty::kStr) temp_strings.push_back(StringRef{at});
        } else {
            fail("Parameter type mismatch");
        }
        bound[i] = FarAddress{at, ds()};
    }

    Frame fresh;
    Frame* f = &fresh;
    std::vector<FarAddress> saved_addr;
    std::vector<ArrayInfo*> saved_arrays;
    if (p.is_static) {
        f = storage_->statics[index].get();
        saved_addr = f->addr;
        saved_arrays = f->arrays;
    } else {
        f->addr.reserve(p.locals.size());
        // Parameters get storage here too, so that addr keeps one entry for each local; their
        // addresses are replaced below.
        for (const Type& t : p.locals) f->addr.push_back(FarAddress{allocate(t), ds()});
        for (const ArrayDecl& d : p.arrays) {
            f->own.push_back(std::make_unique<ArrayInfo>());
            f->own.back()->element = d.element;
            f->own.back()->dims = d.dims;
            // A parameter array has no record of its own, since its entry in arrays is about to
            // point to the caller's ArrayInfo.
            f->own.back()->record = d.is_param ? 0 : data_.allocate(kRecordSize);
            f->arrays.push_back(f->own.back().get());
        }
    }
    for (std::size_t i = 0; i < p.params.size(); ++i) {
        if (p.params[i].is_array)
            f->arrays[p.params[i].slot.index] = bound_arrays[i];
        else
            f->addr[p.params[i].slot.index] = bound[i];
    }
    // Comes after the binding, because it works on the frame as bound; Leave calls it again once
    // it has put a STATIC frame's addresses back.
    index_frame(*f, p.locals);

    Frame* caller = frame_;
    const int caller_line = line_;
    // From here to the making of leave, nothing may fail: the frame and depth_ are already
    // changed, and only Leave's destructor sets them back.
    enter(f);
    ++depth_;
    // Leaving the procedure, by its end or by an error that a handler in
    // the module's code may trap: the caller's frame back, the STATIC
    // frame's own variables back in place of the parameters, and the
    // storage of a fresh frame and of the temporaries given back.
    struct Leave {
        Interpreter& in;
        const Procedure& p;
        Frame* f;
        Frame* caller;
        int line;
        std::uint16_t mark;
        std::vector<FarAddress>& saved_addr;
        std::vector<ArrayInfo*>& saved_arrays;
        std::vector<StringRef>& temp_strings;
        ~Leave() {
            in.enter(caller);
            --in.depth_;
            // An error keeps the line where it happened.
            if (std::uncaught_exceptions() == 0) in.line_ = line;
            if (p.is_static) {
                // The saved entries are those found at the start of this call. When a STATIC
                // procedure calls itself, they are the outer call's parameters, which thus come
                // back.
                for (const Param& prm : p.params) {
                    if (prm.is_array)
                        f->arrays[prm.slot.index] = saved_arrays[prm.slot.index];
                    else
                        f->addr[prm.slot.index] = saved_addr[prm.slot.index];
                }
                in.index_frame(*f, p.locals);
            } else {
                // A parameter's string belongs to the caller or is listed in temp_strings, so
                // freeing it here would take it from its owner or free it twice.
                std::vector<bool> is_param(p.locals.size(), false);
                for (const Param& prm : p.params)
                    if (!prm.is_array) is_param[prm.slot.index] = true;
                for (std::size_t j = 0; j < p.locals.size(); ++j)
                    if (p.locals[j].ty == Ty::kStr && !is_param[j])
                        in.data_.free_string(StringRef{f->addr[j].offset});
                for (std::size_t j = 0; j < p.arrays.size(); ++j)
                    if (!p.arrays[j].is_param) {
                        ArrayInfo& a = *f->own[j];
                        // Marked dynamic first, so that erase treats every local array alike,
                        // however it was declared.
                        a.dynamic = true;
                        in.erase(a);
                    }
            }
            for (StringRef s : temp_strings) in.data_.free_string(s);
            // Last, because the string descriptors freed above lie in the storage given back here.
            in.data_.release_to(mark);
        }
    };
    double value = 0;
    {
        // Made in an inner block so that the clean-up runs before the return, yet after the result
        // is read: the result is a local of the frame, and its string is freed with the others.
        Leave leave{*this, p, f, caller, caller_line, mark, saved_addr, saved_arrays, temp_strings};
        // A STATIC frame outlives its calls and may still hold GOSUB returns from one that left in
        // the middle of a subroutine.
        f->gosubs.clear();
        int pc = 0;
        execute(p, *f, pc);
        if (p.is_function) {
            const FarAddress r = f->addr[p.result_slot.index];
            if (p.result.string()) {
                if (text_result) *text_result = read_text(r, p.result);
            } else {
                value = read_number(r, p.result.ty);
            }
        }
    }
    return value;
}

// Turns the arguments into words for a library routine: a value itself, or a near offset into the
// data segment. Temporaries and near copies live above mark until the call is over. If result is
// given, it receives the routine's value, or 0 if there is none.
void Interpreter::call_library(const Routine* routine, const Node* args, std::size_t count, const std::string& name,
                               std::int16_t* result) {
    if (!routine) fail("Subprogram not defined: " + name);
    const std::uint16_t mark = data_.variables_top();
    std::vector<Argument> words;
    std::vector<StringRef> temp_strings;
    struct CopyBack {
        FarAddress to;
        std::uint16_t from, size;
    };
    std::vector<CopyBack> copies;
    Memory& mem = m_.memory();
    auto host_type = [](const Type& t) {
        switch (t.ty) {
            case Ty::kInt: return HostType::kInteger;
            case Ty::kLng: return HostType::kLong;
            case Ty::kSng: return HostType::kSingle;
            case Ty::kDbl: return HostType::kDouble;
            case Ty::kStr: return HostType::kString;
            case Ty::kFix: return HostType::kFixedString;
            default: return HostType::kRecord;
        }
    };
    // A far variable is passed as a near copy, copied back after the call.
    auto near_copy = [&](FarAddress a, std::uint16_t size) {
        // A variable already in the data segment is passed as it is, so the routine changes it
        // directly.
        if (a.segment == ds()) return a.offset;
        const std::uint16_t t = data_.allocate(size);
        std::vector<std::uint8_t> bytes(size);
        mem.read_block(a.segment, a.offset, bytes);
        mem.write_block(ds(), t, bytes);
        copies.push_back(CopyBack{a, t, size});
        return t;
    };
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const Node& e = args[i];
            // Arguments beyond the routine's declared list are taken as kAny.
            const ArgKind kind = i < routine->args.size() ? routine->args[i] : ArgKind::kAny;
            if (e.op == Op::kWholeArray) {
                ArrayInfo& a = array(e.slot());
                words.push_back(Argument{HostType::kArray, a.record});
                continue;
            }
            if (kind == ArgKind::kValue && e.type().numeric()) {
                const std::int32_t v = to_integer(num(e), Ty::kLng);
                // The range covers both signed and unsigned words, so -1 and 65535 pass and give
                // the same word, FFFF.
                if (v < -32768 || v > 65535) fail("Overflow");
                words.push_back(Argument::value(static_cast<std::uint16_t>(v)));
                continue;
            }
            if (e.is_place()) {
                const FarAddress a = place(e);
                if (e.ty == Ty::kStr) {
                    words.push_back(Argument{HostType::kString, a.offset});
                } else if (e.ty == Ty::kFix) {
                    // A descriptor over the fixed string's own bytes.
                    const std::uint16_t text = near_copy(a, e.size);
                    // Four bytes: the length, then the text's offset at +2. The routine sees an
                    // ordinary string, but its changes to the text land in the fixed string, or in
                    // the near copy that is copied back.
                    const std::uint16_t d = data_.allocate(4);
                    mem.write16(ds(), d, e.size);
                    mem.write16(ds(), static_cast<std::uint16_t>(d + 2), text);
                    words.push_back(Argument{HostType::kString, d});
                } else {
                    words.push_back(Argument{host_type(e.type()), near_copy(a, e.size)});
                }
                continue;
            }
            // An expression: a temporary of the routine's type where it takes
            // a number or a string, else of the expression's own type.
            Type t = e.type().string() ? scalar_type(Ty::kStr) : e.type();
            if (e.type().numeric() && kind == ArgKind::kInteger) t = scalar_type(Ty::kInt);
            if (e.type().numeric() && kind == ArgKind::kLong) t = scalar_type(Ty::kLng);
            const std::uint16_t at = data_.allocate(t.size);
            if (t.ty == Ty::kStr) {
                data_.assign(StringRef{at}, str(e));
                temp_strings.push_back(StringRef{at});
            } else {
                write_number(FarAddress{at, ds()}, t.ty, num(e));
            }
            words.push_back(Argument{host_type(t), at});
        }
        std::optional<std::int16_t> r = host_.call(*routine, words);
        if (result) *result = r.value_or(0);
    } catch (const HostError& e) {
        // Released before fail, which does not return. The copies are not written back, so far
        // variables keep the values they had before the call.
        for (StringRef s : temp_strings) data_.free_string(s);
        data_.release_to(mark);
        fail(e.what());
    }
    // Has to come before release_to, which gives up the near copies. They go back in argument
    // order, so if one far variable was passed twice, the later copy wins.
    for (const CopyBack& c : copies) mem.copy(c.to.segment, c.to.offset, ds(), c.from, c.size);
    for (StringRef s : temp_strings) data_.free_string(s);
    data_.release_to(mark);
}

// CALL INTERRUPT and INTERRUPTX take the registers in records, INT86OLD
// and INT86XOLD in INTEGER arrays (from their first element): AX, BX, CX,
// DX, BP, SI, DI, flags, and for the X forms DS and ES (-1: the data
// segment).
void Interpreter::call_interrupt(const Stmt& s) {
    // The low bit of s.fn marks the X forms, and 2 or more the array forms: 0 INTERRUPT, 1
    // INTERRUPTX, 2 INT86OLD, 3 INT86XOLD.
    const std::int32_t n = integer(arg(s, 0), Ty::kInt);
    if (n < 0 || n > 255) fail("Illegal function call");
    const bool x = (s.fn & 1) != 0;
    const int words = x ? 10 : 8;
    auto registers = [&](const Node& e) {
        if (s.fn < 2) return place(e);
        ArrayInfo& a = array(e.slot());
        // The words are read and written straight from memory with no subscript check, so the
        // array must hold all 8 or 10 of them.
        if (!a.allocated || a.count < static_cast<std::uint32_t>(words))
            fail(ErrorCode::kIllegalFunctionCall);
        return a.data;
    };
    const FarAddress in = registers(arg(s, 1)), out = registers(arg(s, 2));
    Memory& mem = m_.memory();
    auto word = [&](FarAddress a, int i) { return mem.read16(a.segment, static_cast<std::uint16_t>(a.offset + 2 * i)); };
    // Starts from the machine's present registers, so those the record does not name, such as the
    // stack's, keep their values.
    Registers r = m_.cpu();
    r.ax = word(in, 0), r.bx = word(in, 1), r.cx = word(in, 2), r.dx = word(in, 3);
    r.bp = word(in, 4), r.si = word(in, 5), r.di = word(in, 6);
    r.ds = r.es = ds();
    if (x) {
        if (word(in, 8) != 0xFFFF) r.ds = word(in, 8);
        if (word(in, 9) != 0xFFFF) r.es = word(in, 9);
    }
    // These three flags come from the machine, not from the record. A record left at 0 would
    // otherwise turn interrupts off for the call.
    const std::uint16_t keep = flag::kInterrupt | flag::kDirection | flag::kTrap;
    r.flags = static_cast<std::uint16_t>((word(in, 7) & ~keep) | (m_.cpu().flags & keep));
    m_.interrupt(static_cast<std::uint8_t>(n), r);
    const std::uint16_t values[10] = {r.ax, r.bx, r.cx, r.dx, r.bp, r.si, r.di, r.flags, r.ds, r.es};
    // Only as many words as the form has: writing all ten to a plain 16-byte record would
    // overwrite the four bytes after it. The input was read in full before the call, so in and out
    // may be the same record.
    for (int i = 0; i < words; ++i)
        mem.write16(out.segment, static_cast<std::uint16_t>(out.offset + 2 * i), values[i]);
}

}  // namespace keel::basic
