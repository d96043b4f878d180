// The file statements and functions carried out over the file table:
// OPEN (modes, ACCESS, LOCK, the old form), CLOSE and RESET, PRINT # and
// WRITE # through a console on the file, INPUT # and LINE INPUT #, GET and
// PUT of records and bytes, FIELD, LSET and RSET, SEEK, KILL, NAME, MKDIR,
// RMDIR, CHDIR, FILES, and EOF, LOF, LOC, SEEK, FREEFILE, FILEATTR,
// INPUT$ and the number conversions of records (MKS$, CVD, MKSMBF$, ...).
//
// Sequential files are text: lines end in CR LF, and a Ctrl-Z ends a file
// read for INPUT. A RANDOM file's record is read into and written from its
// buffer in the data segment, which FIELD's variables point into.

#include <cmath>
#include <cstring>

#include "host/basic/files.hpp"
#include "host/basic/interpreter_internal.hpp"
#include "host/basic/numeric_text.hpp"
#include "host/basic/text.hpp"
#include "platform/dos/codes.hpp"

namespace keel::basic {
namespace {

// On a disk file next_byte reports this byte as the end without stepping over it, so later reads
// meet it again. OPEN FOR APPEND writes over one that is the last byte.
constexpr std::uint8_t kCtrlZ = 0x1A;
// How much next_byte asks of DOS at a time. DOS's file pointer therefore runs ahead of
// OpenFile::position, which counts the bytes taken.
constexpr std::size_t kReadAhead = 512;
constexpr std::uint8_t kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2;
constexpr std::int32_t kMaxRecordLength = 32767;
constexpr std::size_t kMaxString = 32767;  // the longest string a line or item of a file may give
constexpr std::size_t kMaxName = 127;      // the longest file name OPEN passes to DOS
constexpr std::uint16_t kDefaultRecordLength = 128;
constexpr int kFileWidth = 32767;  // a file without a WIDTH: its lines never wrap
// Accepted from the program but stored as 0, the value FileConsole::write tests to leave lines
// unwrapped.
constexpr int kNoWrap = 255;       // WIDTH 255: lines never wrap
constexpr std::uint8_t kAllEntries = dos::attr::kDirectory | dos::attr::kHidden | dos::attr::kSystem;
// Twelve characters of name and extension plus six for the folder mark. An 80-column screen takes
// four entries a row: a fifth would start at column 73 and end at 90.
constexpr std::size_t kFilesColumn = 18;  // FILES: the width of each name's column

// PRINT # and LPRINT: a console whose text goes to a file, its lines
// wrapped at the file's WIDTH where it has one.
class FileConsole final : public Console {
  public:
    using Writer = void (*)(void* to, OpenFile& f, std::string_view text);
    // The writer is a plain function with a context pointer, so this class needs no knowledge of
    // the interpreter that does the output.
    FileConsole(Writer w, void* to) : writer_(w), to_(to) {}
    // Must be called before write, column or width, which use the file without testing for null.
    void target(OpenFile& f) { file_ = &f; }
    void write(std::string_view text, std::uint8_t) override {
        std::string out;
        for (char c : text) {
            if (c == '\r' || c == '\n') {
                file_->column = 1;
            } else {
                // The break goes in before the character that would not fit. With WIDTH 80 the
                // 80th character leaves the column at 81, and the 81st finds 81 > 80 and gets CR
                // LF first. A line of exactly 80 followed by its own CR LF thus gains no empty
                // line.
                if (file_->width && file_->column > file_->width) out += "\r\n", file_->column = 1;
                ++file_->column;
            }
            out += c;
        }
        // The text goes out in one call, with the breaks already in it. The column has moved on by
        // then, even if the writer fails.
        writer_(to_, *file_, out);
    }
    int column() override { return file_->column; }
    int width() override { return file_->width ? file_->width : kFileWidth; }

