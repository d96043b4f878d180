#pragma once
// Where source text comes from: the program's own file and the files its
// $INCLUDE metacommands name, read through a small interface so that the
// parser never touches the host's files itself. A place in the source is
// one int: the line, and above it the index of the file (0 for the
// program's own), so that tokens and statements carry it as they carry a
// line.

#include <cstdint>
#include <optional>
#include <string>

namespace keel::basic {

constexpr int kLineBits = 20;
constexpr int kMaxLinesPerFile = (1 << kLineBits) - 1;
inline int source_place(int file, int line) {
    return file << kLineBits | line;
}
inline int line_of(int place) {
    return place & kMaxLinesPerFile;
}
inline int file_of(int place) {
    return place >> kLineBits;
}

struct SourceFile {
    std::string name;  // as errors name it, and as `from` for its own includes
    std::string text;
    std::string key;  // the same for every name of one file
};

class SourceReader {
  public:
    virtual ~SourceReader() = default;
    // The file `name` (as the program writes it) that the file `from`
    // includes, or nothing where there is no such file.
    virtual std::optional<SourceFile> read(const std::string& from, const std::string& name) = 0;
    // The key of the program's own file (as SourceFile::key).
    virtual std::string key(const std::string& file) = 0;
};

}  // namespace keel::basic
