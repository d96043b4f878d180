// The runner's keyboard lines and formatted output: INPUT and LINE INPUT
// from the --keys queue (prompts, "? ", fields, "Redo from start", the line
// editor's keys), INPUT$, and PRINT USING's every format character.

#include <gmock/gmock.h>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

struct InputCase {
    const char* name;
    const char* source;
    const char* keys;
    const char* output;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyboardInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(KeyboardInput, ReadsWhatQuickBasicReads) {
    const InputCase& c = GetParam();
    const testing::RunResult r = testing::run_basic(c.source, c.keys);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.output);
}

const InputCase kInput[] = {
    {"prompt_forms", "INPUT a: INPUT \"N\"; b: INPUT \"M\", c$: PRINT a; b; c$", "1{ENTER}2{ENTER}x{ENTER}",
     "? 1\nN? 2\nMx\n 1  2 x\n"},
    // Fields split at commas; quotes keep commas and blanks; numbers must
    // be whole numbers of the variable's range, and the count must match.
    {"fields", "INPUT \"\", a$, b%, c#: PRINT \"[\"; a$; \"]\"; b%; c#", "\" x, y \" , 12,1D3{ENTER}",
     "\" x, y \" , 12,1D3\n[ x, y ] 12  1000 \n"},
    {"redo_from_start", "INPUT a%, b: PRINT a%; b",
     "1{ENTER}1,2,3{ENTER}x,1{ENTER}40000,1{ENTER}\"1\",2{ENTER}-3, 4.5{ENTER}",
     "? 1\nRedo from start\n? 1,2,3\nRedo from start\n? x,1\nRedo from start\n? 40000,1\nRedo from start\n"
     "? \"1\",2\nRedo from start\n? -3, 4.5\n-3  4.5 \n"},
    {"empty_fields", "INPUT a, b$: PRINT a; \"[\"; b$; \"]\"", ",{ENTER}", "? ,\n 0 []\n"},
    // INPUT ; keeps the cursor on the line.
    {"stay_on_line", "INPUT ; \"A\"; a: PRINT \"!\"; a", "5{ENTER}", "A? 5! 5 \n"},
    // The line editor: insert at the cursor, Backspace, Del, Home, End,
    // Left, Right, Esc.
    {"editing", "LINE INPUT l$: PRINT \"[\"; l$; \"]\"",
     "abc{LEFT}{LEFT}X{BKSP}{DEL}{HOME}<{END}>{ESC}12{LEFT}3{ENTER}", "132\n[132]\n"},
    {"editing_words", "LINE INPUT l$: PRINT \"[\"; l$; \"]\"",
     "one two three{CTRL+LEFT}{CTRL+LEFT}{INS}TW{CTRL+RIGHT}{CTRL+END}4{ENTER}", "one TWo 4\n[one TWo 4]\n"},
    {"editing_keeps", "LINE INPUT \"> \"; l$: PRINT \"[\"; l$; \"]\"",
     "ab{LEFT}{LEFT}X{END}  \"q, r\"{ENTER}", "> Xab  \"q, r\"\n[Xab  \"q, r\"]\n"},
    // INPUT$ takes keys as they come, without echo, Enter included.
    {"input_dollar", "a$ = INPUT$(3): PRINT LEN(a$); ASC(MID$(a$, 2)); RIGHT$(a$, 1)", "x{ENTER}y",
     " 3  13 y\n"},
    // KYBD: is the keyboard as a file.
    {"keyboard_file", "OPEN \"KYBD:\" FOR INPUT AS #1: LINE INPUT #1, a$: PRINT a$; INPUT$(1, #1)",
     "hi{ENTER}z", "hiz\n"},
};

INSTANTIATE_TEST_SUITE_P(Runner, KeyboardInput, ::testing::ValuesIn(kInput),
                         [](const auto& info) { return std::string(info.param.name); });

// On the screen the line is edited in place: the text after the cursor
// moves, what a deletion leaves is blanked, and Enter goes to the next line.
TEST(RunnerInput, EditsTheLineOnTheScreen) {
    RunOptions o = testing::runner_options("LOCATE 3, 1: LINE INPUT \"Q: \"; a$\nPRINT a$; \"|\"",
                                           "abcd{LEFT}{LEFT}{BKSP}Z{ENTER}");
    o.print = PrintTarget::kScreen;
    o.dump = ScreenDump::kText;
    const testing::RunResult r = testing::run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, ::testing::StartsWith("\n\nQ: aZcd\naZcd|\n"));
}