  private:
    Writer writer_;
    void* to_;
    OpenFile* file_ = nullptr;
};

}  // namespace

// The table is made at the first use, so a program without file statements does not build one.
// Later calls return the same table, which keeps its state between statements.
FileTable& Interpreter::files() {
    if (!files_) files_ = std::make_unique<FileTable>(m_, data_);
    return *files_;
}

// Where record `at` (from 1) of `length` bytes begins; DOS's file
// pointers end at 4 GiB.
std::uint32_t Interpreter::record_offset(std::int32_t at, std::uint16_t length) {
    // The product is formed in 64 bits so that it cannot wrap before the 4 GiB test. Record 3 of
    // 128 bytes begins at 2 * 128 = 256. BINARY files pass a length of 1, which makes the record
    // number a byte number.
    const std::uint64_t offset = static_cast<std::uint64_t>(at - 1) * length;
    if (at < 1 || offset > 0xFFFFFFFFull) fail(ErrorCode::kBadRecordNumber);
    return static_cast<std::uint32_t>(offset);
}

// Turns a DOS error code into the BASIC error the program can trap. Callers test for a nonzero
// code first, and control does not come back from here.
void Interpreter::dos_fail(std::uint16_t code) const {
    fail(dos_error(code));
}

// Resolves a file number to its open slot, with the same error for a number out of range and for
// one not open. Slot 0 is refused because it belongs to LPRINT. The reference is to the table's
// own entry, so callers' changes to position or buffers last.
OpenFile& Interpreter::open_file(const Node& number) {
    const std::int32_t n = integer(number, Ty::kInt);
    if (n < 1 || n > FileTable::kMaxNumber) fail(ErrorCode::kBadFileNameOrNumber);
    OpenFile& f = files().at(n);
    if (!f.open) fail(ErrorCode::kBadFileNameOrNumber);
    return f;
}

// The common end of PRINT #, WRITE # and LPRINT output, reached through the FileConsole writers.
// It sends the bytes to the screen, the BIOS or DOS by device. PUT does not pass through here,
// since it seeks and writes by itself.
void Interpreter::file_write(OpenFile& f, std::string_view bytes) {
    if (f.mode == FileMode::kInput) fail(ErrorCode::kBadFileMode);
    if (f.device == FileDevice::kScreen || f.device == FileDevice::kConsole)
        return console_.write(bytes, attribute_);
    if (f.device == FileDevice::kKeyboard) fail(ErrorCode::kBadFileMode);
    if (f.device == FileDevice::kSerial) {
        // The BIOS call sends a single character, with the status coming back in AH. The registers
        // are set up afresh for each byte because the interrupt changes them. A timeout leaves the
        // earlier bytes sent.
        for (char c : bytes) {
            Registers r = bios_registers();
            r.ax = static_cast<std::uint16_t>(bios::int14::kSend << 8 | static_cast<std::uint8_t>(c));
            r.dx = f.handle;
            m_.interrupt(bios::int14::kVector, r);
            if (r.ah() & bios::int14::kTimedOut) fail(ErrorCode::kDeviceTimeout);
        }
        return;
    }
    // DOS reports a full disk as success with fewer bytes written, not as an error code, so the
    // two cases are tested apart.
    bool short_write = false;
    if (const std::uint16_t e = files().write(f.handle, bytes, short_write)) dos_fail(e);
    if (short_write) fail(ErrorCode::kDiskFull);
    // Reached only after a complete write, so LOC and SEEK do not count the bytes of a failed one.
    f.position += static_cast<std::uint32_t>(bytes.size());
}

// Gives PRINT # and WRITE # the console to print on. Files on the screen share the interpreter's
// own console and so its cursor column. RANDOM is refused except on a serial port, where there are
// no records to keep to.
Console& Interpreter::file_console(const Node& number) {
    OpenFile& f = open_file(number);
    if (f.device == FileDevice::kScreen || f.device == FileDevice::kConsole) return console_;
    if (f.mode == FileMode::kInput || (f.mode == FileMode::kRandom && f.device != FileDevice::kSerial))
        fail(ErrorCode::kBadFileMode);
    // One FileConsole serves the numbered files in turn. The column and width live in OpenFile, so
    // switching between files loses neither.
    if (!file_console_)
        file_console_ = std::make_unique<FileConsole>(
            [](void* in, OpenFile& to, std::string_view t) {
                static_cast<Interpreter*>(in)->file_write(to, t);
            },
            this);
    // Done at every call, because the shared console still points at the file of the previous
    // statement. The returned reference is good for this file until the next call.
    static_cast<FileConsole&>(*file_console_).target(f);
    return *file_console_;
}

// LPRINT: LPT1 opened through DOS at the first use, kept in the table's
// slot 0 (which no file number names).
Console& Interpreter::printer() {
    OpenFile& f = files().at(0);
    if (!f.open) {
        std::uint16_t handle = 0;
        // The handle stays in a local until DOS has accepted the name, so a failed open leaves
        // slot 0 closed and the next LPRINT tries again.
        if (const std::uint16_t e = files().open("LPT1", dos::open_mode::kWrite, handle)) dos_fail(e);
        f = OpenFile{};
        f.open = true;
        f.mode = FileMode::kOutput;
        f.device = FileDevice::kPrinter;
        f.handle = handle;
        // Copied when the printer is opened. A later WIDTH LPRINT changes the open slot itself, in
        // file_width.
        f.width = printer_width_;
    }
    // LPRINT has a console of its own, so it does not redirect the one that PRINT # uses.
    if (!printer_console_)
        printer_console_ = std::make_unique<FileConsole>(
            [](void* in, OpenFile& to, std::string_view t) {
                static_cast<Interpreter*>(in)->file_write(to, t);
            },
            this);
    static_cast<FileConsole&>(*printer_console_).target(f);
    return *printer_console_;
}

// WIDTH #n, w; WIDTH "LPTn:", w and WIDTH LPRINT w (the printer's lines,
// for LPRINT and for what opens it later). 255 never wraps.
void Interpreter::file_width(const Stmt& s) {
    // Read as a LONG so that a width such as 40000 gives "Illegal function call" below, where an
    // INTEGER conversion would stop with Overflow.
    const std::int32_t w = integer(arg(s, 1), Ty::kLng);
    if (w < 1 || w > kNoWrap) fail(ErrorCode::kIllegalFunctionCall);
    const int width = w == kNoWrap ? 0 : w;
    // The statement's three forms: 0 names a file number and affects that file alone, 1 names a
    // device, and the rest falls through to the printer's width.
    if (s.fn == 0) {
        open_file(arg(s, 0)).width = width;
        return;
    }
    if (s.fn == 1) {
        std::string dos_name;
        const std::string device = str(arg(s, 0));
        const FileDevice d = file_device(device, dos_name);
        // A name that is not a device's comes back as a disk file, which has no width until it is
        // open under a number.
        if (d == FileDevice::kDisk) fail(ErrorCode::kBadFileName);
        if (d != FileDevice::kPrinter)
            fail("Feature not supported: WIDTH \"" + device + "\" (only a printer's)");
    }
    printer_width_ = width;
    // An LPT1 that LPRINT has already opened takes the new width at once. A printer opened under a
    // file number keeps the width it copied in OPEN.
    if (files().at(0).open) files().at(0).width = width;
}

// ---- OPEN and CLOSE ----

void Interpreter::open(const Stmt& s) {
    // Operands are evaluated and checked first, then the file is opened into a local OpenFile, and
    // the table's slot is filled as the last step. An OPEN that fails on the way leaves the number
    // closed.
    const std::string name = str(arg(s, 0));
    const std::int32_t number = integer(arg(s, 1), Ty::kInt);
    auto mode = static_cast<FileMode>(s.fn);
    if (mode == FileMode::kByLetter) {
        // The old form gives the mode as a string, of which the first letter counts, in either
        // case. An empty string becomes a blank and ends in the default case as a bad mode.
        const std::string letter = str(arg(s, 3));
        const char c =
            letter.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
        switch (c) {
            case 'I':
                mode = FileMode::kInput;
                break;
            case 'O':
                mode = FileMode::kOutput;
                break;
            case 'A':
                mode = FileMode::kAppend;
                break;
            case 'R':
                mode = FileMode::kRandom;
                break;
            case 'B':
                mode = FileMode::kBinary;
                break;
            default:
                fail(ErrorCode::kBadFileMode);
        }
    }
    std::int32_t length = kDefaultRecordLength;
    if (!arg(s, 2).omitted()) {
        // As a LONG, so that LEN = 40000 is a bad record length and not an Overflow. The limit
        // also lets the length fit the 16-bit field it is stored in.
        length = integer(arg(s, 2), Ty::kLng);
        if (length < 1 || length > kMaxRecordLength) fail(ErrorCode::kBadRecordLength);
    }
    if (number < 1 || number > FileTable::kMaxNumber) fail(ErrorCode::kBadFileNameOrNumber);
    FileTable& t = files();
    if (t.at(number).open) fail(ErrorCode::kFileAlreadyOpen);
    // DOS takes names ended by a zero byte, so a name with one inside would open a different,
    // shorter name.
    if (name.empty() || name.size() > kMaxName || name.find('\0') != std::string::npos)
        fail(ErrorCode::kBadFileName);

    OpenFile f;
    f.mode = mode;
    f.record_length = static_cast<std::uint16_t>(length);
    std::string device_name;
    f.device = file_device(name, device_name);
    // The statement's index packs two clauses: ACCESS in the low bits and LOCK above them.
    const std::uint16_t access = s.index & open_clause::kAccessMask;
    const std::uint16_t lock = (s.index >> open_clause::kLockShift) & open_clause::kLockMask;
    // LOCK is stored as one more than DOS's sharing mode, which leaves 0 to mean no clause. Where
    // sharing() is false the clause has no effect and the file opens without sharing bits.
    const std::uint8_t share =
        lock && t.sharing() ? static_cast<std::uint8_t>((lock - 1) << dos::open_mode::kShareShift) : 0;
    namespace om = dos::open_mode;
    switch (f.device) {
        case FileDevice::kScreen:
        case FileDevice::kConsole:
            if (mode == FileMode::kInput) fail(ErrorCode::kBadFileMode);
            break;
        case FileDevice::kKeyboard:
            if (mode != FileMode::kInput) fail(ErrorCode::kBadFileMode);
            break;
        case FileDevice::kPrinter:
            if (mode == FileMode::kInput) fail(ErrorCode::kBadFileMode);
            if (const std::uint16_t e = t.open(device_name, om::kWrite, f.handle)) dos_fail(e);
            f.width = printer_width_;
            break;
        case FileDevice::kSerial: {
            // The port set up through the BIOS (int 14h), which then sends
            // and receives each byte.
            const std::optional<std::uint8_t> setting = serial_setting(name);
            if (!setting) fail(ErrorCode::kBadFileName);
            // For a serial port the handle field holds the BIOS port number, not a DOS handle: a
            // digit 2 in the name gives port 1.
            f.handle = static_cast<std::uint16_t>(device_name[3] - '1');
            // The BIOS data area keeps a word with the base address of each port, two bytes apart.
            // A zero word means the port is not there, and the test comes before the interrupt
            // that would set it up.
            if (bios::bda16(m_, static_cast<std::uint16_t>(KEEL_BDA(com_base) + 2 * f.handle)) == 0)
                fail(ErrorCode::kDeviceUnavailable);
            Registers r = bios_registers();
            r.ax = static_cast<std::uint16_t>(bios::int14::kInitialise << 8 | *setting);
            r.dx = f.handle;
            m_.interrupt(bios::int14::kVector, r);
            break;
        }
        case FileDevice::kDisk: {
            std::uint16_t e = 0;
            if (mode == FileMode::kInput) {
                // INPUT opens for reading whatever ACCESS says, since nothing can be written in
                // this mode.
                e = t.open(name, om::kRead | share, f.handle);
            } else if (mode == FileMode::kOutput) {
                e = t.create(name, f.handle);
                // Creating the file empties or makes it but takes no sharing mode, so a LOCK needs
                // the file closed and opened again. The error of either step reaches the common
                // test below.
                if (!e && share) {
                    t.close(f.handle);
                    e = t.open(name, om::kWrite | share, f.handle);
                }
            } else {
                // APPEND, RANDOM and BINARY open the file as it is, or make
                // it; without ACCESS they take what DOS allows of reading
                // and writing.
                std::uint8_t how = om::kReadWrite;
                if (access == open_clause::kAccessRead) how = om::kRead;
                if (access == open_clause::kAccessWrite) how = om::kWrite;
                e = t.open(name, how | share, f.handle);
                // A read-only file refuses read-write access, so reading alone is tried, then
                // writing alone. An explicit ACCESS is not weakened this way, and APPEND is left
                // out because it must write and also reads the last byte.
                if (e == dos::error::kAccessDenied && !access && mode != FileMode::kAppend) {
                    e = t.open(name, om::kRead | share, f.handle);
                    if (e == dos::error::kAccessDenied) e = t.open(name, om::kWrite | share, f.handle);
                }
                // With ACCESS READ a missing file stays an error, since a new empty file would
                // have nothing to read.
                if (e == dos::error::kFileNotFound && how != om::kRead) {
                    // Made new, then opened again in the sharing mode asked
                    // (a made file is open in compatibility mode).
                    e = t.create(name, f.handle);
                    if (!e && share) {
                        t.close(f.handle);
                        e = t.open(name, how | share, f.handle);
                    }
                }
            }
            if (e) dos_fail(e);
            if (mode == FileMode::kAppend) {
                // At the end, over a Ctrl-Z that ends the text.
                std::uint32_t end = 0;
                // A move of 0 from the end gives the file's size in `end`.
                t.seek(f.handle, 0, kSeekEnd, end);
                if (end > 0) {
                    std::uint32_t at = 0;
                    std::string last;
                    t.seek(f.handle, end - 1, kSeekStart, at);
                    t.read(f.handle, 1, last);
                    // In a 100-byte file whose last byte is Ctrl-Z the end becomes 99, and the
                    // first byte appended replaces the mark. Left in place, it would hide the
                    // added text from INPUT.
                    if (last.size() == 1 && static_cast<std::uint8_t>(last[0]) == kCtrlZ) --end;
                    // The read above moved DOS's pointer past the last byte, which is one too far
                    // where that byte was Ctrl-Z. file_write does not seek, so the pointer must be
                    // right here.
                    t.seek(f.handle, end, kSeekStart, at);
                }
                f.position = end;
            }
            break;
        }
    }
    if (mode == FileMode::kRandom) {
        OpenFile& old = t.at(number);
        // A record buffer outlives CLOSE in its slot and is used again if large enough. A 128-byte
        // buffer serves a record length of 64 and keeps its size of 128, so a later OPEN with 128
        // can use it too.
        if (old.buffer && old.buffer_size >= f.record_length) {
            f.buffer = old.buffer, f.buffer_size = old.buffer_size;
        } else {
            f.buffer = data_.allocate(f.record_length);
            f.buffer_size = f.record_length;
        }
        // The whole buffer is cleared, including what lies past a shorter record, so the record
        // starts as zeros and not as the previous file's data.
        std::vector<std::uint8_t> blank(f.buffer_size, 0);
        m_.memory().write_block(ds(), f.buffer, blank);
    }
    // The other modes do not use the buffer but carry it along. Otherwise the assignment below
    // would lose it for a later RANDOM file of this number.
    if (!f.buffer) f.buffer = t.at(number).buffer, f.buffer_size = t.at(number).buffer_size;
    f.open = true;
    // Replaces the slot as a whole, so read-ahead, column, position and end marks of the number's
    // previous file do not carry over.
    t.at(number) = std::move(f);
}

// Closes the listed files, or the numbered ones if none is listed. Slot 0, LPRINT's, is left open
// in both cases.
void Interpreter::close(const Stmt& s) {
    FileTable& t = files();
    auto close_one = [&](int n) {
        OpenFile& f = t.at(n);
        // Closing a number that is not open is no error.
        if (!f.open) return;
        f.open = false;
        // Disk files and printers are the ones with a DOS handle. A serial port's field is its
        // port number, and passing port 1 to DOS would close handle 1, standard output.
        if (f.device == FileDevice::kDisk || f.device == FileDevice::kPrinter) t.close(f.handle);
    };
    if (s.count == 0) {
        for (int n = 1; n <= FileTable::kMaxNumber; ++n) close_one(n);
        return;
    }
    for (std::size_t i = 0; i < s.count; ++i) {
        const std::int32_t n = integer(arg(s, i), Ty::kInt);
        // 0 is accepted and does nothing. An invalid number stops the statement after the files
        // listed before it have been closed.
        if (n < 0 || n > FileTable::kMaxNumber) fail(ErrorCode::kBadFileNameOrNumber);
        if (n > 0) close_one(n);
    }
}

// ---- sequential text ----

int Interpreter::next_byte(OpenFile& f, bool take) {
    // The one source of bytes for INPUT #, LINE INPUT #, sequential INPUT$ and EOF. It returns 0
    // to 255, or -1 at the end of a disk file. Without `take` the byte stays for the next call, so
    // callers can look at a delimiter before they take it. `input` is refilled once input_at has
    // reached its end.
    if (f.device == FileDevice::kKeyboard) {
        if (f.input_at == f.input.size()) {
            f.input = keyboard_wait();
            f.input_at = 0;
        }
    } else if (f.device == FileDevice::kSerial) {
        if (f.input_at == f.input.size()) {
            Registers r = bios_registers();
            r.ax = bios::int14::kReceive << 8;
            r.dx = f.handle;
            m_.interrupt(bios::int14::kVector, r);
            if (r.ah() & bios::int14::kTimedOut) fail(ErrorCode::kDeviceTimeout);
            // The BIOS returns the character in AL. It is kept in `input` so that a byte merely
            // looked at is not lost when the next call takes it.
            f.input.assign(1, static_cast<char>(r.al()));
            f.input_at = 0;
        }
    } else if (f.input_at == f.input.size()) {
        // Remembers that DOS had no more bytes, so repeated EOF tests do not read again. SEEK
        // clears it.
        if (f.input_done) return -1;
        f.input.clear();
        f.input_at = 0;
        if (const std::uint16_t e = files().read(f.handle, kReadAhead, f.input)) dos_fail(e);
        if (f.input.empty()) {
            f.input_done = true;
            return -1;
        }
    }
    const auto c = static_cast<std::uint8_t>(f.input[f.input_at]);
    // Confined to disk files, since from a keyboard or a serial port this byte is ordinary input.
    if (c == kCtrlZ && f.device == FileDevice::kDisk) return -1;
    // Counts bytes handed out, not bytes read ahead: after one character of a 512-byte block the
    // position is 1, while DOS's pointer is at 512.
    if (take) ++f.input_at, ++f.position;
    return c;
}

// One item of INPUT #: a quoted or plain text, or a number's text, up to
// its delimiter (a comma or the line's end; for a number also a blank).
// Blanks and line ends before it are skipped; an item that finds the file
// ended is "Input past end of file".
std::string Interpreter::file_field(OpenFile& f, bool text) {
    int c = next_byte(f, false);
    // Empty lines are skipped with the blanks, but a comma is not, so a line that begins with a
    // comma gives an empty first item.
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        next_byte(f, true);
        c = next_byte(f, false);
    }
    if (c < 0) fail(ErrorCode::kInputPastEndOfFile);
    std::string out;
    auto add = [&](int ch) {
        if (out.size() == kMaxString) fail(ErrorCode::kStringTooLong);
        out += static_cast<char>(ch);
    };
    // Blanks before the delimiter go with it. A number that ended at a blank may have no delimiter
    // at all: in "12 13" the blank is skipped and the 1 stays as the start of the next item.
    auto end_item = [&] {
        // A comma, or CR LF, ends the item and is taken with it.
        int d = next_byte(f, false);
        while (d == ' ' || d == '\t') next_byte(f, true), d = next_byte(f, false);
        if (d == ',') {
            next_byte(f, true);
        } else if (d == '\r') {
            next_byte(f, true);
            // Looking for the LF on a serial port would wait for a byte that may not come. If it
            // does come, the next item skips it as a leading line end.
            if (f.device == FileDevice::kDisk && next_byte(f, false) == '\n') next_byte(f, true);
        } else if (d == '\n') {
            next_byte(f, true);
        }
    };
    if (text && c == '"') {
        // Between quotes commas, blanks and line ends belong to the text, so "a,b" is one item. A
        // missing closing quote lets the item run to the end of the file. For a number a quote has
        // no special meaning.
        next_byte(f, true);
        while ((c = next_byte(f, true)) >= 0 && c != '"') add(c);
        // What follows the closing quote up to the delimiter is dropped.
        while ((c = next_byte(f, false)) >= 0 && c != ',' && c != '\r' && c != '\n') next_byte(f, true);
        end_item();
        return out;
    }
    // The byte is looked at before it is taken, so the delimiter is still there for end_item.
    while ((c = next_byte(f, false)) >= 0 && c != ',' && c != '\r' && c != '\n' &&
           !(!text && (c == ' ' || c == '\t'))) {
        add(c);
        next_byte(f, true);
    }
    // Unquoted text loses its trailing blanks: the bytes ab, two blanks and a comma give "ab".
    // Quoted text returned earlier and keeps them.
    if (text)
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    end_item();
    return out;
}

