#pragma once
// The public routines of the module TIME.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// Dates as INTEGERs, packed words and text (time/dates.cpp).
void DATE2INT(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, IntegerRef packed);
void INT2DATE(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, IntegerRef packed);
void DATEN2S(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, StringRef text);
void DATES2N(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, StringRef text);

// Times of day as INTEGERs, packed words and text (time/times.cpp).
void TIME2INT(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, IntegerRef packed);
void INT2TIME(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, IntegerRef packed);
void TIMEN2S(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, StringRef text);
void TIMES2N(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, StringRef text);

// The DOS time and weekday, the BIOS's release date (time/today.cpp).
void GETTIME(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, IntegerRef hundredths);
void WEEKDAY0(Machine& m, IntegerRef weekday);
void PCDATE(Machine& m, StringRef text);

// The on-screen clock (time/clock.cpp).
void CLOCKSET(Machine& m, IntegerRef hours24, IntegerRef seconds, IntegerRef interval, IntegerRef row,
              IntegerRef column, IntegerRef attribute, IntegerRef direct);
void CLOCK(Machine& m, IntegerRef on);

// Delays (time/delays.cpp).
void DELAY(Machine& m, IntegerRef seconds);
void DELAY18TH(Machine& m, IntegerRef ticks);
void DELAYV(Machine& m, IntegerRef count);

// The real-time clock (time/rtc.cpp).
void GETDATEAT(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, IntegerRef error);
void GETTIMEAT(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, IntegerRef error);
void SETDATEAT(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year);
void SETTIMEAT(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second);

// The module's table of public routines (time/routines.cpp).
std::span<const Routine> time_routines();

}  // namespace keel
