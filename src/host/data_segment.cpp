/*
 * Manages a 64 KiB segment where variables grow up and string texts grow down within one shared
 * area, and hands out blocks of far memory outside it. allocate and allocate_text move the two
 * edges towards each other; when they would cross, both call compact and throw HostError if that
 * is not enough. A freed text is only marked, and its space comes back at the next compaction. An
 * allocation may therefore move texts, so hold on to descriptor offsets, which stay put, rather
 * than text offsets. Far blocks live in a map from segment to size in paragraphs.
 */
#include "host/data_segment.hpp"

#include <algorithm>
#include <cstring>

#include "frame/library_data.hpp"
#include "platform/layout.hpp"

namespace keel {

DataSegment::DataSegment(Machine& m) : m_(m), segment_(layout::kHostDataSegment) {
    Memory& mem = m_.memory();
    // The fill covers the whole segment, the library data's place included, so it has to come
    // before write_block.
    mem.fill(segment_, 0, 0x10000, 0);
    LibraryData initial = initial_library_data();
    mem.write_block(segment_, kLibraryDataOffset,
                    std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&initial), sizeof initial));
    // bytes_ is set only if the scanned spans follow each other in storage from the segment's
    // linear address. The test is made once, so that mapping has to hold for the object's life.
    bool plain = true;
    std::uint32_t at = linear(segment_, 0);
    mem.scan(segment_, 0, 0x10000, [&](std::span<const std::uint8_t> span) {
        if (span.data() != mem.storage(at)) plain = false;
        at += static_cast<std::uint32_t>(span.size());
    });
    if (plain) bytes_ = mem.storage(linear(segment_, 0));
}

std::uint16_t DataSegment::allocate(std::uint16_t size) {
    // Rounds up to an even offset: a top of 0043h gives 0044h. The 32-bit sum lets start + size
    // pass FFFFh without wrapping, so the tests below still catch it.
    std::uint32_t start = (variables_top_ + 1u) & ~1u;
    if (start + size > strings_bottom_) compact();
    if (start + size > strings_bottom_) throw HostError("Out of memory");
    variables_top_ = static_cast<std::uint16_t>(start + size);
    // Space given back by release_to keeps its old bytes, and new_string and new_array count on
    // finding zeros.
    m_.memory().fill(segment_, static_cast<std::uint16_t>(start), size, 0);
    return static_cast<std::uint16_t>(start);
}

void DataSegment::release_to(std::uint16_t top) {
    // A top outside the range in use is ignored, so this can lower the edge but not raise it.
    if (top >= kVariablesStart && top <= variables_top_) variables_top_ = top;
}

IntegerRef DataSegment::new_integer(std::int16_t value) {
    IntegerRef r{allocate(2)};
    r.set(m_, value);
    return r;
}

LongRef DataSegment::new_long(std::int32_t value) {
    LongRef r{allocate(4)};
    r.set(m_, value);
    return r;
}

std::uint16_t DataSegment::new_single(float value) {
    std::uint16_t at = allocate(4);
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    m_.memory().write32(segment_, at, bits);
    return at;
}

std::uint16_t DataSegment::new_double(double value) {
    std::uint16_t at = allocate(8);
    std::uint8_t bytes[8];
    std::memcpy(bytes, &value, 8);
    m_.memory().write_block(segment_, at, bytes);
    return at;
}

StringRef DataSegment::new_string(std::string_view text) {
    // The zeroed descriptor reads as an empty string, so the free_string call inside assign finds
    // no old block to release.
    StringRef s{allocate(sizeof(StringDescriptor))};
    assign(s, text);
    return s;
}

std::uint16_t DataSegment::new_fixed_string(std::uint16_t length, std::uint8_t fill) {
    std::uint16_t at = allocate(length);
    m_.memory().fill(segment_, at, length, fill);
    return at;
}

