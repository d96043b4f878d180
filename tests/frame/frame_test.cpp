/*
 * The tests pin down how values lie in the emulated machine's memory: integers, longs, string and
 * array descriptors, the words of a call on the stack, and the library's own data. The Frame tests
 * build variables in the host data segment, call routines through host, and then read the raw
 * memory or registers to compare. The Registry tests need no machine and check the table of
 * routines that such calls are looked up in.
 */
#include <cctype>
#include <set>

#include "frame/library_data.hpp"
#include "frame/registry.hpp"
#include "host/library.hpp"
#include "str/routines.hpp"
#include "support/typist.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;
using Frame = testing::MachineTest;

TEST_F(Frame, IntegerUsedAsAByteReadsOnlyTheLowByte) {
    // 321 is 0x0141, so its low byte is 0x41, or 65, the same as that of the other variable.
    IntegerRef a = integer(65), b = integer(321);
    EXPECT_EQ(a.byte(*m), b.byte(*m));
    EXPECT_EQ(b.get(*m), 321);
    IntegerRef c = integer(-1);
    EXPECT_EQ(c.word(*m), 0xFFFF);
    EXPECT_EQ(c.byte(*m), 0xFF);
}

TEST_F(Frame, LongIsLowWordFirst) {
    LongRef l = ds().new_long(0x12345678);
    EXPECT_EQ(m->memory().read16(ds().segment(), l.offset), 0x5678);
    EXPECT_EQ(m->memory().read16(ds().segment(), static_cast<std::uint16_t>(l.offset + 2)), 0x1234);
    // A negative value fills both words (0xFFFE low, 0xFFFF high), so reading it back shows that
    // the sign survives the split.
    l.set(*m, -2);
    EXPECT_EQ(l.get(*m), -2);
}

TEST_F(Frame, DescriptorsAreReadAsTheHostLaysThemOut) {
    StringRef s = str("hello");
    StringDescriptor d = s.descriptor(*m);
    EXPECT_EQ(d.length, 5);
    // A string descriptor is two words: the length at its offset and the text's offset 2 bytes
    // further on.
    EXPECT_EQ(m->memory().read16(ds().segment(), s.offset), 5);
    EXPECT_EQ(m->memory().read16(ds().segment(), static_cast<std::uint16_t>(s.offset + 2)), d.text);
    HostArray arr = ds().new_far_array(2, 10);
    ArrayDescriptor ad = arr.record.descriptor(*m);
    EXPECT_EQ(ad.data_segment, arr.data.segment);
    EXPECT_EQ(ad.data_offset, arr.data.offset);
    // The elements of a far array lie outside the host data segment, which is why its descriptor
    // needs a segment as well as an offset.
    EXPECT_NE(ad.data_segment, ds().segment());
}

TEST_F(Frame, NoStringRoutineChangesADescriptor) {
    StringRef a = str("Robert Smith"), b = str("smyth key");
    IntegerRef i = integer(), j = integer();
    // These copies are taken before the first call and compared after each one, so a change is
    // reported with the name of the routine that made it.
    const StringDescriptor da = a.descriptor(*m), db = b.descriptor(*m);
    testing::Typist typist;  // for GETVALIDKEY
    m->set_input_source(&typist);
    for (const Routine& r : str_routines()) {
        // The key is supplied afresh for each routine, so no call depends on what an earlier one
        // consumed.
        typist.keys = {testing::typed('R')};  // in the allowed text, which is put back before each call
        // Routines may rewrite the text in place; only the descriptor must stay. The 12 is the
        // length of the text, which the descriptor of a still gives.
        m->memory().write_block(ds().segment(), da.text, std::span(reinterpret_cast<const std::uint8_t*>("Robert Smith"), 12));
        std::vector<Argument> args;
        bool first_string = true;
        for (ArgKind k : r.args) {
            if (k == ArgKind::kString) {
                // The first string argument is a; further ones share b.
                args.push_back(A::string(first_string ? a : b));
                first_string = false;
            } else if (k == ArgKind::kValue) {
                args.push_back(A::value(3));
            } else {
                // The position picks the variable, so neighbouring integers differ: for a string
                // followed by two integers, index 1 gets i and index 2 gets j.
                args.push_back(A::integer(args.size() % 2 ? i : j));
            }
        }
        host->call(r, args);
        EXPECT_EQ(a.descriptor(*m).length, da.length) << r.name;
        EXPECT_EQ(a.descriptor(*m).text, da.text) << r.name;
        EXPECT_EQ(b.descriptor(*m).length, db.length) << r.name;
        EXPECT_EQ(b.descriptor(*m).text, db.text) << r.name;
    }
    // The typist is a local object, while the machine belongs to the fixture and outlives it, so
    // the pointer has to be cleared before the test returns.
    m->set_input_source(nullptr);
}

