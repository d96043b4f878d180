// The file table's DOS calls, the device names, the mapping of DOS errors
// to QuickBASIC's, and the Microsoft Binary Format conversions.

#include "host/basic/files.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/dos/codes.hpp"

namespace keel::basic {

// Upper-cases the name and drops trailing spaces before matching, so "lpt1:bin " is found as LPT1.
// dos_name is written just for printers and serial ports; for the other results it keeps what the
// caller had in it.
FileDevice file_device(std::string_view name, std::string& dos_name) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!n.empty() && n.back() == ' ') n.pop_back();
    const std::size_t colon = n.find(':');
    // Each device name here has four letters, so a colon before index 4 belongs to a drive:
    // "C:\X.DAT" has it at 1 and is a disk file.
    if (colon == std::string::npos || colon < 4) return FileDevice::kDisk;
    const std::string device = n.substr(0, colon), options = n.substr(colon + 1);
    // Screen, keyboard and console take no options; "SCRN:X" falls through the tests below and
    // ends as a disk file.
    if (options.empty()) {
        if (device == "SCRN") return FileDevice::kScreen;
        if (device == "KYBD") return FileDevice::kKeyboard;
        if (device == "CONS") return FileDevice::kConsole;
    }
    if (device.size() == 4 && device[3] >= '1') {
        const std::string kind = device.substr(0, 3);
        if (kind == "LPT" && device[3] <= '3' && (options.empty() || options == "BIN")) {
            dos_name = device;
            return FileDevice::kPrinter;
        }
        if (kind == "COM" && device[3] <= '4') {
            dos_name = device;
            return FileDevice::kSerial;
        }
    }
    return FileDevice::kDisk;
}

// Splits the text after the colon at commas into up to four items, dropping spaces, and gives each
// empty item its default. Text after a fourth comma is ignored.
std::optional<std::uint8_t> serial_setting(std::string_view name) {
    const std::size_t colon = name.find(':');
    std::string_view rest = colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
    std::string items[4];
    for (int i = 0; i < 4 && !rest.empty(); ++i) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        for (char c : rest.substr(0, comma))
            if (c != ' ') items[i] += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        rest = comma < rest.size() ? rest.substr(comma + 1) : std::string_view();
    }
    static constexpr int kSpeeds[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
    int speed = -1;
    // atoi gives 0 for text that is not a number, which is not in the table, so such a speed is
    // refused along with unlisted ones.
    const int asked = items[0].empty() ? 300 : std::atoi(items[0].c_str());
    for (int i = 0; i < 8; ++i)
        if (kSpeeds[i] == asked) speed = i;
    if (speed < 0) return std::nullopt;
    const char parity = items[1].empty() ? 'E' : items[1][0];
    std::uint8_t parity_bits;
    if (parity == 'N')
        parity_bits = 0;
    else if (parity == 'O')
        parity_bits = 1;
    else if (parity == 'E')
        parity_bits = 3;
    else
        return std::nullopt;
    const int data = items[2].empty() ? 7 : std::atoi(items[2].c_str());
    const int stop = items[3].empty() ? 1 : std::atoi(items[3].c_str());
    if (data < 5 || data > 8 || (stop != 1 && stop != 2)) return std::nullopt;
    // The speed's table index goes in bits 5-7, parity in 3-4, stop bits less one in bit 2 and
    // data bits less five in 0-1. "COM1:9600,N,8,1" gives 7 << 5 | 3 = E3h; "COM1:" alone gives 2
    // << 5 | 3 << 3 | 2 = 5Ah.
    return static_cast<std::uint8_t>(speed << 5 | parity_bits << 3 | (stop - 1) << 2 | (data - 5));
}

