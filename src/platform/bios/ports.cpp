// The serial and parallel port tables of the data area, the printer
// service int 17h and the print-screen service int 05h (IBM PC AT Technical
// Reference, "PRINTER_IO" and "PRINT_SCREEN").

#include <array>

#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/devices/parallel.hpp"
#include "platform/devices/serial.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::bios {
namespace {

// 0050:0000, the print-screen status: 0 done, 1 in progress, FFh failed.
constexpr std::uint16_t kPrintScreenSegment = 0x0050;
constexpr std::uint8_t kPrintScreenBusy = 0x01;
constexpr std::uint8_t kPrintScreenFailed = 0xFF;
constexpr std::uint8_t kPrinterTimeout = 0x14;  // 0040:0078, retries of the busy wait
constexpr std::uint8_t kSerialTimeout = 0x01;
// Int 17h status bits in AH: the port's status with acknowledge and error
// turned to active high, and bit 0 for a time-out.
constexpr std::uint8_t kStatusFlip = 0x48;
constexpr std::uint8_t kStatusTimeout = 0x01;
constexpr std::uint8_t kStatusFailure = 0x29;  // time-out, I/O error, out of paper

std::uint16_t printer_base(Machine& m, std::uint16_t printer) {
    if (printer > 3) return 0;  // the table has four words, 0040:0008-000F
    return bda16(m, static_cast<std::uint16_t>(KEEL_BDA(lpt_base) + 2 * printer));
}

std::uint8_t printer_status(Machine& m, std::uint16_t base) {
    return static_cast<std::uint8_t>((m.in8(static_cast<std::uint16_t>(base + 1)) & 0xF8) ^ kStatusFlip);
}

// The functions below run only for a printer the table lists.
void print_char(Machine& m, Registers& r) {
    const std::uint16_t base = printer_base(m, r.dx);
    const std::uint16_t control = static_cast<std::uint16_t>(base + 2);
    m.out8(base, r.al());
    // Wait while busy, up to the time-out the data area gives.
    const std::uint8_t tries = bda8(m, static_cast<std::uint16_t>(KEEL_BDA(lpt_timeout) + (r.dx & 3)));
    int left = tries ? tries * 16 : 1;
    while (!(m.in8(static_cast<std::uint16_t>(base + 1)) & devices::lpt::kStatusNotBusy)) {
        if (--left == 0) {
            r.set_ah(static_cast<std::uint8_t>(printer_status(m, base) | kStatusTimeout));
            return;
        }
        m.idle();
    }
    m.out8(control, 0x0D);  // strobe on
    m.out8(control, 0x0C);  // strobe off
    r.set_ah(printer_status(m, base));
}

void init_printer(Machine& m, Registers& r) {
    const std::uint16_t base = printer_base(m, r.dx);
    const std::uint16_t control = static_cast<std::uint16_t>(base + 2);
    m.out8(control, 0x08);  // init low
    m.out8(control, 0x0C);
    r.set_ah(printer_status(m, base));
}

void get_status(Machine& m, Registers& r) {
    r.set_ah(printer_status(m, printer_base(m, r.dx)));
}

// A function the printer BIOS does not have: the registers come back as
// they went.
void unknown_function(Machine&, Registers&) {}

constexpr ServiceTable kPrinterServices{{
                                            {int17::kPrint, print_char},
                                            {int17::kInitialise, init_printer},
                                            {int17::kStatus, get_status},
                                        },
                                        unknown_function};

void printer_service(Machine& m, Registers& r) {
    if (printer_base(m, r.dx) == 0) return;  // no such printer: nothing changes
    kPrinterServices.dispatch(m, r, r.ah());
}

// Prints the active text page through int 17h, printer 0: a CR LF first,
// each row's characters (NUL as a blank) and a CR LF after each row.
void print_screen(Machine& m, Registers&) {
    Memory& mem = m.memory();
    if (mem.read8(kPrintScreenSegment, 0) == kPrintScreenBusy) return;
    mem.write8(kPrintScreenSegment, 0, kPrintScreenBusy);
    m.sti();
    Registers v;
    v.ax = int10::kGetState << 8;
    m.interrupt(int10::kVector, v);
    const std::uint8_t columns = v.ah();
    const std::uint8_t page = v.bh();
    std::uint8_t rows = static_cast<std::uint8_t>(bda8(mem, KEEL_BDA(video_rows)) + 1);
    if (rows < 2) rows = 25;
    Registers c;
    c.ax = int10::kGetCursor << 8;
    c.set_bh(page);
    m.interrupt(int10::kVector, c);
    const std::uint16_t saved = c.dx;

    bool failed = false;
    auto out = [&](std::uint8_t ch) {
        if (failed) return;
        Registers p;
        p.ax = static_cast<std::uint16_t>(int17::kPrint << 8 | ch);
        p.dx = 0;
        m.interrupt(int17::kVector, p);
        if (p.ah() & kStatusFailure) failed = true;
    };
    out('\r');
    out('\n');
    for (std::uint8_t row = 0; row < rows && !failed; ++row) {
        for (std::uint8_t col = 0; col < columns && !failed; ++col) {
            Registers s;
            s.ax = int10::kSetCursor << 8;
            s.set_bh(page);
            s.dx = static_cast<std::uint16_t>((row << 8) | col);
            m.interrupt(int10::kVector, s);
            Registers g;
            g.ax = int10::kReadCharAttr << 8;
            g.set_bh(page);
            m.interrupt(int10::kVector, g);
            out(g.al() ? g.al() : ' ');
        }
        out('\r');
        out('\n');
    }
    Registers s;
    s.ax = int10::kSetCursor << 8;
    s.set_bh(page);
    s.dx = saved;
    m.interrupt(int10::kVector, s);
    mem.write8(kPrintScreenSegment, 0, failed ? kPrintScreenFailed : 0);
}

}  // namespace

void install_ports(Machine& m) {
    Memory& mem = m.memory();
    const MachineConfig& c = m.config();
    int serial = 0, parallel = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint16_t base = m.serial_ports().present(i) ? static_cast<std::uint16_t>(c.serial.com[i]) : 0;
        set_bda16(mem, static_cast<std::uint16_t>(KEEL_BDA(com_base) + 2 * i), base);
        set_bda8(mem, static_cast<std::uint16_t>(KEEL_BDA(com_timeout) + i), kSerialTimeout);
        if (base) ++serial;
    }
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t base = static_cast<std::uint16_t>(c.parallel.lpt[i]);
        set_bda16(mem, static_cast<std::uint16_t>(KEEL_BDA(lpt_base) + 2 * i), base);
        set_bda8(mem, static_cast<std::uint16_t>(KEEL_BDA(lpt_timeout) + i), kPrinterTimeout);
        if (base) ++parallel;
    }
    std::uint16_t eq = bda16(mem, KEEL_BDA(equipment));
    eq = static_cast<std::uint16_t>((eq & 0x31FF) | (serial << 9) | (parallel << 14));
    set_bda16(mem, KEEL_BDA(equipment), eq);
    mem.write8(kPrintScreenSegment, 0, 0);
    m.set_vector(int17::kVector,
                 m.install_native(layout::kBiosSegment, printer_service, "BIOS: printer (int 17h)"));
    m.set_vector(int05::kVector,
                 m.install_native(layout::kBiosSegment, print_screen, "BIOS: print screen (int 05h)"));
}

}  // namespace keel::bios