std::uint16_t DataSegment::allocate_text(std::uint16_t owner, std::uint16_t length) {
    // The header plus the text rounded up to even: 5 characters need 4 + 6 = 10 bytes. With
    // strings_bottom_ at DC00h the block starts at DBF6h and its text at DBFAh.
    const std::uint32_t need = kBlockHeader + ((length + 1u) & ~1u);
    const auto fits = [&] { return variables_top_ + need <= strings_bottom_; };
    if (!fits()) compact();
    if (!fits()) throw HostError("Out of string space");
    const auto block = static_cast<std::uint16_t>(strings_bottom_ - need);
    strings_bottom_ = block;
    set_word(block, owner);
    // The rounded capacity is stored, not the text's length, because compact steps by it to reach
    // the next header.
    set_word(static_cast<std::uint16_t>(block + 2), static_cast<std::uint16_t>(need - kBlockHeader));
    return static_cast<std::uint16_t>(block + kBlockHeader);
}

void DataSegment::free_string(StringRef s) {
    const std::uint16_t length = word(s.offset), text = word(static_cast<std::uint16_t>(s.offset + 2));
    if (length != 0 && text >= strings_bottom_ + kBlockHeader && text < kStringSpaceEnd) {
        const std::uint16_t block = static_cast<std::uint16_t>(text - kBlockHeader);
        // The block is marked free only if its header names this descriptor, so a descriptor that
        // merely points at another string's text does not release it.
        if (word(block) == s.offset) set_word(block, 0);
    }
    set_word(s.offset, 0);
    set_word(static_cast<std::uint16_t>(s.offset + 2), 0);
}

void DataSegment::assign(StringRef s, std::string_view text) {
    if (text.size() > 0x7FFF) throw HostError("String too long");
    // The old text goes first, so if allocate_text throws, s is left empty rather than holding its
    // former value.
    free_string(s);
    if (text.empty()) return;
    const std::uint16_t length = static_cast<std::uint16_t>(text.size());
    // The descriptor is empty while space is found, so that compaction does
    // not move a text that is about to be replaced.
    const std::uint16_t at = allocate_text(s.offset, length);
    if (bytes_ && at + std::uint32_t{length} <= 0x10000)
        std::memcpy(bytes_ + at, text.data(), length);
    else
        m_.memory().write_block(
            segment_, at,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), length));
    // Written after allocate_text, whose compaction may run first; from here on compact counts the
    // block as live.
    set_word(s.offset, length);
    set_word(static_cast<std::uint16_t>(s.offset + 2), at);
}

// Returns a copy, which a later compaction does not disturb.
std::string DataSegment::text(StringRef s) {
    StringDescriptor d = s.descriptor(m_);
    std::string out(d.length, '\0');
    m_.memory().read_block(segment_, d.text, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    return out;
}

// Slides every live text up over the free blocks, towards the end of the
// string space, and points its descriptor at the new place. A block is live
// while its owner descriptor still points at it. The blocks lie end to end
// from the bottom of the used space to its end; a header that says
// otherwise (a program that POKEd over one, or a routine that wrote past a
// string it was given) ends the walk with QuickBASIC's own verdict rather
// than a walk that never advances. The walk goes up to find the live
// blocks, and the move goes down from the top, so that no block is
// overwritten before it has moved.
void DataSegment::compact() {
    Memory& mem = m_.memory();
    struct Live {
        std::uint16_t at, owner;
        std::uint32_t size;
    };
    std::vector<Live> live;
    // A block is at least its 4-byte header long, so each step advances even over a capacity of 0.
    for (std::uint32_t read = strings_bottom_; read < kStringSpaceEnd;) {
        const auto at = static_cast<std::uint16_t>(read);
        const std::uint16_t owner = word(at);
        const std::uint16_t capacity = word(static_cast<std::uint16_t>(at + 2));
        const std::uint32_t size = kBlockHeader + std::uint32_t{capacity};
        if (read + size > kStringSpaceEnd) throw HostError("String space corrupt");
        if (owner != 0 && word(static_cast<std::uint16_t>(owner + 2)) == read + kBlockHeader)
            live.push_back(Live{at, owner, size});
        read += size;
    }
    std::uint32_t write = kStringSpaceEnd;
    // Example: a live 10-byte block at DBECh lies below a freed one at DBF6h. The live block is
    // copied to DBF6h with its header, its descriptor's text word becomes DBFAh, and
    // strings_bottom_ rises from DBECh to DBF6h.
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        write -= it->size;
        if (write != it->at) mem.copy(segment_, static_cast<std::uint16_t>(write), segment_, it->at, it->size);
        set_word(static_cast<std::uint16_t>(it->owner + 2), static_cast<std::uint16_t>(write + kBlockHeader));
    }
    strings_bottom_ = static_cast<std::uint16_t>(write);
}