TEST_F(Frame, EmptyStringsLeaveEverythingAlone) {
    StringRef empty = str("");
    StringRef key = str("key");
    // Taken after both strings exist, so that only the call itself could move it.
    const std::uint16_t top = ds().variables_top();
    host->call("CIPHER", {A::string(empty), A::string(key)});
    EXPECT_EQ(empty.descriptor(*m).length, 0);
    EXPECT_EQ(text(key), "key");
    EXPECT_EQ(ds().variables_top(), top);
}

TEST_F(Frame, ARoutineRemovesExactlyItsArgumentWords) {
    const std::uint16_t sp = m->cpu().sp;
    StringRef s = str("abc");
    IntegerRef h = integer(), l = integer();
    host->call("CRC", {A::string(s), A::integer(h), A::integer(l)});
    // Both the far return address and the three argument words must be gone, or the stack would
    // drift with each call.
    EXPECT_EQ(m->cpu().sp, sp);
    // The words were pushed first argument deepest, above the far return
    // address, and are still there below the stack pointer.
    Memory& mem = m->memory();
    const std::uint16_t ss = m->cpu().ss;
    // The arguments are passed by reference, so the words are offsets of variables. These reads
    // must come before any further call, which would push over them.
    EXPECT_EQ(mem.read16(ss, static_cast<std::uint16_t>(sp - 2)), s.offset);
    EXPECT_EQ(mem.read16(ss, static_cast<std::uint16_t>(sp - 4)), h.offset);
    EXPECT_EQ(mem.read16(ss, static_cast<std::uint16_t>(sp - 6)), l.offset);
}

TEST(Registry, KindsComeFromTheDeclarations) {
    const Routine* crc = find_routine("CRC");
    ASSERT_NE(crc, nullptr);
    EXPECT_EQ(crc->module, Module::STR);
    EXPECT_FALSE(crc->is_function);
    ASSERT_EQ(crc->args.size(), 3u);
    EXPECT_EQ(crc->args[0], ArgKind::kString);
    EXPECT_EQ(crc->args[1], ArgKind::kInteger);
    EXPECT_EQ(crc->args[2], ArgKind::kInteger);
    EXPECT_EQ(find_routine("crc"), nullptr);  // the table holds upper-case names
    EXPECT_EQ(find_routine("NOSUCH"), nullptr);
}

TEST(Registry, NamesAreUniqueUpperCaseAndShort) {
    std::set<std::string_view> seen;
    for (auto table : all_routines())
        for (const Routine& r : table) {
            // insert reports false in second when the name is already in the set, which is how a
            // duplicate shows.
            EXPECT_TRUE(seen.insert(r.name).second) << r.name;
            EXPECT_LE(r.name.size(), 13u) << r.name;
            // The casts matter because the character functions are undefined for negative char
            // values.
            for (char c : r.name) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_') << r.name;
        }
    // The loops above would also pass on empty tables; these names show that the tables were
    // really walked.
    for (const char* name : {"CHECKSUM", "CRC", "CRC1", "CIPHER", "CIPHERP", "SOUNDEX", "BICKEL"})
        EXPECT_TRUE(seen.count(name)) << name;
}

TEST_F(Frame, LibraryDataIsLoadedAfterTheHostData) {
    Memory& mem = m->memory();
    const std::uint16_t seg = ds().segment();
    EXPECT_EQ(kFilenameOffset, 0xF000);
    for (std::uint16_t i = 0; i < kFilenameSize; ++i) EXPECT_EQ(mem.read8(seg, static_cast<std::uint16_t>(kFilenameOffset + i)), 0);
    // The sum checks all 26 weights at once: a single altered byte shows, though two changes that
    // cancel out would not.
    int weights = 0;
    for (std::uint16_t i = 0; i < 26; ++i) weights += mem.read8(seg, static_cast<std::uint16_t>(KEEL_LIBDATA(letter_weights) + i));
    EXPECT_EQ(weights, 130);
    // Reads up to a zero byte. The offset is taken by value, so advancing it does not affect the
    // caller.
    auto read_text = [&](std::uint16_t at) {
        std::string s;
        for (std::uint8_t c; (c = mem.read8(seg, at)) != 0; ++at) s += static_cast<char>(c);
        return s;
    };
    EXPECT_EQ(read_text(KEEL_LIBDATA(wildcard_all)), "\\*.*");
    EXPECT_EQ(read_text(KEEL_LIBDATA(emm_name)), "EMMXXXX0");
    EXPECT_EQ(read_text(KEEL_LIBDATA(month_names)).size(), 79u);
    EXPECT_EQ(mem.read8(seg, static_cast<std::uint16_t>(KEEL_LIBDATA(month_names) + 79)), 0);
    // The library data starts at or above the top of the stack, so a stack growing downwards moves
    // away from it.
    EXPECT_GT(kLibraryDataOffset, DataSegment::kStackTop - 1);
}

}  // namespace
}  // namespace keel