// Takes the plain DOS errors first and then the critical errors, which occupy the numbers from
// kCriticalBase up to the sharing violation. A number in neither group becomes a device I/O error,
// so the caller gets a BASIC error for whatever DOS returns.
ErrorCode dos_error(std::uint16_t code) {
    namespace e = dos::error;
    switch (code) {
        case e::kFileNotFound:
        case e::kNoMoreFiles:
            return ErrorCode::kFileNotFound;
        case e::kPathNotFound:
        case e::kInvalidDrive:
            return ErrorCode::kPathNotFound;
        case e::kTooManyOpenFiles:
            return ErrorCode::kTooManyFiles;
        case e::kAccessDenied:
        case e::kCurrentDirectory:
        case e::kCannotMake:
            return ErrorCode::kPathFileAccessError;
        case e::kInvalidHandle:
            return ErrorCode::kBadFileNameOrNumber;
        case e::kNotSameDevice:
            return ErrorCode::kRenameAcrossDisks;
        case e::kSharingViolation:
        case e::kLockViolation:
            return ErrorCode::kPermissionDenied;
        case e::kFileExists:
            return ErrorCode::kFileAlreadyExists;
        default:
            break;
    }
    if (code >= e::kCriticalBase && code < e::kSharingViolation) {
        // Taking the base away leaves the fault code itself: 19 + 2 becomes fault 2.
        switch (static_cast<dos::Fault>(code - e::kCriticalBase)) {
            case dos::Fault::kWriteProtected:
                return ErrorCode::kPermissionDenied;
            case dos::Fault::kBadUnit:
                return ErrorCode::kDeviceUnavailable;
            case dos::Fault::kNotReady:
                return ErrorCode::kDiskNotReady;
            case dos::Fault::kDataError:
            case dos::Fault::kSeekError:
            case dos::Fault::kSectorNotFound:
                return ErrorCode::kDiskMediaError;
            case dos::Fault::kOutOfPaper:
                return ErrorCode::kOutOfPaper;
            case dos::Fault::kWriteFault:
                return ErrorCode::kDeviceFault;
            default:
                return ErrorCode::kDeviceIoError;
        }
    }
    return ErrorCode::kDeviceIoError;
}

// ---- Microsoft Binary Format ----
// A single: exponent byte (bias 129, 0 for zero), then the sign and the
// 23 bits of mantissa below the hidden one. A double: the same exponent and
// sign, 55 bits of mantissa.

bool ieee_to_mbf(float v, std::uint8_t out[4]) {
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined in C++.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    const std::uint32_t exponent = (bits >> 23) & 0xFF, sign = bits >> 31, mantissa = bits & 0x7FFFFF;
    std::memset(out, 0, 4);
    if (exponent == 0) return true;  // zero (and the denormals, too small for MBF)
    // MBF's exponent byte is two above IEEE's, so biased exponents 254 and 255 do not fit: values
    // from 2^127 up, infinities and NaNs. out is already zeroed when false comes back.
    if (exponent + 2 > 0xFF) return false;
    out[0] = static_cast<std::uint8_t>(mantissa);
    out[1] = static_cast<std::uint8_t>(mantissa >> 8);
    out[2] = static_cast<std::uint8_t>((mantissa >> 16) | (sign << 7));
    // For 1.0 the IEEE exponent is 127 and the mantissa 0, so the bytes are 00 00 00 81.
    out[3] = static_cast<std::uint8_t>(exponent + 2);
    return true;
}

