// QuickBASIC's reserved words: none is ever a variable, and one the runner
// does not carry out stops the program before it runs, naming the word
// and the line.

#include "host/basic/reserved_words.hpp"

#include <gmock/gmock.h>

#include <string>

#include "host/basic/parser.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

std::string load_error(const std::string& source) {
    try {
        basic::parse(source, "T.BAS");
    } catch (const basic::SyntaxError& e) {
        return std::to_string(e.line()) + ": " + e.what();
    }
    return "";
}

TEST(ReservedWords, NoneIsAVariable) {
    for (const basic::ReservedWord& r : basic::reserved_words()) {
        const std::string word(r.word);
        if (word == "DATA" || word == "REM") continue;  // the rest of the line is their text
        const std::string as_target = load_error("PRINT 1\n" + word + " = 1");
        EXPECT_NE(as_target, "") << word << " became a variable";
        if (r.implemented) continue;
        EXPECT_EQ(as_target, "2: Feature not supported: " + word);
        // In an expression too, and in lower case.
        std::string lower = word;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(load_error("x = 1 + " + lower), "1: Feature not supported: " + word);
    }
}

TEST(ReservedWords, ListIsSortedAndComplete) {
    const auto words = basic::reserved_words();
    for (std::size_t i = 1; i < words.size(); ++i) EXPECT_LT(words[i - 1].word, words[i].word);
    for (const char* w : {"ABS", "CSRLIN", "ENVIRON$", "INPUT$", "PLAY", "USING", "XOR", "VARPTR$", "UEVENT"})
        EXPECT_NE(basic::find_reserved(w), nullptr) << w;
    EXPECT_EQ(basic::find_reserved("QPRINT"), nullptr);
}

TEST(ReservedWords, UnknownStatementsAreNamed) {
    EXPECT_EQ(load_error("PRINTT \"x\""), "1: Unknown statement or SUB: PRINTT");
    EXPECT_EQ(load_error("x = 1\nTHEN"), "2: Syntax error: THEN does not begin a statement");
    // A record and its fields may bear reserved names; a variable may not.
    EXPECT_EQ(load_error("TYPE Point\n name AS STRING * 4\nEND TYPE\nDIM p AS Point\np.name = \"a\""), "");
}

}  // namespace
}  // namespace keel