// Carries out INPUT # and LINE INPUT #, both by way of next_byte. A serial port may be read in
// whatever mode it was opened, other devices only when opened for INPUT.
void Interpreter::input_from_file(const Stmt& s) {
    OpenFile& f = open_file(arg(s, 0));
    if (f.mode != FileMode::kInput && f.device != FileDevice::kSerial) fail(ErrorCode::kBadFileMode);
    if (s.op == St::kLineInput) {
        // Tells an ended file from an empty line: the first is an error, the second gives an empty
        // string.
        if (next_byte(f, false) < 0) fail(ErrorCode::kInputPastEndOfFile);
        std::string line;
        int c;
        // CR or the file's end finishes the line. Commas, quotes, blanks and a lone LF are kept as
        // text.
        while ((c = next_byte(f, false)) >= 0 && c != '\r') {
            if (line.size() == kMaxString) fail(ErrorCode::kStringTooLong);
            line += static_cast<char>(c);
            next_byte(f, true);
        }
        if (c == '\r') {
            next_byte(f, true);
            if (f.device == FileDevice::kDisk && next_byte(f, false) == '\n') next_byte(f, true);
        }
        const Node& p = arg(s, 1);
        write_text(place(p), p.type(), line);
        return;
    }
    for (std::size_t i = 1; i < s.count; ++i) {
        const Node& p = arg(s, i);
        const std::string item = file_field(f, p.type().string());
        if (p.type().string()) {
            write_text(place(p), p.type(), item);
        } else {
            // A number's text read as VAL reads it: what is no number is 0.
            const NumberText n = read_number_text(item);
            if (n.overflow) fail(ErrorCode::kOverflow);
            // An item of 40000 for an INTEGER is stopped by check with Overflow, before the
            // variable is touched.
            write_number(place(p), p.ty, check(p.ty, n.length ? n.value : 0));
        }
    }
}

