// The token stream of a program: its own text's tokens, with each
// $INCLUDE metacommand replaced by the tokens of the file it names (and
// those of the files that file includes), read through the SourceReader.

#include "host/basic/parser_internal.hpp"
#include "host/basic/text.hpp"

namespace keel::basic::parsing {

// open: the keys of the files being included, the outermost first.
void Parser::include(std::string_view text, int file, std::vector<std::string>& open) {
    std::vector<Token> toks = tokenize(text, file);
    toks.pop_back();  // kEnd
    for (std::size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Tok::kMeta || toks[i].text != "$INCLUDE") {
            toks_.push_back(std::move(toks[i]));
            continue;
        }
        const Token name = toks[++i];
        std::optional<SourceFile> f;
        if (reader_) f = reader_->read(prog_.files[static_cast<std::size_t>(file)], name.text);
        if (!f) throw SyntaxError(name.line, "File not found: " + name.text);
        for (const std::string& k : open)
            if (k == f->key) throw SyntaxError(name.line, "$INCLUDE loop: " + name.text + " includes itself");
        if (static_cast<int>(open.size()) > kMaxIncludeDepth)
            throw SyntaxError(name.line, "$INCLUDE nested too deep: " + name.text);
        if (prog_.files.size() >= (std::size_t{1} << (31 - kLineBits)))
            throw SyntaxError(name.line, "Too many $INCLUDE files");
        prog_.files.push_back(f->name);
        const int id = static_cast<int>(prog_.files.size() - 1);
        open.push_back(f->key);
        include(source_to_cp437(f->text), id, open);
        open.pop_back();
    }
}

}  // namespace keel::basic::parsing
