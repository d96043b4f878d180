// Variables in memory: the address of a scalar, an array element or a
// field, numbers and strings read and written there in the layout
// QuickBASIC gives them, and arrays allocated (near or far), dimensioned
// and erased, with the array record a CALLed routine reads.

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "host/basic/interpreter_internal.hpp"

namespace keel::basic {

// A type whose size is 0 still takes 2 bytes, the same fallback index_frame and clear_variables
// use, so that reserving, mapping and clearing agree on the extent.
std::uint16_t Interpreter::allocate(const Type& t) { return data_.allocate(t.size ? t.size : 2); }

// Caches raw pointers into the frame's addr and host for quick access to locals. A resize of
// either can leave them dangling, so index_frame, which resizes host, has to run before this.
void Interpreter::enter(Frame* frame) {
    frame_ = frame;
    locals_ = frame->addr.data();
    locals_host_ = frame->host.data();
}

// Works out once per variable the host pointer that direct gives for its address. An address
// beyond the end of types counts as 2 bytes wide.
void Interpreter::index_frame(Frame& frame, const std::vector<Type>& types) {
    frame.host.resize(frame.addr.size());
    for (std::size_t i = 0; i < frame.addr.size(); ++i)
        frame.host[i] = direct(frame.addr[i], i < types.size() && types[i].size ? types[i].size : 2);
}

FarAddress Interpreter::place_op(const Node& e) {
    switch (e.op) {
        case Op::kVar: return address(e.slot());
        // The operand is itself a place, so nested fields and fields of array elements resolve by
        // recursion, each level adding its offset to the address below it.
        case Op::kField: {
            FarAddress a = place(arg(e, 0));
            a.offset = static_cast<std::uint16_t>(a.offset + e.index);
            return a;
        }
        case Op::kElement: {
            ArrayInfo& a = array(e.slot());
            const int n = e.count;
            if (!a.allocated) {
                // An array used without DIM has subscripts 0 to 10.
                const std::int32_t lo[2] = {program_.option_base, program_.option_base}, hi[2] = {10, 10};
                // The number of subscripts in this first use fixes the dimensions. Passing false
                // makes the array static, so a later DIM of it fails as already dimensioned.
                allocate_array(a, n, lo, hi, false);
            }
            if (n != a.dims) fail("Wrong number of dimensions");
            if (n == 1) {
                // Subtracting in 64 bits keeps an extreme subscript from overflowing before the
                // range test. With a lower bound of -5, subscript -3 gives k = 2.
                const std::int64_t k = std::int64_t{integer(arg(e, 0), Ty::kLng)} - a.lo[0];
                if (k < 0 || k >= a.extent[0]) fail("Subscript out of range");
                return FarAddress{static_cast<std::uint16_t>(a.data.offset + k * a.element.size), a.data.segment};
            }
            // The first subscript varies fastest. For bounds (1 TO 3, 1 TO 4), element (2, 3)
            // gives 1 * 1 + 2 * 3 = 7, which is byte offset 14 with 2-byte elements.
            std::int64_t index = 0, scale = 1;
            for (int i = 0; i < n; ++i) {
                const std::int64_t k = std::int64_t{integer(arg(e, i), Ty::kLng)} - a.lo[i];
                if (k < 0 || k >= a.extent[i]) fail("Subscript out of range");
                index += k * scale;
                scale *= a.extent[i];
            }
            FarAddress at = a.data;
            at.offset = static_cast<std::uint16_t>(at.offset + index * a.element.size);
            return at;
        }
        default: fail("Expected: variable");
    }
}

std::int32_t Interpreter::read_integer_mapped(FarAddress a, Ty ty) {
    // The cast through int16_t extends the sign: a stored FFFFh reads as -1, not 65535.
    if (ty == Ty::kInt) return static_cast<std::int16_t>(m_.memory().read16(a.segment, a.offset));
    return static_cast<std::int32_t>(m_.memory().read32(a.segment, a.offset));
}

void Interpreter::write_integer_mapped(FarAddress a, Ty ty, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    if (ty == Ty::kInt) {
        // Tested before the store, so a value such as 32768 raises the error and leaves the
        // variable as it was.
        if (v < -32768 || v > 32767) fail("Overflow");
        m_.memory().write16(a.segment, a.offset, static_cast<std::uint16_t>(u));
    } else {
        m_.memory().write32(a.segment, a.offset, u);
    }
}

double Interpreter::read_number(FarAddress a, Ty ty) {
    Memory& mem = m_.memory();
    switch (ty) {
        case Ty::kInt:
        case Ty::kLng: return read_integer(a, ty);
        case Ty::kSng: {
            std::uint32_t bits;
            // Where direct yields no host pointer, the bytes go through the machine's memory
            // instead; both paths must produce the same bits.
            if (const std::uint8_t* p = direct(a, 4))
                std::memcpy(&bits, p, 4);
            else
                bits = mem.read32(a.segment, a.offset);
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        case Ty::kDbl: {
            std::uint64_t bits;
            if (const std::uint8_t* p = direct(a, 8))
                std::memcpy(&bits, p, 8);
            else
                bits = mem.read32(a.segment, a.offset) |
                       (std::uint64_t{mem.read32(a.segment, static_cast<std::uint16_t>(a.offset + 4))} << 32);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        default: fail("Type mismatch");
    }
}

void Interpreter::write_number(FarAddress a, Ty ty, double v) {
    Memory& mem = m_.memory();
    switch (ty) {
        case Ty::kInt:
        // The conversion, like check for the floating types below, comes before any byte is
        // written, so an error raised there leaves the old value whole.
        case Ty::kLng: write_integer(a, ty, to_integer(v, ty)); return;
        case Ty::kSng: {
            const float f = static_cast<float>(check(Ty::kSng, v));
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            if (std::uint8_t* p = direct(a, 4))
                std::memcpy(p, &bits, 4);
            else
                mem.write32(a.segment, a.offset, bits);
            return;
        }
        case Ty::kDbl: {
            const double d = check(Ty::kDbl, v);
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            if (std::uint8_t* p = direct(a, 8)) {
                std::memcpy(p, &bits, 8);
                return;
            }
            // Low half first, matching read_number. The offset of the high half wraps at 16 bits
            // and stays in the segment.
            mem.write32(a.segment, a.offset, static_cast<std::uint32_t>(bits));
            mem.write32(a.segment, static_cast<std::uint16_t>(a.offset + 4), static_cast<std::uint32_t>(bits >> 32));
            return;
        }
        default: fail("Type mismatch");
    }
}

std::string Interpreter::read_text(FarAddress a, const Type& t) {
    // For a variable-length string the address is that of its descriptor, not of its characters.
    // Other types are copied as t.size raw bytes, so a fixed string keeps its trailing blanks.
    if (t.ty == Ty::kStr) return data_.text(StringRef{a.offset});
    std::string out(t.size, ' ');
    m_.memory().read_block(a.segment, a.offset, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    return out;
}

void Interpreter::write_text(FarAddress a, const Type& t, std::string_view v) {
    if (t.ty == Ty::kStr) {
        data_.assign(StringRef{a.offset}, v);
        return;
    }
    // STRING * n: cut or padded with blanks.
    std::string fixed(v.substr(0, t.size));
    fixed.resize(t.size, ' ');
    m_.memory().write_block(a.segment, a.offset,
                            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(fixed.data()), fixed.size()));
}

void Interpreter::allocate_array(ArrayInfo& a, int dims, const std::int32_t* lo, const std::int32_t* hi, bool dynamic) {
    std::uint32_t count = 1;
    for (int i = 0; i < dims; ++i) {
        if (hi[i] < lo[i]) fail("Subscript out of range");
        const std::int64_t n = std::int64_t{hi[i]} - lo[i] + 1;
        // Checked before multiplying, so count never passes 65536 and the 32-bit product cannot
        // overflow.
        if (n * count > 0x10000) fail("Subscript out of range");
        count *= static_cast<std::uint32_t>(n);
        a.lo[i] = lo[i];
        a.extent[i] = static_cast<std::int32_t>(n);
    }
    const std::uint16_t size = a.element.size;
    const std::uint64_t bytes = std::uint64_t{count} * size;
    // String arrays keep their descriptors in the data segment, as BASIC's do.
    a.far = dynamic && a.element.ty != Ty::kStr;
    if (a.far) {
        // A far array starts at offset 0 of its own segment, so 64 KB is all a 16-bit offset can
        // reach: 8192 DOUBLEs fit, 8193 do not.
        if (bytes > 0x10000) fail("Out of memory");
        a.data = FarAddress{0, data_.new_far_block(static_cast<std::uint32_t>(std::max<std::uint64_t>(bytes, 16)))};
    } else {
        if (bytes > 0x7FFF) fail("Out of memory");
        a.data = FarAddress{data_.allocate(static_cast<std::uint16_t>(bytes)), ds()};
    }
    // Only a one-dimensional array gets this pointer; erase must drop it when the storage goes.
    a.vector = dims == 1 ? direct(a.data, static_cast<std::uint32_t>(bytes)) : nullptr;
    a.dims = dims;
    a.count = count;
    a.dynamic = dynamic;
    a.allocated = true;
    Memory& mem = m_.memory();
    // The record in the data segment: offset at 0, segment at 2, element size at 4, dimensions at
    // 6, far flag at 7, lower bounds from 8, upper bounds from 12. An unused second dimension
    // holds zeros.
    const std::uint16_t r = a.record;
    mem.write16(ds(), r, a.data.offset);
    mem.write16(ds(), static_cast<std::uint16_t>(r + 2), a.data.segment);
    mem.write16(ds(), static_cast<std::uint16_t>(r + 4), size);
    mem.write8(ds(), static_cast<std::uint16_t>(r + 6), static_cast<std::uint8_t>(dims));
    mem.write8(ds(), static_cast<std::uint16_t>(r + 7), a.far ? 1 : 0);
    for (int i = 0; i < 2; ++i) {
        mem.write16(ds(), static_cast<std::uint16_t>(r + 8 + 2 * i), static_cast<std::uint16_t>(i < dims ? lo[i] : 0));
        mem.write16(ds(), static_cast<std::uint16_t>(r + 12 + 2 * i), static_cast<std::uint16_t>(i < dims ? hi[i] : 0));
    }
}

void Interpreter::dim(const Stmt& s) {
    ArrayInfo& a = array(s.slot());
    const int dims = s.count / 2;
    std::int32_t lo[2] = {0, 0}, hi[2] = {0, 0};
    // The operands come in pairs, lower then upper bound. They are evaluated before the old array
    // is erased, so a bound's expression can still read its elements.
    for (int i = 0; i < dims; ++i) {
        lo[i] = arg(s, 2 * i).omitted() ? 0 : integer(arg(s, 2 * i), Ty::kLng);
        hi[i] = integer(arg(s, 2 * i + 1), Ty::kLng);
    }
    if (a.allocated) {
        // Only a statement with fn set may dimension an allocated array again, and only a dynamic
        // one. Its old contents are not carried over.
        if (!s.fn || !a.dynamic) fail("Array already dimensioned");
        erase(a);
    }
    allocate_array(a, dims, lo, hi, s.flag);
}

void Interpreter::erase(ArrayInfo& a) {
    if (!a.allocated) return;
    // Strings are released through their 4-byte descriptors first, since the fill below would wipe
    // the references to them.
    if (a.element.ty == Ty::kStr)
        for (std::uint32_t i = 0; i < a.count; ++i)
            data_.free_string(StringRef{static_cast<std::uint16_t>(a.data.offset + i * 4)});
    if (!a.dynamic) {
        // ERASE of a static array clears it.
        m_.memory().fill(a.data.segment, a.data.offset, a.count * a.element.size,
                         a.element.ty == Ty::kFix ? ' ' : 0);
        return;
    }
    if (a.far) data_.free_far_block(a.data.segment);
    // The next use of an element without a DIM then allocates the array afresh in place_op, with
    // the default bounds.
    a.allocated = false;
    a.vector = nullptr;
    // Clears just the data address in the record; the size and bounds stay until allocate_array
    // rewrites them.
    m_.memory().fill(ds(), a.record, 4, 0);
}

}  // namespace keel::basic
