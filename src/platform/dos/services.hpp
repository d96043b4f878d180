#pragma once
// The int 21h services, one function per DOS function, the entry points
// that dispatch to them, and what every service uses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/codes.hpp"
#include "platform/dos/state.hpp"
#include "platform/registers.hpp"

namespace keel {
class Machine;
}

namespace keel::dos {

// Results of a service: carry and AX.
inline void fail(Registers& r, std::uint16_t code) {
    r.ax = code;
    r.set_carry(true);
}
inline void succeed(Registers& r) {
    r.set_carry(false);
}

// The ASCIZ text at seg:off (at most limit bytes).
std::string read_asciz(Machine& m, std::uint16_t seg, std::uint16_t off, std::size_t limit = 128);
void write_asciz(Machine& m, std::uint16_t seg, std::uint16_t off, std::string_view text);

// The entry points: int 21h through its service table (dispatch.cpp), and
// int 2Fh (multiplex.cpp).
void int21(Machine& m, Registers& r);
void int2f(Machine& m, Registers& r);

// dispatch.cpp: system services.
[[noreturn]] void terminate_program(Machine& m, std::uint8_t code);
// DOS's clock: the machine's wall clock moved by functions 2Bh and 2Dh, in
// local seconds since 1970.
std::int64_t machine_now(Machine& m);

// console.cpp
void fn_01_input_echo(Machine& m, Registers& r);
void fn_02_output(Machine& m, Registers& r);
void fn_06_direct_io(Machine& m, Registers& r);
void fn_07_input_raw(Machine& m, Registers& r);
void fn_08_input(Machine& m, Registers& r);
void fn_09_print_string(Machine& m, Registers& r);
void fn_0a_buffered_input(Machine& m, Registers& r);
void fn_0b_input_status(Machine& m, Registers& r);
void int29_fast_output(Machine& m, Registers& r);

// files.cpp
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
