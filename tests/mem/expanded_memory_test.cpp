// The expanded-memory routines on the machine's manager (versions 3.2 and
// 4.0, frames at D000h and E000h, none at all, a full one) and on stand-in
// managers: status, typed arrays and their saved table, word blocks.

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/library_data.hpp"
#include "mem/mem_fixture.hpp"

namespace keel {
namespace {

using A = Argument;
using Pair = std::pair<std::int16_t, std::int16_t>;

// Checks the expanded-memory routines from two sides: by the values they return, and by the
// manager's free pages and the bytes seen through the page frame. EMSOPEN allocates pages and
// notes type and handle in a table, where EMSPUT and EMSGET look the handle up before they copy an
// element. EMSSAVE and EMSREST move that table out and in as a string, so a test can close the
// arrays to the routines while their pages stay allocated. LOPEN, LPUT, LGET and LCLOSE handle
// blocks of words, copied between far memory and the pages. Tests that vary the manager reboot
// with a new configuration, which also starts them with an empty table.
constexpr std::int16_t kNoHandle = -1;
// A count word and 25 slots of three bytes, a type code and a handle word: 2 + 25 * 3 = 77.
constexpr std::size_t kTableSize = 77;

// The version has one hex digit for each part, 0x32 for 3.2 and 0x40 for 4.0; the frame is given
// as a segment.
MachineConfig ems_config(int version, int frame) {
    MachineConfig c = testing::test_config();
    c.ems.version = version;
    c.ems.frame = frame;
    return c;
}

class ExpandedMemory : public testing::MemTest {
  protected:
    struct Opened {
        std::int16_t handle, status;
    };
    // Both outputs start at 7, which is neither a success (0) nor the failure value (-1), so an
    // output left unwritten is noticed.
    Opened emsopen(std::int32_t elements, std::int32_t type) {
        IntegerRef h = integer(7), st = integer(7);
        call("EMSOPEN", {in(elements), in(type), ref(h), ref(st)});
        return {get(h), get(st)};
    }
    // Unlike EMSOPEN, which reports each failure as -1, LOPEN hands on the manager's own status as
    // a negative number and gives 1 for a block of no words.
    Opened lopen(std::int32_t words) {
        IntegerRef h = integer(7), st = integer(7);
        call("LOPEN", {in(words), ref(h), ref(st)});
        return {get(h), get(st)};
    }
    // For routines whose two arguments are both outputs: GETLIMM gives total and free pages,
    // GETLIMV major and minor version.
    Pair two_outputs(std::string_view routine) {
        IntegerRef a = integer(7), b = integer(7);
        call(routine, {ref(a), ref(b)});
        return {get(a), get(b)};
    }
    std::int16_t handles_in_use() {
        IntegerRef n = integer(7);
        call("GETLIMHANDLES", {ref(n)});
        return get(n);
    }

    // EMS_ARRAY_TABLE as EMSSAVE copies it out.
    std::string saved_table() {
        // EMSSAVE accepts this exact length and no other. The question marks would stay if it
        // copied nothing.
        StringRef s = str(std::string(kTableSize, '?'));
        call("EMSSAVE", {A::string(s)});
        return text(s);
    }
    void restore_table(const std::string& bytes) { call("EMSREST", {A::string(str(bytes))}); }
    // Builds the string EMSSAVE should give, words low byte first; slots not listed stay zero.
    // table_bytes(1, {{3, 2}}) starts 01 00 03 02 00. The count is passed separately because
    // closing an array does not lower it, so it may exceed the number of open slots.
    static std::string table_bytes(std::uint16_t count, std::initializer_list<std::pair<int, int>> slots) {
        std::string t(kTableSize, '\0');
        t[0] = static_cast<char>(count);
        t[1] = static_cast<char>(count >> 8);
        std::size_t at = 2;
        for (auto [type, handle] : slots) {
            t[at] = static_cast<char>(type);
            t[at + 1] = static_cast<char>(handle);
            t[at + 2] = static_cast<char>(handle >> 8);
            at += 3;
        }
        return t;
    }

