// EMSOPEN, EMSPUT, EMSGET, EMSCLOSE, EMSBUFFER, EMSSAVE and EMSREST: arrays
// of 2-, 4- or 8-byte elements in expanded memory, read and written one
// element at a time through physical page 0, and EMS_ARRAY_TABLE, the
// table of open arrays in the library's data, which programs copy out into
// a 77-character string and put back.

#include <array>
#include <cstddef>
#include <optional>

#include "frame/library_data.hpp"
#include "mem/emm.hpp"
#include "mem/far_copy.hpp"
#include "mem/routines.hpp"

namespace keel {
namespace mem {
namespace {

constexpr int kSlots = 25;

// EMS_ARRAY_TABLE as it lies in the library's data and in a saved string.
#pragma pack(push, 1)
struct ArraySlot {
    std::uint8_t type;  // the element-type code: 1, 2 or 3; 0 for a free slot
    std::uint16_t handle;
};
struct ArrayTableLayout {
    std::uint16_t count;  // arrays opened: raised by every EMSOPEN, never lowered
    ArraySlot slots[kSlots];
};
#pragma pack(pop)
static_assert(sizeof(ArraySlot) == 3);
static_assert(sizeof(ArrayTableLayout) == 77);
static_assert(sizeof(ArrayTableLayout) == sizeof(LibraryData::ems_array_table));

constexpr std::uint16_t kTableSize = sizeof(ArrayTableLayout);

// The element-type codes: an element is 2 to the power of its code bytes
// wide, and element i lies at byte i times that width, so that no element
// ever straddles two pages.
constexpr std::uint8_t kTypeMask = 0x03;
constexpr std::uint8_t kLargestType = 3;

// EMS_ARRAY_TABLE in the host data segment: read in one block when a call
// starts, and each change written through to memory as it is made.
class ArrayTable {
  public:
    explicit ArrayTable(Machine& m) : m_(m), ds_(data_segment(m)) {
        m.memory().read_block(ds_, at(0), bytes_);
    }

    std::uint16_t count() const { return word(offsetof(ArrayTableLayout, count)); }
    void set_count(std::uint16_t n) { set_word(offsetof(ArrayTableLayout, count), n); }
    std::uint8_t type(int k) const { return bytes_[slot(k, offsetof(ArraySlot, type))]; }
    std::uint16_t handle(int k) const { return word(slot(k, offsetof(ArraySlot, handle))); }
    void set(int k, std::uint8_t type, std::uint16_t handle) {
        set_byte(slot(k, offsetof(ArraySlot, type)), type);
        set_word(slot(k, offsetof(ArraySlot, handle)), handle);
    }
    // Freeing a slot clears its type code; the handle word stays.
    void free(int k) { set_byte(slot(k, offsetof(ArraySlot, type)), 0); }

    // The slot in use that holds this handle. The count bounds every
    // search; a restored table's count above 25 still stops at the last
    // slot, so no search reads past the table.
    std::optional<int> find(std::uint16_t h) const {
        const int bound = count() < kSlots ? count() : kSlots;
        for (int k = 0; k < bound; ++k)
            if (type(k) != 0 && handle(k) == h) return k;
        return std::nullopt;
    }
    std::optional<int> first_free() const {
        for (int k = 0; k < kSlots; ++k)
            if (type(k) == 0) return k;
        return std::nullopt;
    }

  private:
    static std::uint16_t at(std::size_t field) {
        return static_cast<std::uint16_t>(KEEL_LIBDATA(ems_array_table) + field);
    }
    static std::size_t slot(int k, std::size_t field) {
        return offsetof(ArrayTableLayout, slots) + static_cast<std::size_t>(k) * sizeof(ArraySlot) + field;
    }
    std::uint16_t word(std::size_t field) const {
        return static_cast<std::uint16_t>(bytes_[field] | bytes_[field + 1] << 8);
    }
    void set_byte(std::size_t field, std::uint8_t v) {
        bytes_[field] = v;
        m_.memory().write8(ds_, at(field), v);
    }
    void set_word(std::size_t field, std::uint16_t v) {
        set_byte(field, static_cast<std::uint8_t>(v));
        set_byte(field + 1, static_cast<std::uint8_t>(v >> 8));
    }

