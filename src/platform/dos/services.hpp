#pragma once
// The int 21h services, one function per DOS function, and the table that
// dispatches to them.

#include "platform/dos/state.hpp"

namespace keel::dos {

// dispatch.cpp: system services.
[[noreturn]] void terminate_program(Machine& m, std::uint8_t code);

// console.cpp
void fn_01_input_echo(Machine& m, Registers& r);
void fn_02_output(Machine& m, Registers& r);
void fn_06_direct_io(Machine& m, Registers& r);
void fn_07_input_raw(Machine& m, Registers& r);
void fn_08_input(Machine& m, Registers& r);
void fn_09_print_string(Machine& m, Registers& r);
void fn_0b_input_status(Machine& m, Registers& r);
void int29_fast_output(Machine& m, Registers& r);

// files.cpp
// What DOS does when a program ends: every handle it holds is closed.
void close_all_handles(Machine& m);
void fn_3c_create(Machine& m, Registers& r);
void fn_3d_open(Machine& m, Registers& r);
void fn_3e_close(Machine& m, Registers& r);
void fn_3f_read(Machine& m, Registers& r);
void fn_40_write(Machine& m, Registers& r);
void fn_42_seek(Machine& m, Registers& r);
void fn_44_ioctl(Machine& m, Registers& r);
void fn_45_duplicate(Machine& m, Registers& r);
void fn_57_timestamp(Machine& m, Registers& r);
void fn_68_commit(Machine& m, Registers& r);

// directory.cpp
void fn_0e_select_disk(Machine& m, Registers& r);
void fn_19_current_disk(Machine& m, Registers& r);
void fn_17_fcb_rename(Machine& m, Registers& r);
void fn_39_make_directory(Machine& m, Registers& r);
void fn_3a_remove_directory(Machine& m, Registers& r);
void fn_3b_change_directory(Machine& m, Registers& r);
void fn_41_delete(Machine& m, Registers& r);
void fn_43_attributes(Machine& m, Registers& r);
void fn_47_current_directory(Machine& m, Registers& r);
void fn_56_rename(Machine& m, Registers& r);

// find.cpp
void fn_4e_find_first(Machine& m, Registers& r);
void fn_4f_find_next(Machine& m, Registers& r);

}  // namespace keel::dos
