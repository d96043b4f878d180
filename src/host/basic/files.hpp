#pragma once
// The program's open files, as the BASIC run time keeps them: each file
// number's DOS handle, mode, record length and buffers. Every access goes
// through the machine's DOS (int 21h), so the drive folders, the sandbox
// and critical errors apply as they do to any DOS program; a DOS error
// comes back as QuickBASIC's run-time error for it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic/errors.hpp"
#include "host/basic/program.hpp"
#include "host/data_segment.hpp"
#include "platform/machine.hpp"

namespace keel::basic {

// The devices a file name may name besides disk files.
enum class FileDevice : std::uint8_t { kDisk, kScreen, kKeyboard, kConsole, kPrinter, kSerial };

// "SCRN:", "KYBD:", "CONS:", "LPT1:" ... "LPT3:", "COM1:" ... "COM4:" (with
// a serial port's options after the colon): the device, and for a printer
// or serial port the DOS device name ("LPT1", "COM2"). Anything else is a
// disk file.
FileDevice file_device(std::string_view name, std::string& dos_name);

// The int 14h initialisation byte (AL) for COMn: options as OPEN "COMn:"
// writes them, "speed,parity,data,stop" (each may be left out: 300, E,
// 7, 1); nullopt for options the BIOS cannot set.
std::optional<std::uint8_t> serial_setting(std::string_view name);

// A DOS error number (or a critical error's 19 + code) as QuickBASIC's
// run-time error.
ErrorCode dos_error(std::uint16_t code);

// IEEE numbers and Microsoft Binary Format, as MKSMBF$ and CVSMBF convert
// them: false where the value has no counterpart (overflow).
bool ieee_to_mbf(float v, std::uint8_t out[4]);
float mbf_to_ieee(const std::uint8_t in[4]);
bool ieee_to_mbf(double v, std::uint8_t out[8]);
double mbf_to_ieee8(const std::uint8_t in[8]);

struct OpenFile {
    bool open = false;
    FileMode mode = FileMode::kInput;
    FileDevice device = FileDevice::kDisk;
    std::uint16_t handle = 0;  // a serial device: its port, 0 for COM1
    std::uint16_t record_length = 128;
    std::string input;  // read ahead of a sequential file
    std::size_t input_at = 0;
    bool input_done = false;     // DOS has nothing more
    std::uint32_t position = 0;  // the next byte the program reads or writes, from 0
    int column = 1;              // PRINT #'s column
    int width = 0;               // WIDTH #: where PRINT # wraps its lines (0: never)
    bool short_read = false;     // the last GET ran past the end
    std::int32_t record = 0;     // the last record read or written
    std::uint16_t buffer = 0;    // RANDOM: the record buffer in the data segment
    std::uint16_t buffer_size = 0;
};

// The files by number, and the DOS calls that serve them.
class FileTable {
  public:
    static constexpr int kMaxNumber = 255;
    // A transfer buffer in far memory for names and data on their way to
    // and from DOS.
    static constexpr std::uint16_t kTransferSize = 0x4000;

    FileTable(Machine& m, DataSegment& data) : m_(m), data_(data) {}

    OpenFile& at(int number) { return files_[static_cast<std::size_t>(number)]; }
    int free_number() const;

    // DOS calls: each returns the error number (0 on success).
    std::uint16_t open(std::string_view name, std::uint8_t mode, std::uint16_t& handle);
    std::uint16_t create(std::string_view name, std::uint16_t& handle);
    std::uint16_t close(std::uint16_t handle);
    std::uint16_t read(std::uint16_t handle, std::size_t n, std::string& out);
    // short_write is set when DOS took fewer bytes than it was given.
    std::uint16_t write(std::uint16_t handle, std::string_view bytes, bool& short_write);
    std::uint16_t seek(std::uint16_t handle, std::uint32_t offset, std::uint8_t whence, std::uint32_t& at);
    // On a name: delete (41h), make/remove/change folder (39h-3Bh); rename (56h).
    std::uint16_t name_call(std::uint8_t function, std::string_view name);
    std::uint16_t rename(std::string_view from, std::string_view to);
    // Find first and next (4Eh/4Fh): the name and attribute of each match.
    struct Found {
        std::string name;
        std::uint8_t attribute;
    };
    std::uint16_t find(std::string_view pattern, std::uint8_t attributes, std::vector<Found>& out);
    std::uint16_t current_directory(std::string& out);
    std::uint32_t free_bytes();
    bool sharing();

  private:
    std::uint16_t transfer();
    std::uint16_t put_name(std::string_view name);
    std::uint16_t call(Registers& r);

    Machine& m_;
    DataSegment& data_;
    std::array<OpenFile, kMaxNumber + 1> files_{};
    std::uint16_t transfer_ = 0;
    int version_ = -1;
};

}  // namespace keel::basic
