/*
 * Checks the run-time error table in both directions, number to message and message to number, and
 * that a RuntimeError built from either one supplies the other.
 */
#include "host/basic/errors.hpp"

#include <gtest/gtest.h>

#include "host/basic/interpreter.hpp"

namespace keel::basic {
namespace {

TEST(BasicErrors, NumbersAndMessagesAreQuickBasics) {
    struct Case {
        int number;
        const char* message;
    };
    for (const Case& c : {Case{5, "Illegal function call"}, Case{6, "Overflow"}, Case{53, "File not found"},
                          Case{61, "Disk full"}, Case{62, "Input past end of file"},
                          Case{75, "Path/File access error"}, Case{76, "Path not found"}}) {
        EXPECT_EQ(error_message(c.number), c.message);
        // The cast ties the enumerators to QuickBASIC's numbers: "File not found" must come back
        // as the enumerator valued 53.
        EXPECT_EQ(error_code_of(c.message), static_cast<ErrorCode>(c.number));
    }
    EXPECT_EQ(error_message(200), "Unprintable error");
    EXPECT_EQ(error_message(0), "Unprintable error");
}

TEST(BasicErrors, RuntimeErrorCarriesTheNumberOfItsMessage) {
    // The 10 is a line, not an error number; the code comes from the text.
    EXPECT_EQ(RuntimeError(10, "Subscript out of range").code(), ErrorCode::kSubscriptOutOfRange);
    // A text the lookup doesn't know still makes an error, with kNone as its code.
    EXPECT_EQ(RuntimeError(10, "String space corrupt").code(), ErrorCode::kNone);
    RuntimeError e(3, ErrorCode::kBadFileMode);
    EXPECT_STREQ(e.what(), "Bad file mode");
    EXPECT_EQ(e.line(), 3);
}

}  // namespace
}  // namespace keel::basic