    Machine& m_;
    std::uint16_t ds_;
    std::array<std::uint8_t, kTableSize> bytes_{};
};

// An element mapped into the frame: where it lies there, and its width.
struct MappedElement {
    FarAddress at;
    std::uint16_t width;
};

// Maps the page that holds element index of the array open under this
// handle into physical page 0: the byte offset is the index shifted left by
// the type code, its page the offset divided by 16384. Nothing when the
// handle is not in the table, or when the manager does not map the page
// (an index past the pages the handle owns) or does not give the frame, so
// that nothing is ever copied through whatever page the frame then shows.
// A type code above 3 (a restored table's: EMSOPEN writes none) names no
// element width, and counts as no array.
std::optional<MappedElement> map_element(Machine& m, std::uint16_t handle, std::uint16_t index) {
    ArrayTable table(m);
    if (table.count() == 0) return std::nullopt;
    const std::optional<int> k = table.find(handle);
    if (!k) return std::nullopt;
    const std::uint8_t code = table.type(*k);
    if (code > kLargestType) return std::nullopt;
    const std::uint32_t byte = static_cast<std::uint32_t>(index) << code;
    const auto page = static_cast<std::uint16_t>(byte / kEmsPageBytes);
    if (!manager_reachable(m) || !map_page_zero(m, handle, page)) return std::nullopt;
    const std::optional<std::uint16_t> frame = page_frame(m);
    if (!frame) return std::nullopt;
    return MappedElement{FarAddress{static_cast<std::uint16_t>(byte % kEmsPageBytes), *frame},
                         static_cast<std::uint16_t>(1u << code)};
}

// A string argument of exactly the table's length, or nothing.
std::optional<FarAddress> table_sized_text(Machine& m, StringRef buffer) {
    const TextBlock text = buffer.text(m);
    if (text.length != kTableSize) return std::nullopt;
    return FarAddress{text.offset, text.segment};
}

FarAddress table_address(Machine& m) {
    return FarAddress{KEEL_LIBDATA(ems_array_table), data_segment(m)};
}

}  // namespace
}  // namespace mem

// On failure the handle is kNoHandle, which the manager never hands out,
// and the status -1. Besides the Part's failures (count at 25, type code
// 0, a refused allocation), a table with no free slot below the count of
// 25 (only a restored one can be) fails before anything is allocated.
void EMSOPEN(Machine& m, IntegerRef elements, IntegerRef type, IntegerRef handle, IntegerRef status) {
    const std::uint16_t n = elements.word(m);
    const std::uint8_t code = type.byte(m) & mem::kTypeMask;
    mem::ArrayTable table(m);
    const auto fail = [&] {
        handle.set_word(m, mem::kNoHandle);
        status.set(m, -1);
    };
    if (table.count() >= mem::kSlots || code == 0) return fail();
    const std::optional<int> slot = table.first_free();
    if (!slot || !mem::manager_reachable(m)) return fail();
    const std::uint32_t bytes = static_cast<std::uint32_t>(n) << code;
    const auto pages = static_cast<std::uint16_t>((bytes + mem::kEmsPageBytes - 1) / mem::kEmsPageBytes);
    const Registers r = mem::emm_call(m, mem::emm::kAllocate, 0, pages);
    if (r.ah() != mem::emm::kOk) return fail();
    table.set_count(static_cast<std::uint16_t>(table.count() + 1));
    table.set(*slot, code, r.dx);
    handle.set_word(m, r.dx);
    status.set(m, 0);
}

void EMSPUT(Machine& m, IntegerRef handle, IntegerRef index, AnyRef value) {
    if (const auto e = mem::map_element(m, handle.word(m), index.word(m)))
        mem::copy_upward(m, e->at, FarAddress{value.offset, data_segment(m)}, e->width);
}

void EMSGET(Machine& m, IntegerRef handle, IntegerRef index, AnyRef value) {
    if (const auto e = mem::map_element(m, handle.word(m), index.word(m)))
        mem::copy_upward(m, FarAddress{value.offset, data_segment(m)}, e->at, e->width);
}

void EMSCLOSE(Machine& m, IntegerRef handle) {
    const std::uint16_t h = handle.word(m);
    if (mem::manager_reachable(m)) mem::emm_call(m, mem::emm::kRelease, 0, 0, h);
    mem::ArrayTable table(m);
    if (const std::optional<int> k = table.find(h)) table.free(*k);
}

void EMSBUFFER(Machine& m, IntegerRef size) {
    size.set_word(m, mem::kTableSize);
}

void EMSSAVE(Machine& m, StringRef buffer) {
    if (const auto text = mem::table_sized_text(m, buffer))
        mem::copy_upward(m, *text, mem::table_address(m), mem::kTableSize);
}

void EMSREST(Machine& m, StringRef buffer) {
    if (const auto text = mem::table_sized_text(m, buffer))
        mem::copy_upward(m, mem::table_address(m), *text, mem::kTableSize);
}

}  // namespace keel
