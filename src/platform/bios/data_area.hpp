#pragma once
// The BIOS data area at 0040:0000 (IBM PC AT Technical Reference, BIOS
// listing "ABS0"/"DATA"; IBM PS/2 and PC BIOS Interface Technical Reference,
// "BIOS Data Area"). The struct gives the layout and the offsets; the bytes
// themselves live in machine memory and are reached through it.

#include <cstddef>
#include <cstdint>

namespace keel::bios {

#pragma pack(push, 1)
struct BiosDataArea {
    std::uint16_t com_base[4];         // 00h serial port base addresses
    std::uint16_t lpt_base[4];         // 08h parallel port base addresses
    std::uint16_t equipment;           // 10h equipment word (int 11h)
    std::uint8_t post_flag;            // 12h
    std::uint16_t memory_kib;          // 13h conventional memory (int 12h)
    std::uint8_t reserved_15[2];       // 15h
    std::uint8_t shift_flags;          // 17h keyboard flags 1
    std::uint8_t shift_flags2;         // 18h keyboard flags 2
    std::uint8_t alt_keypad;           // 19h Alt + numeric keypad work byte
    std::uint16_t kbd_head;            // 1Ah next character in the buffer
    std::uint16_t kbd_tail;            // 1Ch next free slot
    std::uint16_t kbd_buffer[16];      // 1Eh type-ahead buffer
    std::uint8_t diskette_recal;       // 3Eh
    std::uint8_t diskette_motor;       // 3Fh
    std::uint8_t diskette_motor_count; // 40h
    std::uint8_t diskette_status;      // 41h
    std::uint8_t fdc_status[7];        // 42h
    std::uint8_t video_mode;           // 49h
    std::uint16_t video_columns;       // 4Ah
    std::uint16_t video_page_size;     // 4Ch regen buffer length in bytes
    std::uint16_t video_page_start;    // 4Eh offset of the active page
    std::uint16_t cursor_position[8];  // 50h row in high byte, column in low
    std::uint8_t cursor_end;           // 60h cursor end scan line
    std::uint8_t cursor_start;         // 61h cursor start scan line
    std::uint8_t active_page;          // 62h
    std::uint16_t crt_port;            // 63h 3B4h monochrome, 3D4h colour
    std::uint8_t crt_mode_control;     // 65h copy of the mode control register
    std::uint8_t crt_palette;          // 66h copy of the CGA colour select register
    std::uint8_t reserved_67[4];       // 67h
    std::uint8_t last_interrupt;       // 6Bh
    std::uint32_t tick_count;          // 6Ch timer ticks since midnight
    std::uint8_t midnight;             // 70h non-zero once the count passed midnight
    std::uint8_t break_flag;           // 71h
    std::uint16_t reset_flag;          // 72h 1234h: warm boot, skip the memory test
    std::uint8_t disk_status;          // 74h
    std::uint8_t disk_count;           // 75h
    std::uint8_t disk_control;         // 76h
    std::uint8_t disk_port_offset;     // 77h
    std::uint8_t lpt_timeout[4];       // 78h
    std::uint8_t com_timeout[4];       // 7Ch
    std::uint16_t kbd_buffer_start;    // 80h
    std::uint16_t kbd_buffer_end;      // 82h
    std::uint8_t video_rows;           // 84h rows on screen minus one
    std::uint16_t char_height;         // 85h scan lines per character
    std::uint8_t ega_info;             // 87h
    std::uint8_t ega_switches;         // 88h
    std::uint8_t vga_flags;            // 89h
    std::uint8_t vga_dcc_index;        // 8Ah
    std::uint8_t diskette_rate;        // 8Bh
    std::uint8_t disk_hw_status;       // 8Ch
    std::uint8_t disk_hw_error;        // 8Dh
    std::uint8_t disk_interrupt;       // 8Eh
    std::uint8_t diskette_info;        // 8Fh
    std::uint8_t diskette_media[4];    // 90h
    std::uint8_t diskette_track[2];    // 94h
    std::uint8_t kbd_status;           // 96h keyboard flags 3 (bit 4: 101-key keyboard)
    std::uint8_t kbd_leds;             // 97h
    std::uint32_t user_wait_flag;      // 98h
    std::uint32_t user_wait_count;     // 9Ch
    std::uint8_t wait_active;          // A0h
    std::uint8_t reserved_a1[7];       // A1h
    std::uint32_t video_save_pointer;  // A8h
    std::uint8_t reserved_ac[0x54];    // ACh to FFh
};
#pragma pack(pop)
static_assert(sizeof(BiosDataArea) == 256);
static_assert(offsetof(BiosDataArea, kbd_buffer) == 0x1E);
static_assert(offsetof(BiosDataArea, video_mode) == 0x49);
static_assert(offsetof(BiosDataArea, crt_port) == 0x63);
static_assert(offsetof(BiosDataArea, tick_count) == 0x6C);
static_assert(offsetof(BiosDataArea, video_rows) == 0x84);
static_assert(offsetof(BiosDataArea, kbd_status) == 0x96);

// Offset of a field in the data area, for the readers and writers of
// data_area_access.hpp: bda32(m, KEEL_BDA(tick_count)).
#define KEEL_BDA(field) static_cast<std::uint16_t>(offsetof(::keel::bios::BiosDataArea, field))

// Timer ticks in one day: the count wraps to 0 here and sets the midnight flag.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;

}  // namespace keel::bios