// WRITE: strings in quotes, numbers without their leading blank, commas
// between, CR LF at the end.
void Interpreter::write_values(const Stmt& s) {
    Console& out = s.flag ? file_console(arg(s, 0)) : console_;
    std::string line;
    for (std::size_t i = s.flag ? 1 : 0; i < s.count; ++i) {
        const Node& v = arg(s, i);
        if (!line.empty() || i > (s.flag ? 1u : 0u)) line += ',';
        if (v.type().string()) {
            line += '"';
            line += str(v);
            line += '"';
        } else {
            std::string n = format_number(num(v), v.ty);
            // format_number puts a blank where a positive number has no sign. WRITE leaves it out,
            // so 5 is written as 5 with nothing before it.
            if (!n.empty() && n[0] == ' ') n.erase(0, 1);
            line += n;
        }
    }
    // The line is complete before any of it is written, so an error while evaluating a later value
    // leaves no partial line.
    out.write(line, attribute_);
    out.write("\r\n", attribute_);
}

// ---- records and bytes ----

void Interpreter::get_put(const Stmt& s) {
    OpenFile& f = open_file(arg(s, 0));
    const bool put = s.fn == 1;
    if (f.mode != FileMode::kRandom && f.mode != FileMode::kBinary) fail(ErrorCode::kBadFileMode);
    if (f.device != FileDevice::kDisk) fail(ErrorCode::kBadFileMode);
    FileTable& t = files();
    const bool random = f.mode == FileMode::kRandom;
    const Node& var = arg(s, 2);
    // Without a record number the transfer goes on at the current position, the one after the last
    // transfer or the one SEEK set.
    if (!arg(s, 1).omitted()) {
        const std::int32_t at = integer(arg(s, 1), Ty::kLng);
        if (at < 1) fail(ErrorCode::kBadRecordNumber);
        // BINARY counts bytes from 1, so position 1 is offset 0. RANDOM scales by the record
        // length.
        f.position = record_offset(at, random ? f.record_length : 1);
    }
    if (!random && var.omitted()) fail(ErrorCode::kVariableRequired);
    std::uint32_t landed = 0;
    // `position` decides where a transfer happens, not DOS's own pointer, so the pointer is set
    // before each one.
    if (const std::uint16_t e = t.seek(f.handle, f.position, kSeekStart, landed)) dos_fail(e);

    // The bytes a variable stands for: a variable-length string in a RANDOM
    // record carries its length in a word before it.
    const FarAddress where = var.omitted() ? FarAddress{f.buffer, ds()} : place(var);
    // In a BINARY file a variable-length string moves as many bytes as it holds now. GET into an
    // empty string therefore reads nothing, and the program must give it a length first.
    std::size_t size = random ? f.record_length : 0;
    if (!var.omitted()) {
        if (var.ty == Ty::kStr)
            size = str(var).size() + (random ? 2 : 0);
        else
            size = var.size;
        // The length word counts too: a 128-byte record holds a string of at most 126 characters.
        if (random && size > f.record_length) fail(ErrorCode::kBadRecordLength);
    }
    if (put) {
        std::string bytes;
        if (var.omitted()) {
            bytes.resize(f.record_length);
            m_.memory().read_block(ds(), f.buffer,
                                   std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
        } else if (var.ty == Ty::kStr) {
            // In a RANDOM record the length word goes first, low byte before high: a string of 300
            // is preceded by the bytes 2C and 01 hexadecimal.
            const std::string v = str(var);
            if (random)
                bytes = std::string{static_cast<char>(v.size() & 0xFF), static_cast<char>(v.size() >> 8)};
            bytes += v;
        } else {
            bytes.resize(size);
            m_.memory().read_block(where.segment, where.offset,
                                   std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
        }
        // A record is written whole: what the variable leaves of it, zeros.
        if (random) bytes.resize(f.record_length, '\0');
        bool short_write = false;
        if (const std::uint16_t e = t.write(f.handle, bytes, short_write)) dos_fail(e);
        if (short_write) fail(ErrorCode::kDiskFull);
        f.position += static_cast<std::uint32_t>(bytes.size());
    } else {
        std::string bytes;
        const std::size_t want = random ? f.record_length : size;
        if (const std::uint16_t e = t.read(f.handle, want, bytes)) dos_fail(e);
        // Kept for EOF, which in RANDOM and BINARY files reports whether the last GET came up
        // short.
        f.short_read = bytes.size() < want;
        f.position += static_cast<std::uint32_t>(bytes.size());
        // Zeros stand in for what the file did not have, so the variable or buffer does not keep
        // part of an earlier record.
        bytes.resize(want, '\0');
        if (var.omitted()) {
            m_.memory().write_block(
                ds(), f.buffer, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        } else if (var.ty == Ty::kStr) {
            std::string v;
            if (random) {
                // The length word comes from the file and may be larger than the record allows.
                // With 128-byte records a word of 500 is cut to 126. The size test above has made
                // sure that the record has room for the word itself.
                const std::size_t n = std::min<std::size_t>(
                    static_cast<std::uint8_t>(bytes[0]) |
                        static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[1])) << 8,
                    f.record_length - 2u);
                v = bytes.substr(2, n);
            } else {
                v = bytes;
            }
            write_text(place(var), var.type(), v);
        } else {
            // `size` can be smaller than the record, and the record's remaining bytes are then
            // dropped.
            m_.memory().write_block(where.segment, where.offset,
                                    std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), size));
        }
    }
    // Rounded up, so a record read in part counts as reached. With 128-byte records a position of
    // 384 gives 3, and so does 300. LOC returns this number.
    if (random) f.record = static_cast<std::int32_t>((f.position + f.record_length - 1) / f.record_length);
}

