#pragma once
// What the fuzz targets share: a reader of the input's bytes, an output
// stream that keeps nothing, temporary folders, and the report of a
// finding. Each target is a class whose run() takes one input; the libFuzzer
// entry points and the suite's replay of the kept inputs both call it.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <span>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>

namespace keel::fuzz {

// A broken promise: the input made the host do what it must never do.
class Finding : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Takes values from the front of the input; once it is used up, every
// value is zero and every text empty.
class Bytes {
  public:
    explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
    bool empty() const { return at_ >= data_.size(); }
    std::size_t left() const { return empty() ? 0 : data_.size() - at_; }
    std::uint8_t u8() { return empty() ? 0 : data_[at_++]; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
    std::uint32_t u32() { return u16() | std::uint32_t{u16()} << 16; }
    // A value below n (n > 0).
    std::uint32_t below(std::uint32_t n) { return (n <= 256 ? u8() : n <= 65536 ? u16() : u32()) % n; }
    // A word that is often one of the edges a routine must handle.
    std::uint16_t word() {
        static constexpr std::uint16_t kEdges[] = {0,      1,  2,  0x7FFF, 0x8000, 0xFFFF,
                                                   0xFFFE, 80, 25, 0x00FF, 0x0100};
        const std::uint8_t pick = u8();
        return pick < 96 ? kEdges[pick % std::size(kEdges)] : u16();
    }
    std::uint32_t dword() {
        static constexpr std::uint32_t kEdges[] = {0,          1,          0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                                   0x00010000, 0x0000FFFF, 0x000A0000, 0x00100000};
        const std::uint8_t pick = u8();
        return pick < 96 ? kEdges[pick % std::size(kEdges)] : u32();
    }
    // Up to max bytes, the count taken from the input.
    std::string_view text(std::size_t max) {
        const std::size_t want = below(static_cast<std::uint32_t>(max + 1));
        const std::size_t n = std::min(want, left());
        const std::string_view s(reinterpret_cast<const char*>(data_.data() + at_), n);
        at_ += n;
        return s;
    }
    std::string_view rest() {
        const std::string_view s(reinterpret_cast<const char*>(data_.data() + at_), left());
        at_ = data_.size();
        return s;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

// An output stream that counts what it is given and keeps none of it.
class NullStream : public std::ostream {
  public:
    NullStream() : std::ostream(&buffer_) {}
    std::uint64_t written() const { return buffer_.count; }

  private:
    struct Buffer : std::streambuf {
        std::uint64_t count = 0;
        int_type overflow(int_type c) override {
            ++count;
            return traits_type::not_eof(c);
        }
        std::streamsize xsputn(const char*, std::streamsize n) override {
            count += static_cast<std::uint64_t>(n);
            return n;
        }
    } buffer_;
};

// A new folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempFolder {
  public:
    explicit TempFolder(std::string_view prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Removes everything inside a folder (links themselves, never what they
// point to), making the folder writable on the way.
void empty_folder(const std::filesystem::path& folder);

// A file's state as the sandbox checks it: bytes, mode, modification time
// and extended attributes.
struct FileState {
    bool exists = false;
    std::string bytes;
    std::uint32_t mode = 0;
    std::int64_t mtime_ns = 0;
    std::string xattrs;
    bool operator==(const FileState&) const = default;
};
FileState file_state(const std::filesystem::path& path);

}  // namespace keel::fuzz
