// The parser's token stream: tokens made as they are reached, the same as
// the whole source tokenized at once, and let go behind the reader so that
// a long program is never held as tokens all at once.

#include <gtest/gtest.h>

#include <string>

#include "host/basic/lexer.hpp"
#include "host/basic/parser.hpp"
#include "host/basic/program.hpp"
#include "support/runner_fixture.hpp"

namespace keel::basic {
namespace {

TEST(TokenStream, GivesTheTokensOfTheWholeSourceAndHoldsFewBehindTheReader) {
    std::string source;
    for (int i = 0; i < 20000; ++i)
        source +=
            (i % 3 ? "x% = x% + " + std::to_string(i) : "10" + std::to_string(i) + " PRINT \"a\"; 1.5") +
            "\n";
    const std::vector<Token> all = tokenize(source);
    TokenStream stream(source);
    std::size_t most = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 1) stream.release_before(i - 1);
        const Token& t = stream[i];
        ASSERT_EQ(t.kind, all[i].kind) << i;
        ASSERT_EQ(t.text, all[i].text) << i;
        ASSERT_EQ(t.line, all[i].line) << i;
        most = std::max(most, stream.held());
    }
    EXPECT_LE(most, 4u);
    // Past the end, the end; after a rewind, the first token again.
    EXPECT_EQ(stream[all.size() + 5].kind, Tok::kEnd);
    stream.rewind();
    EXPECT_EQ(stream[0].text, "10" + std::to_string(0));
}

// A program parsed, and run, after its tokens were let go behind its
// module-level statements and those of a SUB's body: labels found at line
// starts, calls before definitions, blocks across many lines.
TEST(TokenStream, AProgramRunsTheSameAfterItsTokensAreLetGo) {
    std::string source = "DECLARE SUB s (n%)\nDEFINT A-Z\n";
    for (int i = 0; i < 3000; ++i) source += "x = x + 1: s x\n";
    source += "GOTO done\nx = 0\ndone:\nPRINT x; y\nEND\nSUB s (n%)\nSHARED y\n";
    for (int i = 0; i < 3000; ++i) source += "y = y + 1\n";
    source += "IF n% > 2999 THEN GOTO last\ny = y - 3000\nlast:\nEND SUB\n";
    const Program p = parse(source, "T.BAS");
    std::size_t statements = 0;
    for (const Procedure& proc : p.procs) statements += proc.code.size();
    EXPECT_GE(statements, 9000u);
    EXPECT_EQ(testing::run_basic(source).out, " 3000  3000 \n");
}

}  // namespace
}  // namespace keel::basic
