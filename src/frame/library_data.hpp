#pragma once
// The library's initialised tables and scratch areas. They lie in the host
// data segment at a fixed offset, after the host's own variables, so that
// DOS calls reach them with DS. FILENAME comes first, so its public offset
// does not move when areas grow: DS:F000h.

#include <cstddef>
#include <cstdint>

namespace keel {

#pragma pack(push, 1)
// The console escape strings of the DOS console routines, each ended by a
// zero byte; ESC is 1Bh. The colour entries are in the order of the PC's
// colour numbers, each giving the ANSI colour of the same hue.
struct AnsiSequences {
    std::uint8_t clear_to_end_of_line[4];  // ESC "[K"
    std::uint8_t clear_screen[5];          // ESC "[2J"
    std::uint8_t colour_start[5];          // ESC "[0;"
    std::uint8_t bright[3];                // "1;"
    std::uint8_t blinking[3];              // "5;"
    std::uint8_t foreground[8][4];         // "30;" "34;" "32;" "36;" "31;" "35;" "33;" "37;"
    std::uint8_t background[8][4];         // "40m" "44m" "42m" "46m" "41m" "45m" "43m" "47m"
    std::uint8_t position_start[3];        // ESC "[", then the row
    std::uint8_t position_middle[2];       // ";", then the column
    std::uint8_t position_end[2];          // "H"
    std::uint8_t digits[2];                // the tens and units of the number being sent
};
static_assert(sizeof(AnsiSequences) == 93);

// The extended file control block with which RENSUB renames a directory
// through DOS function 17h: the template in LibraryData, of which each call
// fills a copy. From `drive` on it is the ordinary FCB, whose rename form
// holds the new name at its own offset 17.
struct RenameFcb {
    std::uint8_t extended;        // FFh: an extended control block
    std::uint8_t reserved[5];
    std::uint8_t attribute;       // 10h: directories are found
    std::uint8_t drive;           // 0: the default drive
    std::uint8_t old_name[8];     // blank-padded
    std::uint8_t old_extension[3];
    std::uint8_t gap[5];
    std::uint8_t new_name[8];
    std::uint8_t new_extension[3];
    std::uint8_t tail[9];
};
static_assert(sizeof(RenameFcb) == 44);
static_assert(offsetof(RenameFcb, drive) == 7 && offsetof(RenameFcb, old_name) == 8 &&
              offsetof(RenameFcb, new_name) == 24 && offsetof(RenameFcb, new_name) - offsetof(RenameFcb, drive) == 17);

// The graphics screen dump's printer commands (Epson ESC/P) and counters,
// in the order they are kept.
struct ScreenDumpData {
    std::uint8_t line_spacing[3];   // ESC 3 24: 24/216 inch, so that 8-dot bands touch
    std::uint8_t graphics[4];       // ESC L 800: a 120-dpi bit image of 800 columns
    std::uint8_t column_data[4];    // four copies of one screen byte
    std::uint8_t line_end[2];       // CR LF
    std::uint8_t spacing_reset[2];  // ESC 2: 1/6 inch
    std::uint8_t column_counter;    // the screen byte column printed, 0-79
    std::uint8_t row_counter;       // the rows still to print in the band, 200 down to 1
};
static_assert(sizeof(ScreenDumpData) == 17);

struct LibraryData {
    // FILENAME: the zero-terminated name handed to DOS; BICKEL's letter flags
    // in its first 26 bytes.
    std::uint8_t filename[80];
    std::uint8_t letter_weights[26];      // BICKEL, one weight per letter A-Z
    ScreenDumpData printer_sequences;     // graphics screen dump: escapes, CR LF, counters
    AnsiSequences ansi_sequences;         // console escape strings
    std::uint8_t ems_array_table[77];     // EMS_ARRAY_TABLE: a count word and 25 slots
    std::uint8_t search_data[43];         // SearchData, the FindData of a directory walk
    std::uint8_t find_data[43];           // FindData of the listing and counting routines
    std::uint8_t wildcard_all[5];         // "\*.*"
    std::uint8_t emm_name[9];             // "EMMXXXX0"
    std::uint8_t month_names[80];         // "January" ... "December" "XXXXX"
    RenameFcb rename_fcb;                 // the extended FCB for renaming directories
    std::uint8_t baud_divisors[20];       // BAUD_DIVISORS, ten words
    std::uint8_t parity_bits[5];          // PARITY_BITS, right after BAUD_DIVISORS
    std::uint8_t match_pattern[12];       // MATCHFILE: the pattern's wildcard field
    std::uint8_t match_name[12];          // MATCHFILE: the name's wildcard field
    std::uint8_t copy_target[80];         // COPYFILE: the target's name
    std::uint16_t copy_time;              // COPYFILE: the source's time word
    std::uint16_t copy_date;              // COPYFILE: the source's date word
    std::uint8_t copy_buffer[2048];       // COPYFILE: one block of the file
    std::uint8_t gload_header[7];         // GLOAD: the BSAVE header
    std::uint8_t scratch[397];            // the routines' scratch areas, each owned by one family
    std::uint16_t coprocessor_word;       // NUMPROC: the control and status words of its test
    std::uint8_t rename_target[80];       // RENAME: the new name
    std::uint8_t subexist_find[43];       // SUBEXIST: its FindData block
    RenameFcb rename_work;                // RENSUB: the filled copy of rename_fcb
    std::uint8_t label_pattern[8];        // GETLABEL: "X:\*.*" and a 0
    std::uint8_t pointer_masks[64];       // MOUSECURSOR: the masks of the shape it hands the driver
};
#pragma pack(pop)
static_assert(sizeof(LibraryData) <= 0x1000, "LibraryData must fit between F000h and the end of the segment");
static_assert(offsetof(LibraryData, filename) == 0);
static_assert(offsetof(LibraryData, parity_bits) == offsetof(LibraryData, baud_divisors) + 20);

constexpr std::uint16_t kLibraryDataOffset = 0xF000;
constexpr std::uint16_t kFilenameSize = 80;

// Offset in the host data segment of a LibraryData field.
#define KEEL_LIBDATA(field) \
    static_cast<std::uint16_t>(::keel::kLibraryDataOffset + offsetof(::keel::LibraryData, field))

constexpr std::uint16_t kFilenameOffset = KEEL_LIBDATA(filename);

// The contents at load time.
LibraryData initial_library_data();

}  // namespace keel