// FIELD: each variable's descriptor points into the record buffer.
void Interpreter::field(const Stmt& s) {
    OpenFile& f = open_file(arg(s, 0));
    if (f.mode != FileMode::kRandom) fail(ErrorCode::kBadFileMode);
    std::uint32_t offset = 0;
    // After the file number the arguments come in pairs, a width and then its variable.
    for (std::size_t i = 1; i + 1 < s.count; i += 2) {
        const std::int32_t width = integer(arg(s, i), Ty::kLng);
        if (width < 0) fail(ErrorCode::kIllegalFunctionCall);
        // Tested before the variable is changed. Fields may fill the record exactly, and those set
        // before the failing one stay in force.
        if (offset + static_cast<std::uint32_t>(width) > f.record_length) fail(ErrorCode::kFieldOverflow);
        const FarAddress d = place(arg(s, i + 1));
        // The variable's old string is released first, because the writes below replace the only
        // reference this descriptor holds to it.
        data_.free_string(StringRef{d.offset});
        // A descriptor is a length word followed by the text's offset. FIELD #1, 20 AS N$, 10 AS
        // A$ sets N$ to the buffer's start and A$ to 20 bytes on. No text is copied, so the next
        // GET into the buffer changes both variables.
        m_.memory().write16(ds(), d.offset, static_cast<std::uint16_t>(width));
        m_.memory().write16(ds(), static_cast<std::uint16_t>(d.offset + 2),
                            width ? static_cast<std::uint16_t>(f.buffer + offset) : 0);
        offset += static_cast<std::uint32_t>(width);
    }
}

