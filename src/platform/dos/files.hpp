#pragma once
// The handles of the running program and the system file table behind
// them, and the dates and times of files (files.cpp).

#include <cstdint>

#include "platform/dos/state.hpp"

namespace keel {
class Machine;
}

namespace keel::dos {

// The open file behind a handle of the program's job file table, or null;
// index is set to its place in the system file table.
OpenFile* file_of_handle(Machine& m, std::uint16_t handle, int* index = nullptr);
// Whether a host file is open through any handle.
bool file_is_open(Machine& m, int drive, std::uint64_t dev, std::uint64_t ino);
// What DOS does when a program ends: every handle it holds is closed.
void close_all_handles(Machine& m);

// A host time (epoch seconds) as DOS's local date and time, and that in the
// packed form of directory entries and function 57h.
std::int64_t epoch_to_local(std::int64_t epoch);
void time_to_packed(std::int64_t t, std::uint16_t& date, std::uint16_t& time);

}  // namespace keel::dos
