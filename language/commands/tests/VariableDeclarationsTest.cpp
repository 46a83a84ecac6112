// The declaration commands run from method text: each row is a few lines
// and the text the program prints for r afterwards, or the language error
// they raise.
#include "language/commands/VariableDeclarations.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/CodeBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VariableDeclarationsTest_local {

namespace {

// Adds parameters to the method text fixture: RunLines tokenizes the lines, lays out the parameter
// cells, runs the method and turns the outcome into one string.
class VariableDeclarationsTest : public MethodTextFixture {
protected:
    // The lines as a method called with the given parameters (Reals);
    // "error N" or r's text.
    std::string RunLines(const std::vector<std::string>& lines, const std::vector<double>& parameters = {})
    {
        // Variables are released at the start and not at the end, so a test can still read them
        // with Text after RunLines returns.
        ReleaseProcessVariables(CurrentProcessVariables());
        // Owns the tokenized lines. The code block holds bare handles to them, so this vector has
        // to live until the method has run.
        std::vector<OwnedHandle> blocks;
        OwnedHandle code(TbNewHandleClear(int32_t(lines.size() * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            blocks.push_back(TokenizeTextForTable(nullptr, lines[i].data(), int16_t(lines[i].size())));
            Handle line = blocks.back().Get();
            // The code block is dereferenced anew for each line, because tokenizing allocates and
            // a relocatable block may have moved since the last turn.
            std::memcpy(*code.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        // One cell more than there are parameters: $1 lives in cell 1, and cell 0 is left zeroed.
        OwnedHandle cells(TbNewHandleClear(int32_t((parameters.size() + 1) * sizeof(ValueCell))));
        for (size_t i = 0; i < parameters.size(); ++i) {
            ValueCell* cell = reinterpret_cast<ValueCell*>(*cells.Get()) + i + 1;
            ResetCell(cell);
            SetCellType(cell, kCellReal);
            SetCellReal(cell, kCellValueOffset, parameters[i]);
        }
        LastLanguageError = 0;
        // The line count is passed negated, so three lines give -3. Without parameters the cell
        // handle is null.
        RunMethodOrFormula(code.Get(), int16_t(-int32_t(lines.size())), int16_t(parameters.size()),
            parameters.empty() ? nullptr : cells.Get(), 1);
        // Releases what the parameter cells hold before their block goes away. This comes before
        // the error check so that a failing method is tidied up too.
        for (size_t i = 0; i < parameters.size(); ++i)
            ClearValue(reinterpret_cast<ValueCell*>(*cells.Get()) + i + 1);
        if (LastLanguageError != 0)
            return "error " + std::to_string(LastLanguageError);
        return Text("r");
    }
};

struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* expected;   // r as printed, or "error N"
};

// All rows run with the parameters 2.5, 4.2 and 5.5, though just the last row reads one. A
// declaration first converts the value that is there and then fixes the type for later
// assignments.
TEST_F(VariableDeclarationsTest, DeclaredVariablesTakeTheirTypeAndKeepIt)
{
    // Rounding goes to the nearest longint with ties to even: 2.5 gives 2, 3.5 gives 4 and 7.6
    // gives 8. A value that can't be converted becomes the empty value of the new type, so the
    // text "12" turns into 0, and x+y is 1.5 because y became 0. Later assignments convert between
    // numbers but raise error 54 between text and number. In the interprocess names the hex escape
    // ends at the s; a name starting with a digit or a letter from a to f would be swallowed by
    // it.
    const Case cases[] = {
        // Conversion to the declared type.
        {"a real becomes a longint, ties to even", {"x:=2.5", "Longint variables(x)", "r:=x"}, "2"},
        {"the longint's type", {"x:=2.5", "Longint variables(x)", "r:=Type of(x)"}, "9"},
        {"3.5 rounds up to even", {"x:=3.5", "Longint variables(x)", "r:=x"}, "4"},
        {"an integer declaration gives a longint", {"x:=7.2", "Integer variables(x)", "r:=Type of(x)"}, "9"},
        {"an undefined variable becomes a longint", {"Longint variables(x)", "r:=Type of(x)"}, "9"},
        {"an undefined variable becomes 0", {"Longint variables(x)", "r:=x"}, "0"},
        {"a text becomes a longint 0", {"x:=\"12\"", "Longint variables(x)", "r:=x"}, "0"},
        {"a longint becomes a real", {"Longint variables(x)", "x:=7", "Real variables(x)", "r:=x"}, "7"},
        {"the real's type", {"Longint variables(x)", "x:=7", "Real variables(x)", "r:=Type of(x)"}, "1"},
        {"a real becomes a time", {"x:=61.4", "Time variables(x)", "r:=Type of(x)"}, "11"},
        {"a number becomes an empty text", {"x:=5", "Text variables(x)", "r:=\"<\"+x+\">\""}, "<>"},
        {"the text's type", {"x:=5", "Text variables(x)", "r:=Type of(x)"}, "2"},
        {"a text is cut to the string's capacity", {"x:=\"abcdef\"", "String variables(3;x)", "r:=x"}, "abc"},
        {"the string's type", {"x:=\"abcdef\"", "String variables(3;x)", "r:=Type of(x)"}, "24"},
        {"a fixed string becomes a text",
            {"String variables(5;x)", "x:=\"hello there\"", "Text variables(x)", "r:=x+\"/\""}, "hello/"},
        {"a capacity of 0 is refused", {"String variables(0;x)"}, "error 54"},
        {"a capacity beyond the cell is refused", {"String variables(256;x)"}, "error 54"},
        {"a boolean is false", {"x:=3", "Boolean variables(x)", "r:=x"}, "False"},
        {"a boolean", {"x:=3", "Boolean variables(x)", "r:=Type of(x)"}, "6"},
        {"a date", {"Date variables(x)", "r:=Type of(x)"}, "4"},
        {"a pointer", {"Pointer variables(x)", "r:=Type of(x)"}, "23"},
        {"a pointer is nil", {"Pointer variables(x)", "r:=Is nil pointer(x)"}, "True"},
        {"a picture", {"Picture variables(x)", "r:=Type of(x)"}, "3"},
        {"a blob", {"BLOB variables(x)", "r:=Type of(x)"}, "30"},
        {"a long integer", {"x:=4.5", "Long integer variables(x)", "r:=Type of(x)"}, "25"},
        {"several variables", {"x:=1.5", "y:=\"a\"", "Real variables(x;y)", "r:=x+y"}, "1.5"},
        {"a value of the type is left alone", {"x:=2.75", "Real variables(x)", "r:=x"}, "2.75"},
        // The fixed type afterwards.
        {"a declared longint converts a real", {"Longint variables(x)", "x:=7.6", "r:=x"}, "8"},
        {"and stays a longint", {"Longint variables(x)", "x:=7.6", "r:=Type of(x)"}, "9"},
        {"a declared text refuses a number", {"Text variables(x)", "x:=5"}, "error 54"},
        {"a local variable", {"$x:=2.5", "Longint variables($x)", "r:=$x"}, "2"},
        {"a declared local refuses a text", {"$x:=2.5", "Longint variables($x)", "$x:=\"a\""}, "error 54"},
        // The lozenge (0xD7 in the program's character set) starts an
        // interprocess name.
        {"an interprocess variable",
            {"\xD7sharedNumber:=2.5", "Longint variables(\xD7sharedNumber)", "r:=\xD7sharedNumber"}, "2"},
        {"a declared interprocess variable refuses a number", {"\xD7sharedText:=1",
            "Text variables(\xD7sharedText)", "\xD7sharedText:=4"}, "error 54"},
        {"an undeclared variable changes its type", {"x:=1", "x:=\"abc\"", "r:=Type of(x)"}, "2"},
        {"a declared longint refuses a text", {"Longint variables(x)", "x:=\"abc\""}, "error 54"},
        // A parameter reaches the command as its value: nothing changes.
        {"a parameter passed by value", {"Longint parameters($1)", "r:=$1"}, "2.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunLines(c.lines, {2.5, 4.2, 5.5}), c.expected) << c.what;
    }
}

// Without a scheduler there is no process 1: numbers that name none of
// this client's processes (0, beyond the count, a server's negative one)
// change nothing and raise nothing.
TEST_F(VariableDeclarationsTest, OtherProcessesThatDoNotExistAreLeftAlone)
{
    // r starts at 1 in each row, so a 5 from a set or a 3 from a get would show that some process
    // was reached after all.
    const Case cases[] = {
        {"set in process 0", {"r:=1", "Set process variables(0;r;5)"}, "1"},
        {"set beyond the count", {"r:=1", "Set process variables(99;r;5)"}, "1"},
        {"set in a server process", {"r:=1", "Set process variables(-2;r;5)"}, "1"},
        {"get from process 0", {"v:=3", "r:=1", "Get process variables(0;v;r)"}, "1"},
        {"get from beyond the count", {"v:=3", "r:=1", "Get process variables(99;v;r)"}, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunLines(c.lines), c.expected) << c.what;
}

// Looks at the variable after the error: the refused text must neither replace the value nor empty
// it.
TEST_F(VariableDeclarationsTest, ARefusedAssignmentLeavesTheDeclaredVariable)
{
    EXPECT_EQ(RunLines({"Longint variables(x)", "x:=3", "x:=\"abc\""}), "error 54");
    // Still readable here because RunLines doesn't release the variables until its next call.
    EXPECT_EQ(Text("x"), "3");
    // Declared again as a real: converted, and the new type is the fixed one.
    EXPECT_EQ(RunLines({"Longint variables(x)", "x:=3", "Real variables(x)", "x:=\"abc\""}), "error 54");
    // Converted from longint to real, 3 still prints as "3"; the error above shows that the real
    // type is now the fixed one.
    EXPECT_EQ(Text("x"), "3");
}

// A parameter reference (what the argument walk gives for parameters of
// compiled code) is declared in place in the running call's cells.
TEST_F(VariableDeclarationsTest, ParameterReferencesAreDeclaredInPlace)
{
    // One call of the command against the same three parameters: 2.5, 4.2 and the text "ab".
    struct ParameterCase {
        const char* what;
        int16_t command;
        std::vector<int16_t> arguments;   // parameter numbers (after a capacity of 2 for strings)
        const char* expected;             // each parameter as type:value, then its second byte
    };
    // A positive number names one parameter, and a negative one means from there to the last: -2
    // declares the second and third, so 4.2 becomes 4 and "ab" becomes 0. Number 4 is beyond the
    // count of 3 and changes nothing. The last figure of each group is 1 where a parameter was
    // declared, even if its value already had the type, and 0 elsewhere.
    const ParameterCase cases[] = {
        {"the first", kCommandLongintVariables, {1}, "9:2:1 1:4.2:0 2:ab:0 "},
        {"from the second on", kCommandLongintVariables, {-2}, "1:2.5:0 9:4:1 9:0:1 "},
        {"beyond the count", kCommandLongintVariables, {4}, "1:2.5:0 1:4.2:0 2:ab:0 "},
        {"a text left alone is still declared", kCommandTextVariables, {3}, "1:2.5:0 1:4.2:0 2:ab:1 "},
        {"a string of capacity 1", kCommandStringVariables, {3}, "1:2.5:0 1:4.2:0 24:a:1 "},
        {"a real from a real", kCommandRealVariables, {1, 2}, "1:2.5:1 1:4.2:1 2:ab:0 "},
    };
    for (const ParameterCase& c : cases) {
        // Four cells for three parameters, as the numbering starts at cell 1.
        OwnedHandle cells(TbNewHandleClear(int32_t(4 * sizeof(ValueCell))));
        ValueCell* parameter = reinterpret_cast<ValueCell*>(*cells.Get());
        for (int i = 0; i < 4; ++i)
            ResetCell(parameter + i);
        SetCellType(parameter + 1, kCellReal);
        SetCellReal(parameter + 1, kCellValueOffset, 2.5);
        SetCellType(parameter + 2, kCellReal);
        SetCellReal(parameter + 2, kCellValueOffset, 4.2);
        const unsigned char ab[] = {2, 'a', 'b'};
        PStringToTextValue(ab, parameter + 3);
        MethodFrame call;
        // Cell 0 isn't counted.
        call.parameterCount = 3;
        // The call borrows the handle; cells keeps ownership and outlives it.
        call.parameterCells = cells.Get();

        // Owns the bytes that the frame's argument pointers refer to, so it has to stay alive
        // until the command returns.
        std::vector<std::vector<uint8_t>> records;
        // The string declaration expects its capacity as the first argument, passed by value in a
        // full cell, with the references after it.
        if (c.command == kCommandStringVariables) {
            std::vector<uint8_t> capacity(sizeof(ValueCell), 0);
            ValueCell* cell = reinterpret_cast<ValueCell*>(capacity.data());
            ResetCell(cell);
            SetCellType(cell, kCellLongint);
            // A capacity of 1 cuts "ab" to "a", which is the 24:a:1 in the table.
            SetCellLong(cell, kCellValueOffset, 1);
            records.push_back(capacity);
        }
        for (const int16_t k : c.arguments) {
            // A reference record carries no value, just the token kind, the reference flag and the
            // parameter number as a 16-bit word at byte 2.
            std::vector<uint8_t> record(kArgReferenceSize, 0);
            record[kArgTokenKindOffset] = TokParameter;
            record[kArgReferenceFlagOffset] = kArgIsReference;
            std::memcpy(record.data() + 2, &k, sizeof k);
            records.push_back(record);
        }
        std::vector<void*> arguments;
        // The loop goes by reference on purpose: a copied record would be destroyed at the end of
        // its turn and leave a dangling pointer in the list.
        for (auto& record : records)
            arguments.push_back(record.data());
        ValueCell result;
        ResetCell(&result);
        CommandFrame frame;
        frame.commandNumber = c.command;
        // The frame gets a valid, empty result cell, which this test doesn't look at afterwards.
        frame.result = &result;
        frame.callFrame = &call;
        frame.arguments = arguments.data();
        frame.argumentCount = int16_t(arguments.size());
        LastLanguageError = 0;
        CmdDeclareVariables(&frame);
        EXPECT_EQ(LastLanguageError, 0) << c.what;

        std::string got;
        // The cells are dereferenced again because the command may allocate and so move the block;
        // the earlier pointer could be stale.
        parameter = reinterpret_cast<ValueCell*>(*cells.Get());
        for (int i = 1; i <= 3; ++i) {
            unsigned char text[256];
            ValueToText(parameter + i, -1, text, sizeof text, 0);
            // ValueToText writes a Pascal string, so text[0] is the length and the characters
            // start at text + 1.
            got += std::to_string(CellType(parameter + i)) + ":"
                + std::string(reinterpret_cast<const char*>(text + 1), text[0]) + ":"
                + std::to_string(parameter[i].bytes[kCellArgumentKindOffset]) + " ";
            // Each cell is cleared once its text has been taken, since a text parameter owns a
            // block that freeing the cells wouldn't release.
            ClearValue(parameter + i);
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

} // namespace

} // namespace VariableDeclarationsTest_local
