#pragma once
// The numbers of the ROM BIOS interface that the BIOS itself, DOS, the
// drivers and the routines share: the interrupt of each service and its
// function numbers, in AH unless a comment says otherwise (IBM PC AT
// Technical Reference, BIOS listing; IBM EGA and VGA Technical References
// for int 10h functions 10h-1Ah; IBM PS/2 and PC BIOS Interface Technical
// Reference for the enhanced keyboard).

#include <cstdint>

namespace keel::bios {

// Print screen.
namespace int05 {
constexpr std::uint8_t kVector = 0x05;
}

// The timer tick (IRQ 0) and the user's hook on it.
namespace int08 {
constexpr std::uint8_t kVector = 0x08;
constexpr std::uint8_t kUserTickVector = 0x1C;
}  // namespace int08

// The keyboard interrupt (IRQ 1) and the Ctrl+Break hook it calls.
namespace int09 {
constexpr std::uint8_t kVector = 0x09;
constexpr std::uint8_t kBreakVector = 0x1B;
}  // namespace int09

// Video.
namespace int10 {
constexpr std::uint8_t kVector = 0x10;
constexpr std::uint8_t kSetMode = 0x00;  // AL: the mode; bit 7 on an EGA/VGA keeps the memory
constexpr std::uint8_t kSetCursorShape = 0x01;
constexpr std::uint8_t kSetCursor = 0x02;
constexpr std::uint8_t kGetCursor = 0x03;
constexpr std::uint8_t kSelectPage = 0x05;
constexpr std::uint8_t kScrollUp = 0x06;
constexpr std::uint8_t kScrollDown = 0x07;
constexpr std::uint8_t kReadCharAttr = 0x08;
constexpr std::uint8_t kWriteCharAttr = 0x09;
constexpr std::uint8_t kWriteChar = 0x0A;
constexpr std::uint8_t kSetCgaPalette = 0x0B;
constexpr std::uint8_t kWritePixel = 0x0C;
constexpr std::uint8_t kReadPixel = 0x0D;
constexpr std::uint8_t kTeletype = 0x0E;
constexpr std::uint8_t kGetState = 0x0F;
constexpr std::uint8_t kPalette = 0x10;
constexpr std::uint8_t kCharacterGenerator = 0x11;
constexpr std::uint8_t kAlternateSelect = 0x12;
constexpr std::uint8_t kDisplayCombination = 0x1A;
// The TopView shadow video buffer, answered by a multitasker.
constexpr std::uint8_t kGetShadowBuffer = 0xFE;
constexpr std::uint8_t kUpdateShadowBuffer = 0xFF;

// Function 10h, in AL: the EGA's palette registers, then the VGA's reads
// of them and its DAC.
constexpr std::uint8_t kSetPaletteRegister = 0x00;  // BL the register, BH the value
constexpr std::uint8_t kSetOverscan = 0x01;         // BH
constexpr std::uint8_t kSetAllPalette = 0x02;       // ES:DX 16 registers and the overscan
constexpr std::uint8_t kSetBlink = 0x03;            // BL 1 blinking, 0 bright backgrounds
constexpr std::uint8_t kGetPaletteRegister = 0x07;
constexpr std::uint8_t kGetOverscan = 0x08;
constexpr std::uint8_t kGetAllPalette = 0x09;
constexpr std::uint8_t kSetDacEntry = 0x10;  // BX the entry, DH CH CL red, green, blue
constexpr std::uint8_t kSetDacBlock = 0x12;  // BX the first, CX entries from ES:DX
constexpr std::uint8_t kGetDacEntry = 0x15;
constexpr std::uint8_t kGetDacBlock = 0x17;
// Function 11h, in AL.
constexpr std::uint8_t kLoadFont14 = 0x11;
constexpr std::uint8_t kLoadFont8 = 0x12;
constexpr std::uint8_t kLoadFont16 = 0x14;
constexpr std::uint8_t kFontInformation = 0x30;
// Function 12h, in BL.
constexpr std::uint8_t kEgaInformation = 0x10;
constexpr std::uint8_t kCursorEmulation = 0x34;
// Function 1Ah, in AL; the function number comes back in AL where it is
// supported.
constexpr std::uint8_t kReadCombination = 0x00;
constexpr std::uint8_t kWriteCombination = 0x01;
}  // namespace int10

// Equipment list and memory size.
namespace int11 {
constexpr std::uint8_t kVector = 0x11;
}
namespace int12 {
constexpr std::uint8_t kVector = 0x12;
}

// Serial port services; DX the port (0 COM1 to 3 COM4).
namespace int14 {
constexpr std::uint8_t kVector = 0x14;
constexpr std::uint8_t kInitialise = 0x00;  // AL: speed, parity, stop bits and word length
constexpr std::uint8_t kSend = 0x01;
constexpr std::uint8_t kReceive = 0x02;
constexpr std::uint8_t kStatus = 0x03;
// AH after a send or receive that waited in vain.
constexpr std::uint8_t kTimedOut = 0x80;
}  // namespace int14

// System services.
namespace int15 {
constexpr std::uint8_t kVector = 0x15;
constexpr std::uint8_t kExtendedMemorySize = 0x88;
// AH of a function the BIOS does not have, with carry set.
constexpr std::uint8_t kUnsupported = 0x86;
// The TopView interface of a multitasker: AH = 10h, AL its function; 22h,
// with BX = 0, gets the version (BX stays 0 where none answers).
constexpr std::uint8_t kTopview = 0x10;
constexpr std::uint8_t kTopviewVersion = 0x22;
}  // namespace int15

// Keyboard services.
namespace int16 {
constexpr std::uint8_t kVector = 0x16;
constexpr std::uint8_t kRead = 0x00;
constexpr std::uint8_t kStatus = 0x01;
constexpr std::uint8_t kShiftFlags = 0x02;
constexpr std::uint8_t kTypematic = 0x03;  // AL 05h set, 06h read
constexpr std::uint8_t kStore = 0x05;
constexpr std::uint8_t kReadEnhanced = 0x10;
constexpr std::uint8_t kStatusEnhanced = 0x11;
constexpr std::uint8_t kShiftFlagsEnhanced = 0x12;

// Function 03h, in AL.
constexpr std::uint8_t kSetTypematic = 0x05;
constexpr std::uint8_t kGetTypematic = 0x06;
}  // namespace int16

// Printer services; DX the printer.
namespace int17 {
constexpr std::uint8_t kVector = 0x17;
constexpr std::uint8_t kPrint = 0x00;
constexpr std::uint8_t kInitialise = 0x01;
constexpr std::uint8_t kStatus = 0x02;
}  // namespace int17

// Time of day.
namespace int1a {
constexpr std::uint8_t kVector = 0x1A;
constexpr std::uint8_t kReadTicks = 0x00;
constexpr std::uint8_t kSetTicks = 0x01;
constexpr std::uint8_t kReadTime = 0x02;
constexpr std::uint8_t kSetTime = 0x03;
constexpr std::uint8_t kReadDate = 0x04;
constexpr std::uint8_t kSetDate = 0x05;
}  // namespace int1a

// The tables int 1Fh and 43h point at rather than code: the upper 128
// characters of the CGA graphics modes, and the font of the current mode.
constexpr std::uint8_t kGraphicsCharsVector = 0x1F;
constexpr std::uint8_t kFontVector = 0x43;

}  // namespace keel::bios