// Undoes the float conversion above. Every MBF single from exponent 3 up has an exact IEEE
// counterpart; 3 becomes 1, the smallest normal exponent.
float mbf_to_ieee(const std::uint8_t in[4]) {
    if (in[3] < 3) return 0;  // zero, or below IEEE's normal range
    const std::uint32_t sign = in[2] >> 7;
    const std::uint32_t mantissa = (std::uint32_t{in[2]} & 0x7F) << 16 | std::uint32_t{in[1]} << 8 | in[0];
    const std::uint32_t bits = sign << 31 | (std::uint32_t{in[3]} - 2) << 23 | mantissa;
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

bool ieee_to_mbf(double v, std::uint8_t out[8]) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    // MBF has 55 mantissa bits to IEEE's 52, so the shift by 3 lines up the top bits and leaves
    // three zeros at the bottom. Nothing is lost in this direction.
    const std::uint64_t sign = bits >> 63, mantissa = (bits & 0xFFFFFFFFFFFFFull) << 3;
    std::memset(out, 0, 8);
    if (exponent == 0) return true;
    // The range is far narrower than IEEE's: 1.0 has exponent 1023 and gets 129, and the largest
    // that fits, 255, stands for values just below 2^127.
    const int e = exponent - 1023 + 129;
    if (e > 0xFF) return false;
    if (e < 1) return true;  // too small: zero
    for (int i = 0; i < 7; ++i) out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    // The mantissa ends at bit 54, which leaves the top bit of byte 6 for the sign. -2.0 becomes
    // six zero bytes, then 80 and 82.
    out[6] = static_cast<std::uint8_t>((out[6] & 0x7F) | (sign << 7));
    out[7] = static_cast<std::uint8_t>(e);
    return true;
}

// Gathers bytes 6 to 0 into one number, low byte first in memory, then takes the sign off at bit
// 55. An exponent byte of 0 means zero whatever the other bytes hold.
double mbf_to_ieee8(const std::uint8_t in[8]) {
    if (in[7] == 0) return 0;
    std::uint64_t mantissa = 0;
    for (int i = 6; i >= 0; --i) mantissa = mantissa << 8 | in[i];
    const std::uint64_t sign = mantissa >> 55 & 1;
    mantissa &= (std::uint64_t{1} << 55) - 1;
    // Exponent bytes 1 to 255 become 895 to 1149, well inside IEEE's range, so this cannot
    // overflow. The three lowest mantissa bits are cut off, not rounded.
    const std::uint64_t bits = sign << 63 | std::uint64_t(in[7] - 129 + 1023) << 52 | mantissa >> 3;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// ---- the table ----

int FileTable::free_number() const {
    // Numbers start at 1, so slot 0 of the array is passed over and 0 is free to mean that every
    // number is taken.
    for (int n = 1; n <= kMaxNumber; ++n)
        if (!files_[static_cast<std::size_t>(n)].open) return n;
    return 0;
}

// The block is asked for on first use and kept for later calls. Names, file data and search
// results share it, so each call must copy its results out before the next one overwrites them.
std::uint16_t FileTable::transfer() {
    if (!transfer_) transfer_ = data_.new_far_block(kTransferSize);
    return transfer_;
}

std::uint16_t FileTable::call(Registers& r) {
    m_.interrupt(dos::kServicesVector, r);
    // DOS reports failure in the carry flag and the error in AX. A failure with AX = 0 is turned
    // into kInvalidFunction, since callers read 0 as success.
    return r.carry() ? (r.ax ? r.ax : dos::error::kInvalidFunction) : 0;
}

// The name as ASCIIZ at the start of the transfer buffer: its segment.
std::uint16_t FileTable::put_name(std::string_view name) {
    const std::uint16_t seg = transfer();
    // Cutting the name at 255 bytes puts its closing zero at offset FFh at the latest, so it stays
    // clear of rename's second name at 100h and the search area at 200h.
    const std::size_t n = std::min<std::size_t>(name.size(), 255);
    m_.memory().write_block(seg, 0, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), n));
    m_.memory().write8(seg, static_cast<std::uint16_t>(n), 0);
    return seg;
}

// Asks DOS for its version once and caches it; -1 marks it as not yet asked.
bool FileTable::sharing() {
    if (version_ < 0) {
        Registers r;
        r.ax = dos::fn::kVersion << 8;
        m_.interrupt(dos::kServicesVector, r);
        // DOS gives the major number in AL and the minor in AH. Swapping them makes versions
        // compare as numbers: 3.10 becomes 030Ah.
        version_ = r.al() << 8 | r.ah();
    }
    return version_ >= dos::open_mode::kFirstSharingDos;
}