// A line typed on the last row that runs past it scrolls the screen.
TEST(RunnerInput, ALongLineOnTheLastRowScrolls) {
    RunOptions o =
        testing::runner_options("PRINT \"top\": LOCATE 25, 1: LINE INPUT \"> \"; a$: PRINT LEN(a$);",
                                std::string(85, 'x') + "{ENTER}");
    o.print = PrintTarget::kScreen;
    o.dump = ScreenDump::kText;
    const testing::RunResult r = testing::run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              std::string(22, '\n') + "> " + std::string(78, 'x') + "\n" + std::string(7, 'x') + "\n 85\n");
}

// A line that PRINT filled to the last column leaves its wrap waiting: the
// typed line starts on the next row.
TEST(RunnerInput, TypingStartsAfterAWaitingWrap) {
    RunOptions o = testing::runner_options("PRINT STRING$(80, \"a\");: LINE INPUT l$: PRINT \"[\"; l$; \"]\"",
                                           "hi{ENTER}");
    o.print = PrintTarget::kScreen;
    o.dump = ScreenDump::kText;
    const testing::RunResult r = testing::run_with(o);
    EXPECT_THAT(r.out, ::testing::StartsWith(std::string(80, 'a') + "\nhi\n[hi]\n"));
}

TEST(RunnerInput, WaitingForInputThatNeverComesEndsTheRun) {
    const testing::RunResult r = testing::run_basic("INPUT a", "1");
    EXPECT_EQ(r.status, exit_status::kInputExhausted);
}

struct UsingCase {
    const char* source;
    const char* output;
};

class PrintUsing : public ::testing::TestWithParam<UsingCase> {};

TEST_P(PrintUsing, FormatsAsQuickBasicFormats) {
    const testing::RunResult r = testing::run_basic(std::string("PRINT USING ") + GetParam().source);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GetParam().output);
}

const UsingCase kUsing[] = {
    // Digits, the point, rounding half away from zero, the zero before the point.
    {"\"###.##\"; 3.14159; -2.005; 0.5", "  3.14 -2.01  0.50\n"},
    {"\".##\"; .256", ".26\n"},
    {"\"#.##\"; -0.5", "-.50\n"},
    // Too wide: % and the number whole.
    {"\"##\"; 123; -15", "%123%-15\n"},
    {"\"#\"; 9.6", "%10\n"},
    // Signs before and after.
    {"\"+##  ##-  ##+\"; 5; -5; 5", " +5   5-   5+\n"},
    {"\"+#.#  ##.#-\"; -1.25; -3.3", "-1.3   3.3-\n"},
    // Fill and dollar signs; commas.
    {"\"**#.##  $$##.##  **$##.##\"; 2.5; 12.5; 3", "**2.50   $12.50  ***$3.00\n"},
    {"\"$$#.##\"; -5", "-$5.00\n"},
    {"\"#,###.##  ##,###\"; 1234.5; 1234567", "1,234.50  %1,234,567\n"},
    // Exponential: a place kept for the sign; five carets, three digits.
    {"\"##.##^^^^  +.##^^^^  ##.#^^^^^\"; 234.56; -0.00123; 1D100", " 2.35E+02  -.12E-02   1.0E+100\n"},
    // Strings: first character, fixed width, all; literal text and _.
    {"\"!|\\  \\|&|_!_#\"; \"abc\"; \"defgh\"; \"ij\"", "a|defg|ij|!#\n"},
    // The format starts over for more values; the text after the last
    // value's field is printed up to the next field.
    {"\"<##> \"; 1; 2; 3", "< 1> < 2> < 3> \n"},
    {"\"a=## b=## c\"; 1", "a= 1 b=\n"},
    // A ; or , at the end keeps the line open; values of any type.
    {"\"##\"; 1%; 2&;: PRINT \"x\"", " 1 2x\n"},
    {"\"###.#\"; 1 / 3#; 12345.67#", "  0.3%12345.7\n"},
};

INSTANTIATE_TEST_SUITE_P(Runner, PrintUsing, ::testing::ValuesIn(kUsing));

TEST(RunnerInput, PrintUsingErrors) {
    EXPECT_EQ(testing::run_basic("PRINT USING \"abc\"; 1").err, "T.BAS:1: Illegal function call\n");
    EXPECT_EQ(testing::run_basic("PRINT USING \"##\"; \"x\"").err, "T.BAS:1: Type mismatch\n");
    EXPECT_EQ(testing::run_basic("PRINT USING \"&\"; 1").err, "T.BAS:1: Type mismatch\n");
    EXPECT_EQ(testing::run_basic("PRINT USING \"##\";").status, exit_status::kSyntaxError);
}

}  // namespace
}  // namespace keel
