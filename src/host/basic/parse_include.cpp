// The files $INCLUDE metacommands name, read through the SourceReader for
// the token stream, which reads each in the metacommand's place (and the
// files it includes in turn).

#include <algorithm>

#include "host/basic/parser_internal.hpp"
#include "host/basic/text.hpp"

namespace keel::basic::parsing {

IncludedSource Parser::include(const Token& name, std::span<const int> open) {
    const int from = open.back();
    std::optional<SourceFile> f;
    if (reader_) f = reader_->read(prog_.files[static_cast<std::size_t>(from)], name.text);
    if (!f) throw SyntaxError(name.line, "File not found: " + name.text);
    for (int id : open)
        if (file_keys_[static_cast<std::size_t>(id)] == f->key)
            throw SyntaxError(name.line, "$INCLUDE loop: " + name.text + " includes itself");
    if (static_cast<int>(open.size()) > kMaxIncludeDepth)
        throw SyntaxError(name.line, "$INCLUDE nested too deep: " + name.text);
    // A file read again (the stream reads the program twice) keeps its index.
    const auto known = std::find(file_keys_.begin() + 1, file_keys_.end(), f->key);
    int id;
    if (known != file_keys_.end()) {
        id = static_cast<int>(known - file_keys_.begin());
    } else {
        if (prog_.files.size() >= (std::size_t{1} << (31 - kLineBits)))
            throw SyntaxError(name.line, "Too many $INCLUDE files");
        prog_.files.push_back(f->name);
        file_keys_.push_back(f->key);
        id = static_cast<int>(prog_.files.size() - 1);
    }
    return IncludedSource{source_to_cp437(f->text), id};
}

}  // namespace keel::basic::parsing
