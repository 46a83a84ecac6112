// The variable, pointer and method context commands run from method text:
// each row is a few lines and the text the program prints for the variable
// r afterwards, or the language error they raise.
#include "language/commands/MethodContextCommands.h"
#include "language/commands/PointerCommands.h"
#include "language/commands/VariableCommands.h"

#include "language/commands/tests/MethodTextFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VariableCommandsTest_local {

namespace {

using VariableCommandsTest = MethodTextFixture;

struct Case {
    const char* what;
    // The lines run in order as one method; each string is one line of it.
    std::vector<std::string> lines;
    // An error is compared as text too, so one field covers both outcomes.
    const char* expected;   // r as printed, or "error N"
};

// Runs each row as a method of its own and compares one string. Types show up as their numbers,
// for example 1 for a real, 2 for a text, 5 for undefined and 9 for a longint.
TEST_F(VariableCommandsTest, ReportAndChangeVariables)
{
    // Some rows sit on a limit. A name is cut after 31 characters, so the alphabet with ten digits
    // ends in "01234". The index 2147483647 is accepted, and one more gives error 77. Array size
    // doesn't count element 0, so elements 0 to 5 report 5. Clearing an element empties it but
    // keeps the array, while clearing the array makes it undefined. The append row prints "14:7":
    // x became a real array and 7 went to element 1.
    const Case cases[] = {
        {"an undefined variable", {"r:=Is undefined(nothing)"}, "True"},
        {"a cleared variable is undefined", {"x:=5", "Clear variable(x)", "r:=Is undefined(x)"}, "True"},
        {"a cleared variable takes a new type", {"x:=5", "Clear variable(x)", "x:=\"a\"", "r:=Type of(x)"}, "2"},
        {"a real", {"x:=2.5", "r:=Type of(x)"}, "1"},
        {"a text", {"x:=\"abc\"", "r:=Type of(x)"}, "2"},
        {"a boolean", {"x:=(1=1)", "r:=Type of(x)"}, "6"},
        {"a defined variable", {"x:=0", "r:=Is undefined(x)"}, "False"},
        {"a cleared element", {"Real array(x;3)", "x{2}:=4", "Clear variable(x{2})", "r:=x{2}"}, "0"},
        {"a cleared text element", {"Text array(x;2)", "x{1}:=\"a\"", "Clear variable(x{1})", "r:=\"<\"+x{1}+\">\""},
            "<>"},
        {"a cleared element keeps the array", {"Text array(x;2)", "Clear variable(x{1})", "r:=Array size(x)"}, "2"},
        {"a cleared array", {"Real array(x;3)", "Clear variable(x)", "r:=Is undefined(x)"}, "True"},
        {"undefined", {"r:=Type of(nothing)"}, "5"},
        {"a text array", {"Text array(x;3)", "r:=Type of(x)"}, "18"},
        {"a text array's element", {"Text array(x;3)", "r:=Type of(x{2})"}, "2"},
        {"a real array's element", {"Real array(x;3)", "r:=Type of(x{1})"}, "1"},
        {"a pointer", {"x:=Pointer to name(\"y\")", "r:=Type of(x)"}, "23"},
        {"no parameters", {"r:=Count parameters"}, "0"},
        {"a variable pointer is not nil", {"r:=Is nil pointer(Pointer to name(\"y\"))"}, "False"},
        {"an empty name gives nil", {"r:=Is nil pointer(Pointer to name(\"\"))"}, "True"},
        {"no default table gives nil", {"r:=Is nil pointer(Default table pointer)"}, "True"},
        {"a name resolved", {"Resolve pointer(Pointer to name(\"counter\");r;t;f)"}, "counter"},
        {"an index resolved", {"Resolve pointer(Pointer to name(\"counter{12}\");n;r;f)"}, "12"},
        {"no index resolves to -1", {"Resolve pointer(Pointer to name(\"counter\");n;r;f)"}, "-1"},
        {"a variable has no field", {"Resolve pointer(Pointer to name(\"counter\");n;t;r)"}, "0"},
        {"an interprocess name keeps its kind", {"Resolve pointer(Pointer to name(\"<>shared\");r;t;f)"}, "<>shared"},
        {"a name up to 31 characters", {"Resolve pointer(Pointer to name(\"abcdefghijklmnopqrstuvwxyz0123456789\");r;t;f)"},
            "abcdefghijklmnopqrstuvwxyz01234"},
        {"letters in the braces", {"r:=Pointer to name(\"counter{1a}\")"}, "error 77"},
        {"braces not at the end", {"r:=Pointer to name(\"a{1}b\")"}, "error 77"},
        {"empty braces", {"r:=Pointer to name(\"a{}\")"}, "error 77"},
        {"two opening braces", {"r:=Pointer to name(\"a{{1}\")"}, "error 77"},
        {"an index beyond a longint", {"r:=Pointer to name(\"a{2147483648}\")"}, "error 77"},
        {"the largest index", {"Resolve pointer(Pointer to name(\"a{2147483647}\");n;r;f)"}, "2147483647"},
        {"no table outside a structure", {"r:=Table pointer(1)"}, "error 53"},
        {"table 0", {"r:=Table number(0)"}, "error 53"},
        {"a variable pointer is no table", {"r:=Table number(Pointer to name(\"y\"))"}, "error 17"},
        {"a variable pointer has field 0", {"r:=Field pointer(Pointer to name(\"y\"))"}, "0"},
        {"a variable pointer has no field name", {"r:=\"x\"+Field name(Pointer to name(\"y\"))"}, "x"},
        {"no field outside a structure", {"r:=Field name(1;1)"}, "error 53"},
        {"no method name in a formula", {"r:=\"<\"+Current method name+\">\""}, "<>"},
        {"no event outside a form", {"r:=In before phase | In during phase | In after phase"}, "False"},
        {"the size of an array of elements 0 to 5", {"Real array(x;5)", "r:=Array size(x)"}, "5"},
        {"the size of a real", {"x:=2.5", "r:=Array size(x)"}, "error 52"},
        {"a number searched among texts", {"Text array(x;2)", "r:=Find in array(x;2.5)"}, "error 54"},
        {"a text found from a start", {"Text array(x;3)", "x{1}:=\"a\"", "x{3}:=\"a\"", "r:=Find in array(x;\"a\";2)"},
            "3"},
        {"a negative start", {"Text array(x;3)", "x{1}:=\"a\"", "r:=Find in array(x;\"a\";-1)"}, "-1"},
        {"texts counted", {"Text array(x;3)", "x{1}:=\"a\"", "x{3}:=\"a\"", "r:=Count in array(x;\"a\")"}, "2"},
        {"an append makes an array", {"Append to array(x;7)", "r:=Value to text(Type of(x))+\":\"+Value to text(x{1})"}, "14:7"},
        {"a real declared longint", {"x:=2.5", "Longint variables(x)", "r:=x"}, "2"},
        {"a longint declared longint", {"x:=3", "Longint variables(x)", "r:=Type of(x)"}, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share the names x and r. Without this an array or a declared type from one row
        // would change what the next one does, and an old r could pass for a new result.
        ReleaseProcessVariables(CurrentProcessVariables());
        const int16_t error = Run(c.lines);
        // An error wins over r, which may be unset or half way when the method stops.
        const std::string outcome = error != 0 ? "error " + std::to_string(error) : Text("r");
        // Expecting and not asserting lets the remaining rows run after a failure.
        EXPECT_EQ(outcome, c.expected);
    }
}

// Calls the phase test directly with event codes, without a form. Phases may overlap: code 9
// counts as both before and during but not as after, while code 1 is before alone.
TEST_F(VariableCommandsTest, PhasesFollowTheEventCode)
{
    struct Phase {
        int16_t command;
        uint8_t code;
        bool expected;
    };
    // The rows with false matter as much as the others: code 23 isn't before while the third
    // argument is false, code 11 doesn't match the deactivated command, and code 0 isn't during.
    const Phase phases[] = {
        {kCommandInBeforePhase, 9, true}, {kCommandInDuringPhase, 9, true}, {kCommandInAfterPhase, 9, false},
        {kCommandInBeforePhase, 1, true}, {kCommandInDuringPhase, 1, false}, {kCommandInAfterPhase, 3, true},
        {kCommandInBeforePhase, 23, false}, {kCommandInDuringPhase, 23, true}, {kCommandInHeaderPhase, 5, true},
        {kCommandInDetailPhase, 6, true}, {kCommandInBreakPhase, 7, true}, {kCommandIsOutsideCall, 10, true},
        {kCommandIsWindowActivated, 11, true}, {kCommandIsWindowDeactivated, 12, true},
        {kCommandIsWindowDeactivated, 11, false}, {kCommandInDuringPhase, 0, false},
    };
    for (const Phase& p : phases) {
        // The code is a uint8_t, which a stream would print as a character, so it is widened to an
        // int.
        SCOPED_TRACE(testing::Message() << p.command << " at " << int(p.code));
        EXPECT_EQ(EventMatchesPhase(p.command, p.code, false), p.expected);
    }
    // The third argument changes the answer: the same command and code gave false in the table
    // above.
    EXPECT_TRUE(EventMatchesPhase(kCommandInBeforePhase, 23, true));
}

// Needs no method text, so it is a plain TEST without the fixture.
TEST(ReportedTypeTest, ElementTypesOfArrays)
{
    const uint8_t arrays[] = {14, 15, 16, 17, 18, 19, 20, 21, 22};
    // Runs parallel to the array above: position i holds the type of one element of arrays[i],
    // such as 14 with 1 or 18 with 2. A type added to one list needs its partner in the other.
    const uint8_t elements[] = {1, 8, 9, 4, 2, 3, 23, 24, 6};
    // sizeof gives the number of entries because each entry is one byte; a wider element type
    // would make the loop run past the end.
    for (size_t i = 0; i < sizeof arrays; ++i) {
        EXPECT_EQ(ReportedTypeOf(arrays[i], true), elements[i]);
        // Without the element flag an array type is reported as itself.
        EXPECT_EQ(ReportedTypeOf(arrays[i], false), arrays[i]);
    }
    // Not every code passes through unchanged: 10 is reported as 3 although no element is asked
    // for.
    EXPECT_EQ(ReportedTypeOf(10, false), 3);
}

} // namespace

} // namespace VariableCommandsTest_local