// LSET and RSET: the value in the variable's own bytes, which keep their
// length and place, padded with blanks on the right (LSET) or left (RSET).
void Interpreter::lset(const Stmt& s) {
    const Node& target = arg(s, 0);
    const Node& value = arg(s, 1);
    if (target.ty == Ty::kRec) {
        const FarAddress from = place(value), to = place(target);
        // LSET between records copies raw bytes without regard to their fields. A shorter source
        // leaves zeros in the rest of the target, and a longer one is cut. The copy in between
        // keeps overlapping records correct.
        std::vector<std::uint8_t> bytes(target.size, 0);
        m_.memory().read_block(from.segment, from.offset,
                               std::span(bytes.data(), std::min(target.size, value.size)));
        m_.memory().write_block(to.segment, to.offset, bytes);
        return;
    }
    const std::string v = str(value);
    const FarAddress a = place(target);
    FarAddress text = a;
    std::size_t length = target.size;
    // A variable-length string's bytes lie where its descriptor points, which for a FIELD variable
    // is inside the record buffer. The descriptor itself is not changed.
    if (target.ty == Ty::kStr) {
        const StringDescriptor d = StringRef{a.offset}.descriptor(m_);
        text = FarAddress{d.text, ds()};
        length = d.length;
    }
    std::string out(length, ' ');
    // A value that is too long loses its right end in both statements. In 5 bytes "AB" becomes AB
    // and three blanks with LSET, three blanks and AB with RSET, while "ABCDEFG" gives ABCDE with
    // either.
    const std::size_t n = std::min(length, v.size());
    if (s.fn == 0)
        out.replace(0, n, v.substr(0, n));
    else
        out.replace(length - n, n, v.substr(0, n));
    m_.memory().write_block(text.segment, text.offset,
                            std::span(reinterpret_cast<const std::uint8_t*>(out.data()), length));
}

