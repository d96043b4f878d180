#pragma once
// Calls to the expanded memory manager on int 67h (Lotus/Intel/Microsoft
// Expanded Memory Specification 3.2 and 4.0): the functions the routines
// use, the page size, and the mapping of one logical page into physical
// page 0, the only physical page the routines use.

#include <cstdint>
#include <optional>

#include "platform/machine.hpp"

namespace keel::mem {

constexpr std::uint8_t kEmmVector = 0x67;

// Int 67h functions, in AH.
namespace emm {
constexpr std::uint8_t kPageFrame = 0x41;    // BX: the page frame's segment
constexpr std::uint8_t kPageCounts = 0x42;   // BX free pages, DX total pages
constexpr std::uint8_t kAllocate = 0x43;     // BX pages; DX: the new handle
constexpr std::uint8_t kMap = 0x44;          // AL physical page, BX logical page, DX handle
constexpr std::uint8_t kRelease = 0x45;      // DX handle
constexpr std::uint8_t kVersion = 0x46;      // AL: major and minor digit, one a nibble
constexpr std::uint8_t kHandleCount = 0x4B;  // BX: handles in use
constexpr std::uint8_t kOk = 0x00;           // the status in AH of a call that worked
}  // namespace emm

constexpr std::uint32_t kEmsPageBytes = 16384;
constexpr std::uint16_t kEmsPageWords = 8192;

// A handle no manager hands out (they are below 256): what the routines
// write where a failed allocation leaves no handle, so that a program
// that uses it anyway reaches nothing.
constexpr std::uint16_t kNoHandle = 0xFFFF;

// Whether int 67h leads anywhere. Without a manager the vector is
// 0000:0000, and an INT through it would run the vector table as code, so
// the routines that call the manager do not call it then and report what
// a refusing manager would.
bool manager_reachable(Machine& m);

// Int 67h with AH = function and the registers given; the registers as the
// manager returns them (its status in AH).
Registers emm_call(Machine& m, std::uint8_t function, std::uint8_t al = 0, std::uint16_t bx = 0,
                   std::uint16_t dx = 0);

// Maps a logical page of a handle into physical page 0 (function 44h);
// whether the manager did.
bool map_page_zero(Machine& m, std::uint16_t handle, std::uint16_t logical);

// The page frame's segment (function 41h), or nothing when the manager
// does not say.
std::optional<std::uint16_t> page_frame(Machine& m);

}  // namespace keel::mem