// handle is written just on success, so after an error it still holds the caller's value.
std::uint16_t FileTable::open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
    Registers r;
    r.ds = put_name(name);
    r.dx = 0;
    r.ax = static_cast<std::uint16_t>(dos::fn::kOpen << 8 | mode);
    const std::uint16_t e = call(r);
    if (!e) handle = r.ax;
    return e;
}

std::uint16_t FileTable::create(std::string_view name, std::uint16_t& handle) {
    Registers r;
    r.ds = put_name(name);
    r.dx = 0;
    // CX holds the new file's attributes; 0 makes an ordinary file. DOS cuts an existing file of
    // that name to nothing.
    r.cx = 0;
    r.ax = dos::fn::kCreate << 8;
    const std::uint16_t e = call(r);
    if (!e) handle = r.ax;
    return e;
}

std::uint16_t FileTable::close(std::uint16_t handle) {
    Registers r;
    r.ax = dos::fn::kClose << 8;
    r.bx = handle;
    return call(r);
}

// Appends to out in pieces of up to kTransferSize: 40000 bytes take reads of 16384, 16384 and
// 7232. After an error, out keeps the pieces read before it.
std::uint16_t FileTable::read(std::uint16_t handle, std::size_t n, std::string& out) {
    const std::uint16_t seg = transfer();
    while (n > 0) {
        const auto chunk = static_cast<std::uint16_t>(std::min<std::size_t>(n, kTransferSize));
        Registers r;
        r.ax = dos::fn::kRead << 8;
        r.bx = handle;
        r.cx = chunk;
        r.ds = seg;
        r.dx = 0;
        if (const std::uint16_t e = call(r)) return e;
        const std::size_t at = out.size();
        out.resize(at + r.ax);
        m_.memory().read_block(seg, 0, std::span(reinterpret_cast<std::uint8_t*>(out.data() + at), r.ax));
        // Fewer bytes than asked for means the end of the file, which is not an error; the caller
        // sees it from the length of out.
        if (r.ax < chunk) break;
        n -= chunk;
    }
    return 0;
}

std::uint16_t FileTable::write(std::uint16_t handle, std::string_view bytes, bool& short_write) {
    const std::uint16_t seg = transfer();
    short_write = false;
    // The body runs once even for empty input, because a DOS write of zero bytes has a meaning of
    // its own: it sets the file's length to the current position.
    do {
        const auto chunk = static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), kTransferSize));
        m_.memory().write_block(seg, 0,
                                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), chunk));
        Registers r;
        r.ax = dos::fn::kWrite << 8;
        r.bx = handle;
        r.cx = chunk;
        r.ds = seg;
        r.dx = 0;
        if (const std::uint16_t e = call(r)) return e;
        // DOS reports a full disk by taking fewer bytes without setting carry, so this returns 0
        // and the caller must look at short_write too.
        if (r.ax < chunk) {
            short_write = true;
            return 0;
        }
        bytes.remove_prefix(chunk);
    } while (!bytes.empty());
    return 0;
}