// Moves a disk file to a record (RANDOM) or byte counted from 1. On devices the arguments are
// still checked, but nothing moves.
void Interpreter::seek(const Stmt& s) {
    OpenFile& f = open_file(arg(s, 0));
    const std::int32_t at = integer(arg(s, 1), Ty::kLng);
    if (at < 1) fail(ErrorCode::kBadRecordNumber);
    if (f.device != FileDevice::kDisk) return;
    f.position = record_offset(at, f.mode == FileMode::kRandom ? f.record_length : 1);
    // Bytes read ahead belong to the old place and would otherwise be returned first. Clearing the
    // end mark lets a file that was read to its end be read again.
    f.input.clear();
    f.input_at = 0;
    f.input_done = false;
    std::uint32_t landed = 0;
    if (const std::uint16_t e = files().seek(f.handle, f.position, kSeekStart, landed)) dos_fail(e);
}

// ---- names of files and folders ----

void Interpreter::file_op(const Stmt& s) {
    FileTable& t = files();
    const auto op = static_cast<FileOp>(s.fn);
    // A statement without a name lists everything in the current folder.
    const std::string name = s.count ? str(arg(s, 0)) : std::string("*.*");
    if (name.empty() || name.size() > kMaxName)
        fail(op == FileOp::kFiles ? ErrorCode::kFileNotFound : ErrorCode::kBadFileName);
    switch (op) {
        case FileOp::kKill: {
            // Wildcards delete every match, from the folder the name gives.
            std::vector<FileTable::Found> found;
            // Attribute 0 leaves folders, hidden and system files out of the search. The matches
            // are collected before the first delete, so deleting does not disturb the search.
            if (const std::uint16_t e = t.find(name, 0, found)) dos_fail(e);
            const std::size_t slash = name.find_last_of("\\/:");
            const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
            for (const FileTable::Found& f : found)
                if (const std::uint16_t e = t.name_call(dos::fn::kDelete, folder + f.name)) dos_fail(e);
            return;
        }
        case FileOp::kName: {
            const std::string to = str(arg(s, 1));
            std::vector<FileTable::Found> existing;
            // Searched with the folder, hidden and system attributes, so that such an entry also
            // counts as existing. Other results of the search are left for the rename to report.
            if (t.find(to, kAllEntries, existing) == 0) fail(ErrorCode::kFileAlreadyExists);
            if (const std::uint16_t e = t.rename(name, to)) dos_fail(e);
            return;
        }
        case FileOp::kMkdir:
            if (const std::uint16_t e = t.name_call(dos::fn::kMakeDirectory, name)) dos_fail(e);
            return;
        case FileOp::kRmdir:
            if (const std::uint16_t e = t.name_call(dos::fn::kRemoveDirectory, name)) dos_fail(e);
            return;
        case FileOp::kChdir:
            if (const std::uint16_t e = t.name_call(dos::fn::kChangeDirectory, name)) dos_fail(e);
            return;
        case FileOp::kFiles: {
            // The folder, the names as DOS lists them (NAME    .EXT, folders
            // marked <DIR>) across the screen, and the free space.
            std::string pattern = name;
            // A bare drive or a path ending in a backslash names a place, not an entry, so a
            // pattern for its contents is added.
            if (pattern.back() == '\\' || pattern.back() == ':') pattern += "*.*";
            std::vector<FileTable::Found> found;
            if (const std::uint16_t e = t.find(pattern, dos::attr::kDirectory, found)) dos_fail(e);
            std::string folder;
            t.current_directory(folder);
            console_.write(folder, attribute_);
            console_.write("\r\n", attribute_);
            const int width = console_.width();
            for (const FileTable::Found& f : found) {
                // The entries "." and ".." consist of dots but have no extension, and splitting
                // them would lose the name.
                const std::size_t dot =
                    f.name == "." || f.name == ".." ? std::string::npos : f.name.find('.');
                std::string entry = f.name.substr(0, dot);
                entry.resize(8, ' ');
                // README.TXT becomes README, two blanks and .TXT, so the extensions line up. A
                // name without one gets four blanks in that place.
                entry += dot == std::string::npos ? "    " : "." + f.name.substr(dot + 1);
                entry.resize(12, ' ');
                entry += f.attribute & dos::attr::kDirectory ? "<DIR> " : "      ";
                // Breaks the row before an entry that would not fit as a whole, so an entry is not
                // split at the screen's edge.
                if (console_.column() + static_cast<int>(kFilesColumn) - 1 > width)
                    console_.write("\r\n", attribute_);
                console_.write(entry, attribute_);
            }
            if (console_.column() > 1) console_.write("\r\n", attribute_);
            console_.write(" " + std::to_string(t.free_bytes()) + " Bytes free", attribute_);
            console_.write("\r\n", attribute_);
            return;
        }
    }
}

// ---- functions ----