    // A variable of width bytes with two canary bytes on either side.
    struct Guarded {
        // Offset of the first canary; the variable itself starts two bytes further on.
        std::uint16_t region;
        HostType type;
        std::uint16_t width;
        std::uint16_t offset() const { return static_cast<std::uint16_t>(region + 2); }
        A arg() const { return A{type, offset()}; }
    };
    static constexpr std::uint8_t kCanary = 0xC5;
    // Fills the whole region with canaries first and then lays the value over the middle. Without
    // a value the variable holds canary bytes too, so a read that copied nothing does not pass for
    // the expected data.
    Guarded guarded(HostType type, std::uint16_t width, const std::vector<std::uint8_t>& value = {}) {
        Guarded g{ds().allocate(static_cast<std::uint16_t>(width + 4)), type, width};
        for (std::uint16_t i = 0; i < width + 4; ++i)
            poke(ds().segment(), static_cast<std::uint16_t>(g.region + i), kCanary);
        if (!value.empty()) put_bytes(ds().segment(), g.offset(), value);
        return g;
    }
    std::vector<std::uint8_t> value_of(const Guarded& g) {
        return bytes(ds().segment(), g.offset(), g.width);
    }
    // Looks at the two bytes before the variable and the two after it, where a copy of the wrong
    // width or offset would land.
    bool canaries_intact(const Guarded& g) {
        const std::uint16_t seg = ds().segment();
        return peek(seg, g.region) == kCanary && peek(seg, g.region + 1) == kCanary &&
               peek(seg, static_cast<std::uint16_t>(g.offset() + g.width)) == kCanary &&
               peek(seg, static_cast<std::uint16_t>(g.offset() + g.width + 1)) == kCanary;
    }
    void put(std::int16_t handle, std::uint16_t index, const Guarded& g) {
        call("EMSPUT", {in(handle), in(index), g.arg()});
    }
    void get_into(std::int16_t handle, std::uint16_t index, const Guarded& g) {
        call("EMSGET", {in(handle), in(index), g.arg()});
    }
};

// ---- status ----

TEST_F(ExpandedMemory, StatusOfEachManager) {
    // The default manager has 128 pages of 16 KiB. Without a manager, version and counts are all 0
    // and no handle is in use, not even the system's.
    struct Case {
        bool present;
        int version, frame;
        std::int16_t pages, major, minor;
    } cases[] = {
        {true, 0x40, 0xE000, 128, 4, 0},
        {true, 0x32, 0xD000, 128, 3, 2},
        {false, 0x40, 0xE000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present ? c.version : -1);
        MachineConfig cfg = ems_config(c.version, c.frame);
        cfg.ems.present = c.present;
        reboot(cfg);
        EXPECT_EQ(two_outputs("GETLIMM"), std::make_pair(c.pages, c.pages));
        EXPECT_EQ(two_outputs("GETLIMV"), std::make_pair(c.major, c.minor));
        EXPECT_EQ(handles_in_use(), c.present ? 1 : 0);  // the system's handle 0
        if (!c.present) continue;
        // 10000 integers are 20000 bytes, more than one page of 16384, so two pages leave the free
        // count.
        ASSERT_EQ(emsopen(10000, 1).status, 0);
        EXPECT_EQ(two_outputs("GETLIMM"), std::make_pair(c.pages, static_cast<std::int16_t>(c.pages - 2)));
        EXPECT_EQ(handles_in_use(), 2);
    }
}

// A stand-in manager: what it answers, and how often it was called.
struct StubManager final : NativeCode {
    std::uint8_t status = 0;
    int calls = 0;
    void run(Machine&, Registers& r) override {
        ++calls;
        // Function 42h returns the total in DX and the free pages in BX; GETLIMM reports them in
        // that order, 7 and 3.
        if (r.ah() == 0x42) r.dx = 7, r.bx = 3;
        if (r.ah() == 0x46) r.set_al(0x40);
        // Set last, because AH still holds the function number the tests above need.
        r.set_ah(status);
    }
};

TEST_F(ExpandedMemory, DetectionLooksOnlyAtTheNameInTheVectorsSegment) {
    // With status 80h, AX comes back as 8040h: the lowest hex digit, 0, becomes the minor version
    // and the 804h above it the major. GETLIMM does look at the status and gives zeros. The call
    // counts show that GETLIMM stays away from a manager without the name, while GETLIMV calls it
    // regardless.
    struct Case {
        bool named;
        std::uint8_t status;
        Pair counts, version;
        int calls;
    } cases[] = {
        {true, 0x00, {7, 3}, {4, 0}, 2},
        {true, 0x80, {0, 0}, {0x804, 0}, 2},  // a refusing manager's status lands in the major version
        {false, 0x00, {0, 0}, {4, 0}, 1},     // GETLIMV makes no presence test
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        StubManager stub;
        stub.status = c.status;
        const std::uint16_t seg = ds().new_far_block(0x100);
        FarAddress entry = m->install_native(seg, stub, "test: expanded memory manager");
        // The name field of a DOS device header is at offset 0Ah of the driver's segment, whatever
        // offset the vector holds.
        if (c.named) put_bytes(seg, 0x0A, {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'});
        m->set_vector(kEmm, FarAddress{static_cast<std::uint16_t>(entry.offset), seg});
        EXPECT_EQ(two_outputs("GETLIMM"), c.counts);
        EXPECT_EQ(two_outputs("GETLIMV"), c.version);
        EXPECT_EQ(stub.calls, c.calls);
        // The stub ends with this round while the vector still leads to it, so the next round gets
        // a new machine.
        reboot(config());
    }
}

// ---- typed arrays ----

TEST_F(ExpandedMemory, OpenAllocatesPagesByTheLowTwoBitsOfTheType) {
    // The low two bits of the type give the element width as a power of two, and the bytes are
    // rounded up to pages of 16384. 2049 elements of type 3 are 16392 bytes, so two pages; 65535
    // are 524280 bytes, so 32. Types 5 and 103h act as 1 and 3, while 4 and 0 have both bits clear
    // and are refused.
    struct Case {
        int version;
        std::int32_t elements, type;
        std::int16_t status;
        int pages;
    } cases[] = {
        {0x40, 10000, 1, 0, 2},
        {0x40, 8192, 1, 0, 1},
        {0x40, 8193, 1, 0, 2},
        {0x40, 10000, 5, 0, 2},
        {0x40, 4096, 2, 0, 1},
        {0x40, 2048, 3, 0, 1},
        {0x40, 2049, 3, 0, 2},
        {0x40, 65535, 3, 0, 32},
        {0x40, 65535, 0x103, 0, 32},
        {0x40, 100, 4, -1, 0},
        {0x40, 100, 0, -1, 0},
        // No elements: the manager decides whether a handle of no pages is one.
        {0x40, 0, 1, 0, 0},
        {0x32, 0, 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.elements) + " of type " + std::to_string(c.type));
        reboot(ems_config(c.version, 0xE000));
        const std::uint16_t before = free_pages();
        const Opened o = emsopen(c.elements, c.type);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(before - free_pages(), c.pages);
        if (c.status != 0) {
            EXPECT_EQ(o.handle, kNoHandle);
            EXPECT_EQ(saved_table(), std::string(kTableSize, '\0'));
        } else {
            // The slot holds the reduced type code, not the argument: type 5 is stored as 1.
            EXPECT_EQ(saved_table(), table_bytes(1, {{c.type & 3, o.handle}}));
        }
    }
}

TEST_F(ExpandedMemory, TheTableTakesTwentyFiveOpensInItsLife) {
    for (int k = 0; k < 25; ++k) {
        const Opened o = emsopen(1, 1);
        ASSERT_EQ(o.status, 0) << k;
        // Frees the page and the slot but not the count, which is what runs out here after 25
        // opens.
        call("EMSCLOSE", {in(o.handle)});
    }
    const std::uint16_t before = free_pages();
    EXPECT_EQ(emsopen(1, 1).status, -1);
    // The refused open must not leave a page allocated under a handle nobody knows.
    EXPECT_EQ(free_pages(), before);
    EXPECT_EQ(before, 128);  // every close released its page
    // 19h is 25; the refused open did not raise the count.
    EXPECT_EQ(saved_table().substr(0, 2), std::string("\x19\0", 2));
}

TEST_F(ExpandedMemory, ClosingFreesTheSlotAndKeepsTheCount) {
    // 100 integers fit in one page; 5000 doubles are 40000 bytes and take three.
    const Opened a = emsopen(100, 1), b = emsopen(5000, 3);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(saved_table(), table_bytes(2, {{1, a.handle}, {3, b.handle}}));
    const std::uint16_t before = free_pages();
    call("EMSCLOSE", {in(a.handle)});
    EXPECT_EQ(free_pages(), before + 1);
    // The freed slot keeps its handle word; only its type code is cleared.
    EXPECT_EQ(saved_table(), table_bytes(2, {{0, a.handle}, {3, b.handle}}));
    // Takes the first slot whose type code is 0, here the one just freed, ahead of the slots never
    // used. The count still goes up, to 3 with two arrays open.
    const Opened c = emsopen(10, 2);
    EXPECT_EQ(saved_table(), table_bytes(3, {{2, c.handle}, {3, b.handle}}));
    // A handle not in the table is released by the manager, and the table
    // stays as it was.
    const std::uint16_t own = allocate(1);
    call("EMSCLOSE", {in(own)});
    EXPECT_EQ(saved_table(), table_bytes(3, {{2, c.handle}, {3, b.handle}}));
}

TEST_F(ExpandedMemory, SaveAndRestoreNeedExactlySeventySevenCharacters) {
    IntegerRef size = integer(7);
    call("EMSBUFFER", {ref(size)});
    EXPECT_EQ(get(size), 77);
    const Opened a = emsopen(100, 2);
    const std::string table = saved_table();
    // Nothing, one too few and one too many: a save must leave the string alone and a restore must
    // leave the table alone.
    for (std::size_t length : {0u, 76u, 78u}) {
        StringRef s = str(std::string(length, 'x'));
        call("EMSSAVE", {A::string(s)});
        EXPECT_EQ(text(s), std::string(length, 'x'));
        // Filled with 7 so that even a partly copied string would change the table.
        restore_table(std::string(length, '\x07'));
        EXPECT_EQ(saved_table(), table);
    }
    EXPECT_EQ(table, table_bytes(1, {{2, a.handle}}));
}

TEST_F(ExpandedMemory, RestoringASavedTableReopensItsArrays) {
    const Opened ints = emsopen(1000, 1), doubles = emsopen(1000, 3);
    const Guarded i = guarded(HostType::kInteger, 2, {0x34, 0x12});
    const Guarded d = guarded(HostType::kDouble, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    // 999 is the last of the 1000 elements.
    put(ints.handle, 999, i);
    put(doubles.handle, 500, d);
    const std::string saved = saved_table();

    // The table as at load: no array is open, and the elements stay out of reach.
    restore_table(std::string(kTableSize, '\0'));
    // Starts as nines, so a read that copies nothing leaves them to be seen.
    const Guarded out = guarded(HostType::kDouble, 8, {9, 9, 9, 9, 9, 9, 9, 9});
    // The manager still has the handle and its pages; the read fails because the handle is no
    // longer in the table.
    get_into(doubles.handle, 500, out);
    EXPECT_EQ(value_of(out), std::vector<std::uint8_t>(8, 9));

    restore_table(saved);
    get_into(doubles.handle, 500, out);
    EXPECT_EQ(value_of(out), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const Guarded back = guarded(HostType::kInteger, 2);
    get_into(ints.handle, 999, back);
    EXPECT_EQ(value_of(back), (std::vector<std::uint8_t>{0x34, 0x12}));
    EXPECT_TRUE(canaries_intact(out) && canaries_intact(back));
    // The count came back too: the next array takes the third slot.
    const Opened third = emsopen(1, 1);
    EXPECT_EQ(saved_table(), table_bytes(3, {{1, ints.handle}, {3, doubles.handle}, {1, third.handle}}));
}

TEST_F(ExpandedMemory, ARestoredTableOfBadCountsAndCodesStaysInsideTheTable) {
    const Opened a = emsopen(10, 1);
    const Guarded v = guarded(HostType::kDouble, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    // Count FFFFh, every slot in use, one with type code 7.
    std::string t = table_bytes(0xFFFF, {});
    // Slot k starts at byte 2 + 3 * k, so the last one, k = 24, fills bytes 74 to 76 and ends the
    // table. No slot has type code 0, which means none is free.
    for (int k = 0; k < 25; ++k) {
        t[2 + 3 * k] = static_cast<char>(k == 0 ? 7 : 1);
        t[3 + 3 * k] = static_cast<char>(k == 0 ? a.handle : 200 + k);
    }
    restore_table(t);
    put(a.handle, 0, v);  // type 7 names no width: nothing moves
    get_into(a.handle, 0, v);
    EXPECT_EQ(value_of(v), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(canaries_intact(v));
    const std::uint16_t before = free_pages();
    // FFFFh has to be compared as an unsigned number; read as -1 it would pass for a count below
    // 25.
    EXPECT_EQ(emsopen(1, 1).status, -1);  // count above 25
    // Now the count leaves room, and the search for a slot with type code 0 is what has to fail.
    t[0] = 3, t[1] = 0;
    restore_table(t);
    EXPECT_EQ(emsopen(1, 1).status, -1);  // no free slot: nothing allocated
    EXPECT_EQ(free_pages(), before);
    EXPECT_EQ(saved_table(), t);
}

// Each element width through the variable types that hold it, over five
// pages and more, with the program mapping pages of its own into physical
// pages 0 and 1 between the calls; for each manager and frame.
TEST_F(ExpandedMemory, TypedArraysRoundTripWhileTheProgramRemapsTheFrame) {
    // Each case takes 80000 bytes, which is five pages. The two variable types have the same
    // width; writing and reading use opposite ones, so a LONG that was stored is read back into a
    // SINGLE and the other way round.
    struct Type {
        int code;
        std::int32_t elements;
        HostType types[2];
    } types[] = {
        {1, 40000, {HostType::kInteger, HostType::kInteger}},
        {2, 20000, {HostType::kLong, HostType::kSingle}},
        {3, 10000, {HostType::kDouble, HostType::kDouble}},
    };
    for (auto [version, frame_segment] : {std::pair{0x40, 0xE000}, {0x32, 0xD000}, {0x40, 0xD000}}) {
        reboot(ems_config(version, frame_segment));
        const std::uint16_t own = allocate(2);
        for (const Type& t : types) {
            SCOPED_TRACE(std::to_string(version) + " frame " + std::to_string(frame_segment) + " type " +
                         std::to_string(t.code));
            const Opened o = emsopen(t.elements, t.code);
            ASSERT_EQ(o.status, 0);
            // Type codes 1, 2 and 3 give 2, 4 and 8 bytes.
            const auto width = static_cast<std::uint16_t>(1 << t.code);
            const std::uint32_t per_page = kPage / width;
            // Elements on both sides of every page boundary, and others at random.
            std::vector<std::uint16_t> indexes;
            // For type 1 with 8192 elements to a page this adds 8191 and 8192, then 16383 and
            // 16384, up to 32767 and 32768.
            for (std::uint32_t p = 1; p * per_page < static_cast<std::uint32_t>(t.elements); ++p)
                indexes.insert(indexes.end(), {static_cast<std::uint16_t>(p * per_page - 1),
                                               static_cast<std::uint16_t>(p * per_page)});
            std::mt19937 rng(static_cast<unsigned>(t.code));
            for (int k = 0; k < 200; ++k) indexes.push_back(static_cast<std::uint16_t>(rng() % t.elements));
            std::sort(indexes.begin(), indexes.end());
            // An index that came twice would be overwritten by its second value, and the
            // comparison for the first would fail.
            indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
            // A mixed order makes successive calls jump between pages instead of staying on one.
            std::shuffle(indexes.begin(), indexes.end(), rng);
            std::vector<std::vector<std::uint8_t>> values;
            // Variables of a round are given back to this mark, or the hundreds of rounds would
            // keep filling the data segment.
            const std::uint16_t mark = ds().variables_top();
            for (std::size_t k = 0; k < indexes.size(); ++k) {
                values.push_back(random_bytes(width, static_cast<unsigned>(k * 31 + t.code)));
                const Guarded v = guarded(t.types[k % 2], width, values.back());
                put(o.handle, indexes[k], v);
                // The frame as EMSPUT leaves it: physical page 0 shows the element's page.
                const std::uint32_t byte = static_cast<std::uint32_t>(indexes[k]) * width;
                EXPECT_EQ(bytes(frame(), static_cast<std::uint16_t>(byte % kPage), width), values.back());
                if (k % 16 == 0) {
                    // Takes the array's page out of the frame, so the next EMSPUT fails unless it
                    // maps its page again.
                    map(own, 0, 0);
                    map(own, 1, 1);
                }
                ds().release_to(mark);
            }
            // Physical page 1 still shows the program's second page from the loop above; the mark
            // there must outlast the reads.
            poke(physical_segment(1), 0, 0x5A);
            for (std::size_t k = 0; k < indexes.size(); ++k) {
                // Shows the program's second page in physical page 0 too, so an EMSGET that
                // trusted the old mapping would read the wrong bytes.
                if (k % 16 == 0) map(own, 0, 1);
                const Guarded out = guarded(t.types[(k + 1) % 2], width);
                get_into(o.handle, indexes[k], out);
                ASSERT_EQ(value_of(out), values[k]) << "element " << indexes[k];
                ASSERT_TRUE(canaries_intact(out));
                ds().release_to(mark);
            }
            EXPECT_EQ(peek(physical_segment(1), 0), 0x5A);  // physical page 1 is the program's
        }
    }
}

TEST_F(ExpandedMemory, ElementsAtPageEdgesLieWhollyInOnePage) {
    // The page is index * width / 16384 and the offset is the remainder: 65535 * 8 = 524280 is
    // page 31, offset 16376. As the widths divide the page size, an element never crosses a
    // boundary.
    struct Case {
        int code;
        std::uint16_t index, page, offset;
    } cases[] = {
        {1, 8191, 0, 16382}, {1, 8192, 1, 0}, {2, 4095, 0, 16380},   {2, 4096, 1, 0},
        {3, 2047, 0, 16376}, {3, 2048, 1, 0}, {3, 65535, 31, 16376},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + ":" + std::to_string(c.index));
        const Opened o = emsopen(65535, c.code);
        const auto width = static_cast<std::uint16_t>(1 << c.code);
        const std::vector<std::uint8_t> value = random_bytes(width, c.index);
        // The variable is passed as a double for each width; how many bytes move depends on the
        // array's type code.
        put(o.handle, c.index, guarded(HostType::kDouble, width, value));
        // Read through physical page 3, so the check does not lean on the mapping EMSPUT left in
        // page 0.
        map(static_cast<std::uint16_t>(o.handle), 3, c.page);
        EXPECT_EQ(bytes(physical_segment(3), c.offset, width), value);
        // The bytes on either side must still be 0. An element that ends or starts its page has no
        // neighbour there to look at.
        if (c.offset + width < kPage) {
            EXPECT_EQ(peek(physical_segment(3), static_cast<std::uint16_t>(c.offset + width)), 0);
        }
        if (c.offset) {
            EXPECT_EQ(peek(physical_segment(3), static_cast<std::uint16_t>(c.offset - 1)), 0);
        }
        // Needed for the later cases: the seven arrays together take 144 pages and the manager has
        // 128.
        call("EMSCLOSE", {in(o.handle)});
    }
}

TEST_F(ExpandedMemory, UnknownHandlesAndIndexesPastThePagesCopyNothing) {
    const std::uint16_t own = allocate(1);
    map(own, 0, 0);
    const std::vector<std::uint8_t> page = random_bytes(kPage, 3);
    // Random bytes in the program's own page, so that a stray copy into the frame shows up.
    put_bytes(frame(), 0, page);
    const Guarded v = guarded(HostType::kInteger, 2, {0x11, 0x22});

    get_into(static_cast<std::int16_t>(own), 0, v);  // an empty table
    const Opened a = emsopen(100, 1);                // one page
    put(static_cast<std::int16_t>(own), 0, v);       // not in the table
    get_into(static_cast<std::int16_t>(own), 0, v);
    map(own, 0, 0);
    // 9000 * 2 = 18000 lies past the array's one page. If the routine copied despite the refusal,
    // it would write at offset 1616 of the program's page, which is still in the frame.
    put(a.handle, 9000, v);  // page 1: the manager refuses to map it
    get_into(a.handle, 9000, v);
    EXPECT_EQ(bytes(frame(), 0, kPage), page);
    EXPECT_EQ(value_of(v), (std::vector<std::uint8_t>{0x11, 0x22}));

    // Past the elements but inside the handle's page, an index works.
    put(a.handle, 5000, v);
    const Guarded w = guarded(HostType::kInteger, 2);
    get_into(a.handle, 5000, w);
    EXPECT_EQ(value_of(w), (std::vector<std::uint8_t>{0x11, 0x22}));
}

// ---- a full manager, and none ----

TEST_F(ExpandedMemory, AFullManagerReportsItsStatus) {
    // LOPEN gives the manager's status as a signed byte: 88h is 136 - 256 = -120, 85h is -123 and
    // 87h is -121. The limit of two handles is used up by the system's handle and one allocation.
    struct Case {
        const char* what;
        int handles, size_kib, version;
        std::uint16_t taken_pages;
        std::int32_t words;
        std::int16_t lopen_status;
    } cases[] = {
        {"every page allocated", 64, 2048, 0x40, 128, 1, -120},       // 88h
        {"every handle in use", 2, 2048, 0x40, 1, 1, -123},           // 85h
        {"more pages than there are", 64, 64, 0x32, 0, 65535, -121},  // 87h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineConfig cfg = ems_config(c.version, 0xE000);
        cfg.ems.handles = c.handles;
        cfg.ems.size_kib = c.size_kib;
        reboot(cfg);
        if (c.taken_pages) allocate(c.taken_pages);
        const std::uint16_t before = free_pages();
        const Opened l = lopen(c.words);
        EXPECT_EQ(l.status, c.lopen_status);
        EXPECT_EQ(l.handle, kNoHandle);
        // The same shortage through EMSOPEN, which reports it as plain -1.
        const Opened e = emsopen(c.words * 2, 3);
        EXPECT_EQ(e.status, -1);
        EXPECT_EQ(e.handle, kNoHandle);
        EXPECT_EQ(free_pages(), before);
        EXPECT_EQ(saved_table(), std::string(kTableSize, '\0'));
    }
    // The machine of the last case is still running: 64 KiB are four pages, and the refused opens
    // took none of them.
    EXPECT_EQ(two_outputs("GETLIMM"), Pair(4, 4));
}

TEST_F(ExpandedMemory, WithoutAManagerNoRoutineCallsIntoNowhere) {
    MachineConfig cfg = testing::test_config();
    cfg.ems.present = false;
    reboot(cfg);
    // Makes sure of the premise: any call through this vector would go to 0000:0000.
    ASSERT_TRUE(m->vector(kEmm).is_null());
    EXPECT_EQ(two_outputs("GETLIMM"), Pair(0, 0));
    EXPECT_EQ(two_outputs("GETLIMV"), Pair(0, 0));
    EXPECT_EQ(handles_in_use(), 0);
    EXPECT_EQ(emsopen(10, 1).status, -1);
    EXPECT_EQ(emsopen(10, 1).handle, kNoHandle);
    // The word count is looked at before the manager is, so 0 words gives 1 here as well.
    EXPECT_EQ(lopen(0).status, 1);
    const Opened l = lopen(10);
    EXPECT_EQ(l.status, -1);
    EXPECT_EQ(l.handle, kNoHandle);

    // A table that names a handle, as a saved one would.
    restore_table(table_bytes(1, {{1, 1}}));
    const Guarded v = guarded(HostType::kInteger, 2, {0x11, 0x22});
    put(1, 0, v);
    get_into(1, 0, v);
    EXPECT_EQ(value_of(v), (std::vector<std::uint8_t>{0x11, 0x22}));
    call("EMSCLOSE", {in(1)});
    // Closing clears the type code even though there is no manager to release the handle.
    EXPECT_EQ(saved_table(), table_bytes(1, {{0, 1}}));

    const std::uint16_t seg = ds().new_far_block(64);
    put_bytes(seg, 0, random_bytes(64, 5));
    // Block routines have no table, so any handle number reaches them; the buffer must keep its
    // bytes in both directions.
    call("LPUT", {in(1), in(seg), in(0), in(32)});
    call("LGET", {in(1), in(seg), in(0), in(32)});
    call("LCLOSE", {in(1)});
    EXPECT_EQ(bytes(seg, 0, 64), random_bytes(64, 5));
}

// ---- word blocks ----

TEST_F(ExpandedMemory, WordBlocksTakeAPageForEvery8192Words) {
    // A page holds 8192 words of two bytes, and a started page counts in full: 65535 words take
    // eight. No words gives status 1 and allocates nothing.
    struct Case {
        std::int32_t words;
        std::int16_t status;
        int pages;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {8192, 0, 1}, {8193, 0, 2}, {65535, 0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const std::uint16_t before = free_pages();
        const Opened o = lopen(c.words);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(before - free_pages(), c.pages);
        if (c.status == 0) {
            call("LCLOSE", {in(o.handle)});
            EXPECT_EQ(free_pages(), before);
        } else {
            EXPECT_EQ(o.handle, kNoHandle);
        }
    }
}

TEST_F(ExpandedMemory, WordBlocksRoundTripThroughTwoPages) {
    for (auto [version, frame_segment] : {std::pair{0x40, 0xE000}, {0x32, 0xD000}}) {
        SCOPED_TRACE(frame_segment);
        reboot(ems_config(version, frame_segment));
        // 10000 words are 20000 bytes: one full page and 3616 bytes of a second.
        const Opened o = lopen(10000);
        ASSERT_EQ(o.status, 0);
        // Two spare bytes on each side of the data, which starts at offset 2.
        const std::uint16_t from = ds().new_far_block(20000 + 4), to = ds().new_far_block(20000 + 4);
        const std::vector<std::uint8_t> data = random_bytes(20000, 11);
        put_bytes(from, 2, data);
        // The whole destination gets EEh, so the bytes around the copied words can be checked
        // afterwards.
        put_bytes(to, 0, std::vector<std::uint8_t>(20004, 0xEE));
        call("LPUT", {in(o.handle), in(from), in(2), in(10000)});
        // Physical page 0 shows logical page 1: its 1808 words are the last ones.
        EXPECT_EQ(bytes(frame(), 0, 3616), std::vector<std::uint8_t>(data.begin() + 16384, data.end()));
        call("LGET", {in(o.handle), in(to), in(2), in(10000)});
        EXPECT_EQ(bytes(to, 2, 20000), data);
        EXPECT_EQ(bytes(to, 0, 2), (std::vector<std::uint8_t>{0xEE, 0xEE}));
        EXPECT_EQ(bytes(to, 20002, 2), (std::vector<std::uint8_t>{0xEE, 0xEE}));
        // Nothing is done for 0 words: the frame keeps the mapping it has.
        map(static_cast<std::uint16_t>(o.handle), 0, 0);
        // The LGET before left page 1 in the frame and the line above put page 0 there. Bytes of
        // page 0 in the frame afterwards show that this call mapped nothing.
        call("LGET", {in(o.handle), in(to), in(2), in(0)});
        EXPECT_EQ(bytes(frame(), 0, 16), std::vector<std::uint8_t>(data.begin(), data.begin() + 16));
    }
}

TEST_F(ExpandedMemory, WordBlocksWrapInsideTheFarSegment) {
    const Opened o = lopen(256);
    const std::uint16_t seg = ds().new_far_block(0x10000);
    const std::vector<std::uint8_t> data = random_bytes(512, 17);
    // 512 bytes from FF00h run over the end of the segment, so the offset has to wrap to 0000h and
    // the segment must stay the same.
    put_bytes(seg, 0xFF00, data);  // FF00h-FFFFh, then 0000h-00FFh
    call("LPUT", {in(o.handle), in(seg), in(0xFF00), in(256)});
    map(static_cast<std::uint16_t>(o.handle), 0, 0);
    EXPECT_EQ(bytes(frame(), 0, 512), data);

    const std::uint16_t to = ds().new_far_block(0x10000);
    // 256 bytes from FFF0h fill FFF0h-FFFFh and 0000h-00EFh. These two marks are the bytes just
    // before and just after them.
    poke(to, 0xFFEF, 0xEE);
    poke(to, 0x00F0, 0xEE);
    call("LGET", {in(o.handle), in(to), in(0xFFF0), in(128)});
    EXPECT_EQ(bytes(to, 0xFFF0, 256), std::vector<std::uint8_t>(data.begin(), data.begin() + 256));
    EXPECT_EQ(peek(to, 0xFFEF), 0xEE);
    EXPECT_EQ(peek(to, 0x00F0), 0xEE);
}

TEST_F(ExpandedMemory, WordCountsPastTheBlockStopAtItsLastPage) {
    const Opened o = lopen(100);  // one page
    const std::uint16_t from = ds().new_far_block(20000), to = ds().new_far_block(20000);
    const std::vector<std::uint8_t> data = random_bytes(20000, 23);
    put_bytes(from, 0, data);
    put_bytes(to, 0, std::vector<std::uint8_t>(20000, 0xEE));
    // The count passes the block's single page, so the second page cannot be mapped and the copy
    // has to end after 8192 words.
    call("LPUT", {in(o.handle), in(from), in(0), in(10000)});
    call("LGET", {in(o.handle), in(to), in(0), in(10000)});
    // The page the block has holds the first 8192 words; the rest of the
    // destination was never written.
    EXPECT_EQ(bytes(to, 0, kPage), std::vector<std::uint8_t>(data.begin(), data.begin() + kPage));
    // Had the read gone on, the first page, still in the frame, would have been copied here a
    // second time.
    EXPECT_EQ(bytes(to, kPage, 20000 - kPage), std::vector<std::uint8_t>(20000 - kPage, 0xEE));
}

}  // namespace
}  // namespace keel
