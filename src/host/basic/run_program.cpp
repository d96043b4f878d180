// The statements about the program as a whole: CLEAR, and CHAIN and RUN,
// which end this program for another (or for itself again), with COMMON's
// values handed from one to the next.

#include <string>

#include "host/basic/interpreter_internal.hpp"

namespace keel::basic {

// CLEAR: every variable of the module and of the STATIC procedures empty,
// every array erased (a static one keeps its bounds), no GOSUB to return
// from.
void Interpreter::clear_variables(Frame& frame) {
    Memory& mem = m_.memory();
    auto clear = [&](Frame& f, const std::vector<Type>& types) {
        for (std::size_t i = 0; i < f.addr.size() && i < types.size(); ++i) {
            if (types[i].ty == Ty::kStr) {
                data_.free_string(StringRef{f.addr[i].offset});
            } else if (types[i].ty == Ty::kFix) {
                mem.fill(f.addr[i].segment, f.addr[i].offset, types[i].size, ' ');
            } else {
                mem.fill(f.addr[i].segment, f.addr[i].offset, types[i].size ? types[i].size : 2, 0);
            }
        }
        // A dynamic array goes, a static one is emptied.
        for (auto& a : f.own) erase(*a);
    };
    clear(storage_->globals, program_.globals);
    for (std::size_t i = 1; i < program_.procs.size(); ++i)
        if (storage_->statics[i]) clear(*storage_->statics[i], program_.procs[i].locals);
    frame.gosubs.clear();
}

void Interpreter::chain(const Stmt& s) {
    if (s.fn == 2) throw NextProgram{"", false, s.target};
    std::string name = str(arg(s, 0));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) fail(ErrorCode::kBadFileName);
    std::optional<std::string> file;
    try {
        if (finder_) file = finder_(name);
    } catch (const RuntimeError& e) {
        fail(e.code());
    }
    if (!file) fail(ErrorCode::kFileNotFound);
    throw NextProgram{*file, s.fn == 0, 0};
}

std::vector<CommonValue> Interpreter::common_values() {
    std::vector<CommonValue> out;
    Memory& mem = m_.memory();
    auto bytes = [&](FarAddress a, const Type& t) {
        if (t.ty == Ty::kStr) return read_text(a, t);
        std::string b(t.size, '\0');
        mem.read_block(a.segment, a.offset, std::span(reinterpret_cast<std::uint8_t*>(b.data()), b.size()));
        return b;
    };
    for (const Common& c : program_.common) {
        CommonValue v;
        v.type = c.type;
        v.is_array = c.is_array;
        if (!c.is_array) {
            v.items.push_back(bytes(storage_->globals.addr[c.slot], c.type));
        } else if (const ArrayInfo& a = *storage_->globals.arrays[c.slot]; a.allocated) {
            v.dims = a.dims;
            for (int d = 0; d < a.dims; ++d) v.lo[d] = a.lo[d], v.extent[d] = a.extent[d];
            for (std::uint32_t i = 0; i < a.count; ++i) {
                const FarAddress at{static_cast<std::uint16_t>(a.data.offset + i * a.element.size),
                                    a.data.segment};
                v.items.push_back(bytes(at, a.element));
            }
        }
        out.push_back(std::move(v));
    }
    return out;
}

// The values the chaining program passed, into this one's COMMON by
// position; a variable of another type there is a type mismatch.
void Interpreter::take_common() {
    Memory& mem = m_.memory();
    auto put = [&](FarAddress a, const Type& t, const std::string& b) {
        if (t.ty == Ty::kStr) return write_text(a, t, b);
        mem.write_block(a.segment, a.offset,
                        std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    };
    for (std::size_t i = 0; i < incoming_.size() && i < program_.common.size(); ++i) {
        const CommonValue& v = incoming_[i];
        const Common& c = program_.common[i];
        if (!(v.type == c.type) || v.is_array != c.is_array) fail(ErrorCode::kTypeMismatch);
        if (!c.is_array) {
            put(storage_->globals.addr[c.slot], c.type, v.items[0]);
            continue;
        }
        if (v.dims == 0) continue;
        ArrayInfo& a = *storage_->globals.arrays[c.slot];
        std::int32_t hi[2] = {v.lo[0] + v.extent[0] - 1, v.lo[1] + v.extent[1] - 1};
        a.dims = v.dims;
        allocate_array(a, v.dims, v.lo, hi, true);
        for (std::uint32_t k = 0; k < a.count && k < v.items.size(); ++k)
            put(FarAddress{static_cast<std::uint16_t>(a.data.offset + k * a.element.size), a.data.segment},
                a.element, v.items[k]);
    }
    incoming_.clear();
}

}  // namespace keel::basic