double Interpreter::file_number_function(const Node& e) {
    // A call's arguments are stored next to each other in the node array, from e.first on.
    auto a = [&](std::size_t i) -> const Node& { return nodes_[e.first + i]; };
    const auto id = static_cast<Builtin>(e.index);
    // FREEFILE and the CV functions are dealt with before open_file, because their arguments are
    // not file numbers.
    if (id == Builtin::kFreefile) {
        const int n = files().free_number();
        if (!n) fail(ErrorCode::kTooManyFiles);
        return n;
    }
    if (id == Builtin::kCvs || id == Builtin::kCvd || id == Builtin::kCvsmbf || id == Builtin::kCvdmbf) {
        const std::string s = str(a(0));
        const bool dbl = id == Builtin::kCvd || id == Builtin::kCvdmbf;
        // A longer string is allowed, and its first 4 or 8 bytes are used.
        if (s.size() < (dbl ? 8u : 4u)) fail(ErrorCode::kIllegalFunctionCall);
        std::uint8_t b[8];
        std::memcpy(b, s.data(), dbl ? 8 : 4);
        if (id == Builtin::kCvsmbf) return mbf_to_ieee(b);
        if (id == Builtin::kCvdmbf) return mbf_to_ieee8(b);
        if (dbl) {
            double d;
            std::memcpy(&d, b, 8);
            return d;
        }
        float f;
        std::memcpy(&f, b, 4);
        return f;
    }
    OpenFile& f = open_file(a(0));
    FileTable& t = files();
    if (f.device == FileDevice::kSerial &&
        (id == Builtin::kEof || id == Builtin::kLoc || id == Builtin::kLof)) {
        // A serial port: whether a byte has come (EOF, LOC), and no length.
        if (id == Builtin::kLof) return 0;
        // A byte that next_byte has already fetched from the port no longer shows in the BIOS
        // status, so it is counted first.
        bool waiting = f.input_at < f.input.size();
        if (!waiting) {
            Registers r = bios_registers();
            r.ax = bios::int14::kStatus << 8;
            r.dx = f.handle;
            m_.interrupt(bios::int14::kVector, r);
            // Bit 0 of the line status says that a received byte is ready.
            waiting = r.ah() & 1;
        }
        return id == Builtin::kEof ? (waiting ? 0 : -1) : (waiting ? 1 : 0);
    }
    switch (id) {
        case Builtin::kEof:
            // Uses the same look ahead as reading, so a Ctrl-Z counts as the end, and on the
            // keyboard the test waits for a key.
            if (f.mode == FileMode::kInput) return next_byte(f, false) < 0 ? -1 : 0;
            if (f.mode == FileMode::kRandom) return f.short_read ? -1 : 0;
            if (f.mode == FileMode::kBinary) {
                std::uint32_t end = 0, at = 0;
                // The size is found by moving to the end, after which the pointer goes back to the
                // file's position.
                t.seek(f.handle, 0, kSeekEnd, end);
                t.seek(f.handle, f.position, kSeekStart, at);
                return f.short_read || f.position >= end ? -1 : 0;
            }
            return -1;
        case Builtin::kLof: {
            if (f.device != FileDevice::kDisk) return 0;
            std::uint32_t here = 0, end = 0;
            // The pointer is put back exactly where it was, which in a file read ahead is not
            // `position`. Sequential reads do not seek, so the next block would otherwise come
            // from the wrong place.
            t.seek(f.handle, 0, kSeekCurrent, here);
            t.seek(f.handle, 0, kSeekEnd, end);
            t.seek(f.handle, here, kSeekStart, here);
            return end;
        }
        case Builtin::kLoc:
            if (f.mode == FileMode::kRandom) return f.record;
            if (f.mode == FileMode::kBinary) return f.position;
            // For sequential files LOC counts blocks of 128 bytes: position 300 gives 2.
            return f.position / 128;
        case Builtin::kSeekFn:
            // The record the next transfer will use, where LOC gives the last one: after record 3
            // of 128 bytes the position is 384, so SEEK is 4 and LOC is 3.
            if (f.mode == FileMode::kRandom) return f.position / f.record_length + 1;
            return f.position + 1;
        case Builtin::kFileattr: {
            const std::int32_t which = integer(a(1), Ty::kInt);
            if (which == 1) return static_cast<int>(f.mode);
            if (which == 2) return f.handle;
            fail(ErrorCode::kIllegalFunctionCall);
        }
        default:
            fail(ErrorCode::kTypeMismatch);
    }
}

std::string Interpreter::file_text_function(const Node& e) {
    auto a = [&](std::size_t i) -> const Node& { return nodes_[e.first + i]; };
    const auto id = static_cast<Builtin>(e.index);
    switch (id) {
        case Builtin::kMks:
        case Builtin::kMksmbf: {
            // Narrowed with a range check first, so a value too large for a SINGLE is an Overflow
            // and not the bytes of an infinity.
            const float v = static_cast<float>(check(Ty::kSng, num(a(0))));
            std::string out(4, '\0');
            if (id == Builtin::kMks)
                std::memcpy(out.data(), &v, 4);
            else if (!ieee_to_mbf(v, reinterpret_cast<std::uint8_t*>(out.data())))
                fail(ErrorCode::kOverflow);
            return out;
        }
        case Builtin::kMkd:
        case Builtin::kMkdmbf: {
            // No range check is needed, since a DOUBLE already has the stored width. In the
            // branches below ieee_to_mbf returning false is turned into Overflow.
            const double v = num(a(0));
            std::string out(8, '\0');
            if (id == Builtin::kMkd)
                std::memcpy(out.data(), &v, 8);
            else if (!ieee_to_mbf(v, reinterpret_cast<std::uint8_t*>(out.data())))
                fail(ErrorCode::kOverflow);
            return out;
        }
        case Builtin::kInputFn: {
            // Converted as a LONG so that 40000 is an illegal call, as 0 is, and not an Overflow.
            const std::int32_t n = integer(a(0), Ty::kLng);
            if (n < 1 || n > 32767) fail(ErrorCode::kIllegalFunctionCall);
            std::string out;
            if (e.count < 2) {
                // From the keyboard, without echo.
                while (out.size() < static_cast<std::size_t>(n)) out += keyboard_wait().substr(0, 1);
                return out;
            }
            OpenFile& f = open_file(a(1));
            if (f.device == FileDevice::kSerial || f.device == FileDevice::kKeyboard) {
                while (out.size() < static_cast<std::size_t>(n)) out += static_cast<char>(next_byte(f, true));
                return out;
            }
            if (f.mode == FileMode::kBinary || f.mode == FileMode::kRandom) {
                if (f.device != FileDevice::kDisk) fail(ErrorCode::kBadFileMode);
                std::uint32_t at = 0;
                // These modes read straight from DOS at `position`, without the read-ahead that
                // sequential files use.
                files().seek(f.handle, f.position, kSeekStart, at);
                if (const std::uint16_t err = files().read(f.handle, static_cast<std::size_t>(n), out))
                    dos_fail(err);
                f.position += static_cast<std::uint32_t>(out.size());
                // The position has already moved past the bytes that were there, even though the
                // call fails.
                if (out.size() < static_cast<std::size_t>(n)) fail(ErrorCode::kInputPastEndOfFile);
                return out;
            }
            if (f.mode != FileMode::kInput) fail(ErrorCode::kBadFileMode);
            // Bytes are taken as they come, CR and LF included, from the same read-ahead as INPUT
            // #, so the two can be mixed on one file. A Ctrl-Z before the count is reached is an
            // error like the file's end.
            while (out.size() < static_cast<std::size_t>(n)) {
                const int c = next_byte(f, true);
                if (c < 0) fail(ErrorCode::kInputPastEndOfFile);
                out += static_cast<char>(c);
            }
            return out;
        }
        default:
            fail(ErrorCode::kTypeMismatch);
    }
}

}  // namespace keel::basic
