#pragma once
// The host data segment, as the QuickBASIC host lays out DGROUP:
//
//   0000h-003Fh  reserved, always zero
//   0040h-       variables, records, static arrays and their array records,
//                string descriptors, call temporaries (allocated upwards)
//        -DBFFh  string space: the texts of variable-length strings
//                (allocated downwards from DBFFh)
//   DC00h-EFFFh  the stack (SS = DS, SP starts at F000h)
//   F000h-FFFFh  LibraryData, FILENAME first (DS:F000h)
//
// The variables and the string space share what lies between 0040h and the
// stack, as DGROUP's near data and string heap do: the string space is
// whatever the variables leave, so one string of 32767 bytes fits beside a
// program's variables. Dynamic arrays live outside it, each in far memory of its own segment
// from 3000h up to the top of conventional memory.

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frame/args.hpp"
#include "platform/machine.hpp"

namespace keel {

// A failure the BASIC program sees as a run-time error of the host.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host's record for an array. Its first two words are the
// ArrayDescriptor that routines read; the rest is the host's own.
#pragma pack(push, 1)
struct HostArrayRecord {
    ArrayDescriptor data;
    std::uint16_t element_size;
    std::uint8_t dimensions;
    std::uint8_t is_far;
    std::int16_t lower[2];
    std::int16_t upper[2];
};
#pragma pack(pop)
static_assert(sizeof(HostArrayRecord) == 16);

struct HostArray {
    ArrayRef record;
    FarAddress data;  // element 0
    std::uint16_t element_size;
    std::uint32_t count;
};

class DataSegment {
public:
    static constexpr std::uint16_t kVariablesStart = 0x0040;
    // The end of the space the variables and the string space share.
    static constexpr std::uint16_t kStringSpaceEnd = 0xDC00;
    static constexpr std::uint16_t kStackBottom = 0xDC00;
    static constexpr std::uint16_t kStackTop = 0xF000;

    // Lays out the segment in the machine's memory and loads LibraryData.
    explicit DataSegment(Machine& m);

    std::uint16_t segment() const { return segment_; }
    Machine& machine() { return m_; }

    // Zeroed space for a variable, word-aligned.
    std::uint16_t allocate(std::uint16_t size);
    IntegerRef new_integer(std::int16_t value = 0);
    LongRef new_long(std::int32_t value = 0);
    std::uint16_t new_single(float value = 0);
    std::uint16_t new_double(double value = 0);
    // A variable-length string: its descriptor among the variables, its
    // text in string space.
    StringRef new_string(std::string_view text = {});
    // STRING * n: n bytes among the variables, filled with the byte given.
    std::uint16_t new_fixed_string(std::uint16_t length, std::uint8_t fill = ' ');

    // String assignment: a new text in string space, the old one freed.
    void assign(StringRef s, std::string_view text);
    void free_string(StringRef s);
    std::string text(StringRef s);

    // Arrays of count elements: static ones in this segment, dynamic ones
    // in a far segment of their own.
    HostArray new_array(std::uint16_t element_size, std::uint32_t count);
    HostArray new_far_array(std::uint16_t element_size, std::uint32_t count);
    void free_far_array(const HostArray& a);
    // A zeroed block of far memory in a segment of its own (offset 0), and
    // its release.
    std::uint16_t new_far_block(std::uint32_t bytes);
    void free_far_block(std::uint16_t segment) { far_blocks_.erase(segment); }
    // The bytes of the largest block of far memory still free.
    std::uint32_t largest_far_block() const;

    // Space below the variables' top is given back in stack order: what a
    // call allocated for its temporaries is released when it returns.
    std::uint16_t variables_top() const { return variables_top_; }
    void release_to(std::uint16_t top);

    // The bytes between the variables and the string space: what a new
    // string, or a new variable, can take (FRE). Compacting first gives
    // what the freed strings leave too.
    std::uint16_t free_string_space() const { return static_cast<std::uint16_t>(strings_bottom_ - variables_top_); }
    std::uint16_t compacted_free_space() {
        compact();
        return free_string_space();
    }

private:
    // A block of string space: the descriptor that owns it (0 when free)
    // and the text's capacity, then the text. The blocks lie end to end
    // from strings_bottom_ up to kStringSpaceEnd.
    static constexpr std::uint16_t kBlockHeader = 4;
    std::uint16_t allocate_text(std::uint16_t owner, std::uint16_t length);
    void compact();
    std::uint16_t allocate_far(std::uint32_t bytes);

    // The words of string space's bookkeeping (descriptors, block headers):
    // through the segment's own bytes where it lies in plain memory, as the
    // memory map would reach them, else through the map.
    std::uint16_t word(std::uint16_t offset) const {
        if (bytes_ && offset != 0xFFFF)
            return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
        return m_.memory().read16(segment_, offset);
    }
    void set_word(std::uint16_t offset, std::uint16_t value) {
        if (bytes_ && offset != 0xFFFF) {
            bytes_[offset] = static_cast<std::uint8_t>(value);
            bytes_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
            return;
        }
        m_.memory().write16(segment_, offset, value);
    }

    Machine& m_;
    std::uint16_t segment_;
    // The segment's 64 KiB in the machine's storage, or null where its pages
    // are not plain memory at their own address.
    std::uint8_t* bytes_ = nullptr;
    std::uint16_t variables_top_ = kVariablesStart;
    std::uint16_t strings_bottom_ = kStringSpaceEnd;
    std::map<std::uint16_t, std::uint16_t> far_blocks_;  // segment -> paragraphs
};

}  // namespace keel