HostArray DataSegment::new_array(std::uint16_t element_size, std::uint32_t count) {
    // allocate takes a 16-bit size, hence the limit of FFFFh bytes.
    const std::uint32_t bytes = std::uint32_t{element_size} * count;
    if (bytes > 0xFFFF) throw HostError("Out of memory");
    std::uint16_t record = allocate(sizeof(HostArrayRecord));
    std::uint16_t data = allocate(static_cast<std::uint16_t>(bytes));
    Memory& mem = m_.memory();
    mem.write16(segment_, record, data);
    mem.write16(segment_, static_cast<std::uint16_t>(record + 2), segment_);
    // The fields not written here, is_far among them, stay 0 from allocate.
    mem.write16(segment_, static_cast<std::uint16_t>(record + offsetof(HostArrayRecord, element_size)), element_size);
    return HostArray{ArrayRef{record}, FarAddress{data, segment_}, element_size, count};
}

std::uint16_t DataSegment::allocate_far(std::uint32_t bytes) {
    // Rounds up to whole paragraphs, so 17 bytes take 2. top is in paragraphs too: 640 KiB gives
    // A000h.
    const std::uint32_t paragraphs = (bytes + 15) / 16;
    const std::uint32_t top = static_cast<std::uint32_t>(m_.config().memory.conventional_kib) * 64;
    std::uint32_t candidate = layout::kFarHeapSegment;
    // First fit, relying on the map's ascending order. With blocks of 2 paragraphs at 3000h and
    // 3010h, a request for 5 moves past the first to 3002h and stops there, since 3007h does not
    // pass 3010h.
    for (auto [seg, size] : far_blocks_) {
        if (candidate + paragraphs <= seg) break;
        candidate = std::max<std::uint32_t>(candidate, seg + size);
    }
    if (candidate + paragraphs > top) throw HostError("Out of memory");
    far_blocks_[static_cast<std::uint16_t>(candidate)] = static_cast<std::uint16_t>(paragraphs);
    return static_cast<std::uint16_t>(candidate);
}

std::uint32_t DataSegment::largest_far_block() const {
    const std::uint32_t top = static_cast<std::uint32_t>(m_.config().memory.conventional_kib) * 64;
    std::uint32_t largest = 0, free_from = layout::kFarHeapSegment;
    for (auto [seg, size] : far_blocks_) {
        // Measures the gap before each block, then the one after the last. The comparison keeps
        // the unsigned subtraction from wrapping when there is no gap.
        if (seg > free_from) largest = std::max(largest, seg - free_from);
        free_from = std::max<std::uint32_t>(free_from, seg + size);
    }
    if (top > free_from) largest = std::max(largest, top - free_from);
    return largest * 16;
}

HostArray DataSegment::new_far_array(std::uint16_t element_size, std::uint32_t count) {
    const std::uint32_t bytes = std::uint32_t{element_size} * count;
    // Elements are reached by a 16-bit offset from one segment, so 64 KiB is the most an array can
    // hold.
    if (bytes > 0x10000) throw HostError("Out of memory");
    const std::uint16_t seg = allocate_far(bytes);
    Memory& mem = m_.memory();
    mem.fill(seg, 0, bytes, 0);
    std::uint16_t record = allocate(sizeof(HostArrayRecord));
    mem.write16(segment_, record, 0);
    mem.write16(segment_, static_cast<std::uint16_t>(record + 2), seg);
    mem.write16(segment_, static_cast<std::uint16_t>(record + offsetof(HostArrayRecord, element_size)), element_size);
    mem.write8(segment_, static_cast<std::uint16_t>(record + offsetof(HostArrayRecord, is_far)), 1);
    return HostArray{ArrayRef{record}, FarAddress{0, seg}, element_size, count};
}

// Only the far memory is given back; the array's record stays among the variables until release_to
// passes below it.
void DataSegment::free_far_array(const HostArray& a) { far_blocks_.erase(a.data.segment); }

std::uint16_t DataSegment::new_far_block(std::uint32_t bytes) {
    if (bytes > 0x10000) throw HostError("Out of memory");
    const std::uint16_t seg = allocate_far(bytes);
    m_.memory().fill(seg, 0, bytes, 0);
    return seg;
}

}  // namespace keel
