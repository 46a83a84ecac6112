// The string functions run from method text: each row is one expression
// and the text the program prints for its value. Texts are Mac Roman:
// "\xCE" is the capital OE ligature, "\xCF" its small letter, "\xDB" the
// euro sign, "\x80" A with diaeresis and "\x8A" its small letter.
#include "language/commands/StringFunctions.h"

#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/CodeCalls.h"

#include "framework/core/DoubleByteScript.h"
#include "framework/core/TextCompare.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbScript.h"

#include <gtest/gtest.h>

namespace StringFunctionsTest_local {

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
        {"Value to text(True)", "1"},
        {"Value to text(False)", "0"},
        {"Value to text(2<3)", "1"},
        {"Value to text(True;\"##0.00\")", "1.00"},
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

// Convert character set: the text; the target form with the case
// modifiers (32768 upper, 16384 lower, 254 the case alone); the mask of
// the characters to convert (-1 all). The command's syntax takes the two
// numbers as texts. A Roman system changes case only: it has no two-byte forms.
TEST_F(StringFunctionsTest, RomanTextsChangeCaseThroughTheSystemScript)
{
    const Case cases[] = {
        {"Convert character set(\"abc\";\"33022\";\"-1\")", "ABC"},
        {"Convert character set(\"ABC\";\"16638\";\"-1\")", "abc"},
        {"Convert character set(\"\x8A b\";\"33022\";\"-1\")", "\x80 B"},
        {"Convert character set(\"\x8A b\";\"33022\";\"1\")", "\x8A B"},   // one-byte Roman letters only
        {"Convert character set(\"\x8A b\";\"33022\";\"2\")", "\x80 b"},   // the script's own letters only
        {"Convert character set(\"abc\";\"0\";\"-1\")", "abc"},
        {"Convert character set(\"abc\";\"3\";\"-1\")", ""},   // no two-byte forms
        {"Convert character set(\"abc\";\"4\";\"-1\")", ""},   // a form the layer does not know
        {"Convert character set(\"\";\"33022\";\"-1\")", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
}

// Under a double-byte system script (Shift-JIS here) the functions keep
// two-byte characters whole: the second byte 0x61 of the character 0x8A61
// is not the letter a. 0x8260 and 0x8261 are the two-byte A and B, 0x8281
// the two-byte a, 0x8140 the two-byte space.
TEST_F(StringFunctionsTest, DoubleByteTextsKeepTheirCharactersWhole)
{
    const int16_t savedScript = TbGetScriptVariable(kTbScriptSysScript);
    TbSetScriptVariable(kTbScriptSysScript, kTbScriptJapanese);
    DoubleByteScriptFlag = 1;
    const Case cases[] = {
        {"Uppercase(\"ab\"+Character(35425))", "AB\x8A\x61"},
        {"Lowercase(\"AB\"+Character(35425))", "ab\x8A\x61"},
        {"Character code(Character(33376))", "33376"},
        {"Character code(\"A\"+Character(33376))", "65"},
        {"Character code(\"\")", "0"},
        {"Text length(Character(33376))", "2"},
        {"Text length(Character(65))", "1"},
        {"Convert character set(\"AB 1\";\"3\";\"-1\")", "\x82\x60\x82\x61\x81\x40\x82\x50"},
        {"Convert character set(Character(33376)+\"b\"+Character(35425);\"0\";\"-1\")", "Ab\x8A\x61"},
        {"Convert character set(\"ab\";\"32771\";\"-1\")", "\x82\x60\x82\x61"},
        {"Convert character set(Character(33409);\"32768\";\"-1\")", "A"},
        {"Convert character set(Character(33409)+\"b\";\"33022\";\"-1\")", "\x82\x60" "B"},
        {"Convert character set(Character(33376)+\"a\";\"0\";\"1\")", "\x82\x60" "a"},   // one-byte ones only: nothing to do
        {"Convert character set(\"a\";\"4\";\"-1\")", ""},   // the kana forms are not converted
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
    DoubleByteScriptFlag = 0;
    TbSetScriptVariable(kTbScriptSysScript, savedScript);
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

} // namespace StringFunctionsTest_local
