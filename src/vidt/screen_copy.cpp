// SCRSAVE, SCRREST, GETSCREEN, PUTSCREEN and their D forms: whole 80x25
// pages and rectangles of cells copied between text video memory and the
// program's memory.

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

// Moves character and attribute cells between a page of text video memory and a buffer in the
// program's memory, either way. The public routines turn their arguments into a buffer address and
// a Direction, then go through full_screen or rectangle, so saving and restoring share one path.
// Both ask find_page where the page starts and whether to wait. Without waiting the cells move in
// bulk; otherwise they go one by one through a RetraceWait that lasts for the whole copy.
enum class Direction : std::uint8_t { kSave, kRestore };

// The program's side of a copy, as the address of its first cell. It carries no size: the caller
// must have room for what is copied, 4000 bytes for a full page.
struct Buffer {
    std::uint16_t segment;
    std::uint16_t offset;
};

// The descriptor is read on each call, so the address is the one the array has at that moment.
Buffer array_buffer(Machine& m, ArrayRef array) {
    const ArrayDescriptor d = array.descriptor(m);
    return {d.data_segment, d.data_offset};
}

// The page of the D4h rule: its start on a colour adapter, offset 0 on a
// monochrome one, where copies never wait.
struct Page {
    Screen screen;
    std::uint16_t start;
    // True on a colour adapter when the fast argument is 0; any other value of fast picks the bulk
    // copy.
    bool wait;
    std::uint16_t port;
};

Page find_page(Machine& m, IntegerRef page, IntegerRef fast) {
    const Screen s = screen_by_colour_port(m);
    return {s, page_start(m, s, page.word(m)), s.colour && fast.word(m) == 0, status_port(m)};
}

// Copies count cells between the screen at screen_at and the buffer.
void copy_cells(Machine& m, const Page& p, RetraceWait& retrace, std::uint16_t screen_at, Buffer b,
                std::uint16_t count, Direction d) {
    // The bulk path counts bytes, two to a cell, and leaves retrace untouched.
    Memory& mem = m.memory();
    if (!p.wait) {
        if (d == Direction::kSave)
            mem.copy(b.segment, b.offset, p.screen.segment, screen_at, 2u * count);
        else
            mem.copy(p.screen.segment, screen_at, b.segment, b.offset, 2u * count);
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        // Both offsets are cut to 16 bits, so they wrap inside their segment: a buffer at FFFEh
        // has its second cell at 0000h.
        const auto s = static_cast<std::uint16_t>(screen_at + 2 * i);
        const auto o = static_cast<std::uint16_t>(b.offset + 2 * i);
        // Character and attribute travel as one word inside a single call, so a cell is never
        // split between two waits.
        retrace.cell([&] {
            if (d == Direction::kSave)
                mem.write16(b.segment, o, mem.read16(p.screen.segment, s));
            else
                mem.write16(p.screen.segment, s, mem.read16(b.segment, o));
        });
    }
}

void full_screen(Machine& m, Buffer b, IntegerRef page, IntegerRef fast, Direction d) {
    const Page p = find_page(m, page, fast);
    RetraceWait retrace(m, p.port, WaitCli::kBetweenHalves);
    copy_cells(m, p, retrace, p.start, b, kScreenCells, d);
}

// Rectangles use 160-byte screen rows whatever the mode. Heights and widths
// are byte counts; a rectangle whose corners give 0 copies nothing.
void rectangle(Machine& m, Buffer b, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2,
               IntegerRef page, IntegerRef fast, Direction d) {
    // Corners are 1-based and inclusive, and their low bytes alone count.
    const std::uint8_t top = r1.byte(m), left = c1.byte(m);
    // Rows 3 to 5 give 5 - 2 = 3. The result is kept modulo 256, so the second corner must not
    // come before the first: 3 - (5 - 1) would give 255.
    const auto h = static_cast<std::uint8_t>(r2.byte(m) - (top - 1));
    const auto w = static_cast<std::uint8_t>(c2.byte(m) - (left - 1));
    const Page p = find_page(m, page, fast);
    // Row 2, column 3 lies 160 + 4 = 164 bytes past the page's start.
    auto row = static_cast<std::uint16_t>(p.start + (top - 1) * kFixedRowBytes + (left - 1) * 2);
    if (w == 0) return;
    if (!p.wait) {
        // Up to 510 bytes, too many for the byte that holds w. In the buffer the rows lie end to
        // end at this distance, while on the screen they stay 160 bytes apart.
        const auto row_bytes = static_cast<std::uint16_t>(2 * w);
        if (d == Direction::kSave)
            m.memory().copy_rows(b.segment, b.offset, row_bytes, p.screen.segment, row, kFixedRowBytes,
                                 row_bytes, h);
        else
            m.memory().copy_rows(p.screen.segment, row, kFixedRowBytes, b.segment, b.offset, row_bytes,
                                 row_bytes, h);
        return;
    }
    // One RetraceWait serves all the rows, rather than a new one for each.
    RetraceWait retrace(m, p.port, WaitCli::kBetweenHalves);
    for (unsigned y = 0; y < h; ++y) {
        copy_cells(m, p, retrace, row, b, w, d);
        // b is this function's own copy, so moving it on leaves the caller's address alone. A
        // width of 10 cells moves it 20 bytes.
        b.offset = static_cast<std::uint16_t>(b.offset + 2 * w);
        row = static_cast<std::uint16_t>(row + kFixedRowBytes);
    }
}

// For the D forms, where the caller names the memory itself instead of passing an array.
Buffer far_buffer(Machine& m, IntegerRef segment, IntegerRef offset) {
    return {segment.word(m), offset.word(m)};
}

}  // namespace

void SCRSAVE(Machine& m, ArrayRef array, IntegerRef page, IntegerRef fast) {
    full_screen(m, array_buffer(m, array), page, fast, Direction::kSave);
}
void SCRREST(Machine& m, ArrayRef array, IntegerRef page, IntegerRef fast) {
    full_screen(m, array_buffer(m, array), page, fast, Direction::kRestore);
}
void DSCRSAVE(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef page, IntegerRef fast) {
    full_screen(m, far_buffer(m, segment, offset), page, fast, Direction::kSave);
}
void DSCRREST(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef page, IntegerRef fast) {
    full_screen(m, far_buffer(m, segment, offset), page, fast, Direction::kRestore);
}

void GETSCREEN(Machine& m, ArrayRef array, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2,
               IntegerRef page, IntegerRef fast) {
    rectangle(m, array_buffer(m, array), r1, c1, r2, c2, page, fast, Direction::kSave);
}
void PUTSCREEN(Machine& m, ArrayRef array, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2,
               IntegerRef page, IntegerRef fast) {
    rectangle(m, array_buffer(m, array), r1, c1, r2, c2, page, fast, Direction::kRestore);
}
void DGETSCREEN(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef r1, IntegerRef c1,
                IntegerRef r2, IntegerRef c2, IntegerRef page, IntegerRef fast) {
    rectangle(m, far_buffer(m, segment, offset), r1, c1, r2, c2, page, fast, Direction::kSave);
}
void DPUTSCREEN(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef r1, IntegerRef c1,
                IntegerRef r2, IntegerRef c2, IntegerRef page, IntegerRef fast) {
    rectangle(m, far_buffer(m, segment, offset), r1, c1, r2, c2, page, fast, Direction::kRestore);
}

}  // namespace keel
