// The string functions run from method text: each row is one expression
// and the text the program prints for its value. Texts are Mac Roman:
// "\xCE" is the capital OE ligature, "\xCF" its small letter, "\xDB" the
// euro sign, "\x80" A with diaeresis and "\x8A" its small letter.
#include "language/commands/StringFunctions.h"

#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/CodeCalls.h"

#include "framework/util/TextCompare.h"

#include <gtest/gtest.h>

namespace {

using StringFunctionsTest = MethodTextFixture;

struct Case {
    const char* expression;
    const char* expected;
};

TEST_F(StringFunctionsTest, TextsAreCutSearchedAndChanged)
{
    const Case cases[] = {
        {"Substring(\"abc\";2)", "bc"},
        {"Substring(\"abc\";5)", ""},
        {"Substring(\"abc\";2;-1)", ""},
        {"Substring(\"abcdef\";2;3)", "bcd"},
        {"Substring(\"abcdef\";0;2)", "ab"},
        {"Substring(\"abcdef\";5;10)", "ef"},
        {"Substring(\"\";1;1)", ""},
        {"Uppercase(\"abc xyz\")", "ABC XYZ"},
        {"Lowercase(\"ABC Xyz\")", "abc xyz"},
        {"Lowercase(\"\xCE\x80\")", "\xCF\x8A"},
        {"Uppercase(\"\xCF\x8A\")", "\xCE\x80"},
        {"Uppercase(\"\xDB 5\")", "\xDB 5"},
        {"Uppercase(\"\")", ""},
        {"Texts are equal(\"na\";\"banana\")", "3"},
        {"Texts are equal(\"NA\";\"banana\")", "3"},
        {"Texts are equal(\"x\";\"banana\")", "0"},
        {"Texts are equal(\"banana\";\"na\")", "0"},
        {"Texts are equal(\"abc\";\"ABC\")", "1"},
        {"Text length(\"banana\")", "6"},
        {"Text length(\"\")", "0"},
        {"Text length(\"\xCE\xDB\")", "2"},
        {"Character code(\"A\")", "65"},
        {"Character code(\"\")", "0"},
        {"Character code(\"\xDB\")", "219"},
        {"Character(66)", "B"},
        {"Character(256+67)", "C"},
        {"Insert text(\"abef\";\"cd\";3)", "abcdef"},
        {"Insert text(\"ab\";\"x\";0)", "xab"},
        {"Insert text(\"ab\";\"x\";99)", "abx"},
        {"Delete text(\"abcdef\";2;3)", "aef"},
        {"Delete text(\"abcdef\";5;99)", "abcd"},
        {"Delete text(\"abc\";9;1)", "abc"},
        {"Delete text(\"abc\";1;-2)", "abc"},
        {"Replace text(\"banana\";\"a\";\"xx\";2)", "bxxnxxna"},
        {"Replace text(\"banana\";\"a\";\"\")", "bnn"},
        {"Replace text(\"aBC abc\";\"Abc\";\"-\")", "- -"},
        {"Replace text(\"abc\";\"\";\"x\")", "abc"},
        {"Replace text(\"ab\";\"abc\";\"x\")", "ab"},
        {"Replace text(\"abc\";\"b\";\"x\";-1)", "abc"},
        {"Overwrite text(\"abcdef\";\"XY\";3)", "abXYef"},
        {"Overwrite text(\"abc\";\"XYZ\";2)", "aXY"},
        {"Overwrite text(\"abc\";\"X\";0)", "abc"},
        {"Value to text(4)", "4"},
        {"\"x\"+Value to text(4)", "x4"},
        {"Value to text(-12.5)", "-12.5"},
        {"Value to text(1234.5;\"###,##0.00\")", "1,234.50"},
        {"Value to text(Text to number(\"0.1\")*3)", "0.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
}

TEST_F(StringFunctionsTest, TextsStayWithinTheirLimit)
{
    // 31990 characters and 10 more: the insertion would pass 31999.
    ASSERT_EQ(Run({"t:=\"0123456789\"", "For($i;1;12)", "t:=t+t", "End for", "t:=Substring(t;1;31990)",
                  "u:=Insert text(t;\"abcdefghij\";1)", "n:=Text length(u)", "same:=(u=t)",
                  "w:=Replace text(t;\"0\";\"0000\")", "m:=Text length(w)"}),
        0);
    EXPECT_EQ(Text("n"), "31990");
    EXPECT_EQ(Text("same"), "True");
    // Replacing stops before the text would pass 32000 characters.
    EXPECT_LE(std::stoi(Text("m")), kMaxFunctionText);
    EXPECT_GT(std::stoi(Text("m")), 31990);
}

TEST_F(StringFunctionsTest, GermanCollationUppercasesTheSharpSAsSS)
{
    SetCollationMode(kCollationGerman);
    EXPECT_EQ(Evaluate("Uppercase(\"stra\xA7" "e\")"), "STRASSE");
    SetCollationMode(kCollationTables);
}

// Wrong types and counts of arguments are refused by the argument walk
// with its errors, before the function runs.
TEST_F(StringFunctionsTest, WrongArgumentsAreRefused)
{
    const struct {
        const char* expression;
        int16_t error;
    } cases[] = {
        {"Substring(5;1)", kErrArgumentNotExpected},   // a number for a text
        {"Uppercase", kErrCommandNeedsArguments},   // no argument list
        {"Text length(\"a\";\"b\")", kErrLastArgumentNotEnded},   // one argument too many
        {"Replace text(\"a\")", kErrArgumentNotExpected},   // too few arguments
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(c.expression), "error " + std::to_string(c.error)) << c.expression;
}

// A date or a time is written in the form its format number names.
TEST_F(StringFunctionsTest, DatesAndTimesTakeAFormatNumber)
{
    EXPECT_EQ(Evaluate("Value to text(Text to date(\"12/15/2026\");8)"), "2026-12-15T00:00:00");
    EXPECT_EQ(Evaluate("Value to text(Text to time(\"13:05:09\");2)"), "13:05");
}

} // namespace
