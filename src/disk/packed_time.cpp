// The DOS packed date and time words, unpacked into a program's INTEGERs.

#include "disk/common.hpp"

namespace keel::disk {

void put_date(Machine& m, std::uint16_t date, IntegerRef month, IntegerRef day, IntegerRef year) {
    month.set_word(m, (date >> 5) & 0x0F);
    day.set_word(m, date & 0x1F);
    year.set_word(m, static_cast<std::uint16_t>((date >> 9) + kFirstDosYear));
}

void put_time(Machine& m, std::uint16_t time, IntegerRef hour, IntegerRef minute, IntegerRef second) {
    hour.set_word(m, time >> 11);
    minute.set_word(m, (time >> 5) & 0x3F);
    second.set_word(m, static_cast<std::uint16_t>((time & 0x1F) * 2));
}

}  // namespace keel::disk