// The offset travels as CX:DX and the new position comes back as DX:AX. at changes just on
// success.
std::uint16_t FileTable::seek(std::uint16_t handle, std::uint32_t offset, std::uint8_t whence,
                              std::uint32_t& at) {
    Registers r;
    r.ax = static_cast<std::uint16_t>(dos::fn::kSeek << 8 | whence);
    r.bx = handle;
    r.cx = static_cast<std::uint16_t>(offset >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    const std::uint16_t e = call(r);
    if (!e) at = std::uint32_t{r.dx} << 16 | r.ax;
    return e;
}

std::uint16_t FileTable::name_call(std::uint8_t function, std::string_view name) {
    Registers r;
    r.ds = put_name(name);
    r.dx = 0;
    r.ax = static_cast<std::uint16_t>(function << 8);
    return call(r);
}

std::uint16_t FileTable::rename(std::string_view from, std::string_view to) {
    // Both names must be in memory for the one call, so the second goes at 100h, past the longest
    // first name, where ES:DI points to it.
    const std::uint16_t seg = put_name(from);
    const std::size_t n = std::min<std::size_t>(to.size(), 255);
    m_.memory().write_block(seg, 0x100, std::span(reinterpret_cast<const std::uint8_t*>(to.data()), n));
    m_.memory().write8(seg, static_cast<std::uint16_t>(0x100 + n), 0);
    Registers r;
    r.ds = r.es = seg;
    r.dx = 0;
    r.di = 0x100;
    r.ax = dos::fn::kRename << 8;
    return call(r);
}

// Adds the matches to out. The program's own transfer area is saved first and put back on errors
// too, since this search would otherwise leave DOS writing into the shared buffer.
std::uint16_t FileTable::find(std::string_view pattern, std::uint8_t attributes, std::vector<Found>& out) {
    // The DTA moves to the transfer buffer for the search and back after it.
    Registers g;
    g.ax = dos::fn::kGetDta << 8;
    m_.interrupt(dos::kServicesVector, g);
    const std::uint16_t seg = put_name(pattern);
    constexpr std::uint16_t kDta = 0x200, kAttribute = 0x15, kName = 0x1E;
    Registers s;
    s.ax = dos::fn::kSetDta << 8;
    s.ds = seg;
    s.dx = kDta;
    m_.interrupt(dos::kServicesVector, s);
    Registers r;
    r.ax = dos::fn::kFindFirst << 8;
    r.cx = attributes;
    r.ds = seg;
    r.dx = 0;
    std::uint16_t e = call(r);
    // A search DOS never ends stops as no more files after a directory's worth.
    for (std::uint32_t entry = 0; !e && entry < dos::kMaxDirectoryEntries; ++entry) {
        std::string name;
        // A found name has at most 12 characters, 8.3 with its dot, and a closing zero.
        for (std::uint16_t i = 0; i < 13; ++i) {
            const std::uint8_t c = m_.memory().read8(seg, static_cast<std::uint16_t>(kDta + kName + i));
            if (!c) break;
            name += static_cast<char>(c);
        }
        out.push_back(Found{name, m_.memory().read8(seg, kDta + kAttribute)});
        Registers n;
        n.ax = dos::fn::kFindNext << 8;
        e = call(n);
    }
    if (!e) e = dos::error::kNoMoreFiles;
    Registers back;
    back.ax = dos::fn::kSetDta << 8;
    back.ds = g.es;
    back.dx = g.bx;
    m_.interrupt(dos::kServicesVector, back);
    // Running out of files after a match is the normal end and gives 0; with no match the error is
    // kept. The test looks at all of out, so pass it in empty.
    return e == dos::error::kNoMoreFiles && !out.empty() ? 0 : e;
}

std::uint16_t FileTable::current_directory(std::string& out) {
    Registers d;
    d.ax = dos::fn::kCurrentDisk << 8;
    m_.interrupt(dos::kServicesVector, d);
    const std::uint16_t seg = transfer();
    Registers r;
    r.ax = dos::fn::kCurrentDirectory << 8;
    r.dx = 0;
    r.ds = seg;
    r.si = 0;
    if (const std::uint16_t e = call(r)) return e;
    // DOS returns the path without drive or leading backslash, so both are added here. Drive 2 in
    // its root gives "C:\".
    out = std::string(1, static_cast<char>('A' + d.al())) + ":\\";
    for (std::uint16_t i = 0; i < 64; ++i) {
        const std::uint8_t c = m_.memory().read8(seg, i);
        if (!c) break;
        out += static_cast<char>(c);
    }
    return 0;
}

std::uint32_t FileTable::free_bytes() {
    constexpr std::uint8_t kFreeSpace = 0x36;
    Registers r;
    r.ax = kFreeSpace << 8;
    r.dx = 0;
    m_.interrupt(dos::kServicesVector, r);
    if (r.ax == 0xFFFF) return 0;
    // Sectors per cluster times free clusters times bytes per sector: 8 * 1000 * 512 is 4096000.
    // AX = FFFFh above means an invalid drive, reported as no space.
    return std::uint32_t{r.ax} * r.bx * r.cx;
}

}  // namespace keel::basic
