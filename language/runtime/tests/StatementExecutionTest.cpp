/*
 * Tests what a single statement line does: the error code that stops a method, the variable,
 * element or character an assignment reaches, and the conversion of the value on its way there.
 * Most tests build lines from tokens, hand them to Run, and check its result and the variables
 * left behind. The conversion and field tests skip the token lines and pass hand-built cells
 * straight to ConvertForAssignment and FieldValueFor. Process variables outlive a run, so one test
 * can run several methods over the same variables, and the table loop that uses a trace variable
 * has to empty it first.
 */
#include "language/runtime/StatementExecution.h"

#include "language/runtime/tests/InterpreterTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace StatementExecutionTest_local {

namespace {

class StatementExecutionTest : public InterpreterTest {};

// --- statements and their errors ---

struct ErrorCase {
    const char* name;
    // These lines run after a first line that empties t, so the trace holds letters from this case
    // alone.
    std::vector<Line> lines;
    int16_t error;
    const char* trace;   // what ran before the error stopped the method
};

// The Trace lines around a faulty line show where the method stopped: an "a" proves that the lines
// before it ran, and a missing "b" that nothing after it did.
TEST_F(StatementExecutionTest, RuntimeErrorsStopTheMethodWithTheirCodes)
{
    // With the switch on, x{3} on a plain variable names x3 and raises nothing, so the case for an
    // element of a non-array needs it off.
    ElementNameCompatibility = false;
    // Where a case needs a variable, its first line sets it up so that just one thing is wrong.
    // The text index "x" is applied to a real text, so the index is at fault; the index 1 is
    // applied to a number, so there the variable is. Both for cases fail at the loop head, before
    // their body can trace an "f".
    const std::vector<ErrorCase> cases = {
        {"a target without an assignment", {Trace("a"), {Var("x")}, Trace("b")}, kErrStatementTarget, "a"},
        {"a call after a target", {{Var("x"), Call("Nothing")}}, kErrStatementTarget, ""},
        {"a name no command has, called like one",
            {Trace("a"), {Var("ChartGetOption"), Simple(TokOpenParen), Long(1), Simple(TokSemicolon), Long(2),
                             Simple(TokCloseParen)},
                Trace("b")},
            kErrStatementTarget, "a"},
        {"an unresolved name", {Trace("a"), {Unknown("zork")}, Trace("b")}, kErrUnknownName, "a"},
        {"an unknown method", {{Call("Missing")}}, kErrUnknownMethod, ""},
        {"an unknown plug-in command", {{Name(TokPluginCommand, "Plug")}}, kErrUnknownPluginCommand, ""},
        {"a for loop over a constant",
            {{Simple(TokFor), Simple(TokOpenParen), Long(1), Simple(TokSemicolon), Long(1), Simple(TokSemicolon),
                 Long(2), Simple(TokCloseParen)},
                Trace("f"), Keyword(TokEndFor)},
            kErrForVariable, ""},
        {"a for loop over an element",
            {{Simple(TokFor), Simple(TokOpenParen), Var("i"), Simple(TokOpenBrace), Long(1), Simple(TokCloseBrace),
                 Simple(TokSemicolon), Long(1), Simple(TokSemicolon), Long(2), Simple(TokCloseParen)},
                Trace("f"), Keyword(TokEndFor)},
            kErrForVariable, ""},
        {"an element of a variable that is no array",
            {Assign(Var("x"), {Long(1)}), {Var("x"), Simple(TokOpenBrace), Long(3), Simple(TokCloseBrace),
                                              Simple(TokAssign), Long(9)}},
            kErrElementOfNonArray, ""},
        {"a character index that is no number",
            {Assign(Var("s"), {String("abc")}), {Var("s"), Simple(TokOpenCharIndex), String("x"),
                                                   Simple(TokCloseCharIndex), Simple(TokAssign), String("z")}},
            kErrIndexNotNumeric, ""},
        {"a character of a number",
            {Assign(Var("x"), {Long(1)}), {Var("x"), Simple(TokOpenCharIndex), Long(1), Simple(TokCloseCharIndex),
                                              Simple(TokAssign), String("z")}},
            kErrNotAText, ""},
        {"an assignment inside an expression", {Assign(Var("x"), {Long(1), Simple(TokAssign), Long(2)})},
            kErrAssignInExpression, ""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // t keeps its text from the case before, so it is emptied inside the method, ahead of the
        // lines under test.
        std::vector<Line> lines = {Assign(Var("t"), {String("")})};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Run(lines), c.error);
        EXPECT_EQ(TextOf("t"), c.trace);
        // Cleared so that the next case does not start with this one's error.
        LastLanguageError = 0;
    }
}

TEST_F(StatementExecutionTest, AnElementOfANonArrayNamesAnotherVariableWhenAllowed)
{
    // x{3} := 1 sets x3 (and, with the compatibility off, raises 52 too).
    const std::vector<Line> lines = {Assign(Var("x"), {Long(7)}),
        {Var("x"), Simple(TokOpenBrace), Long(3), Simple(TokCloseBrace), Simple(TokAssign), Long(1)}};
    // x holds a longint and no array, so the name and the index are joined: x and 3 give x3.
    EXPECT_EQ(Run(lines), 0);
    EXPECT_EQ(NumberOf("x3"), 1);
    // The old value shows that x was neither overwritten nor turned into an array.
    EXPECT_EQ(NumberOf("x"), 7);
}

TEST_F(StatementExecutionTest, AssignmentsReachTheirTargets)
{
    // A longint array of four elements, current element 0.
    ValueCell array;
    ResetCell(&array);
    SetCellType(&array, kCellLongintArray);
    // The last index is stored, not the count: 3 means elements 0 to 3, which at four bytes each
    // need the 16 bytes allocated below.
    SetCellLong(&array, kCellArrayLastOffset, 3);
    SetCellHandle(&array, kCellArrayBlockOffset, TbNewHandleClear(16));
    Store("a", array);

    // s[[1]] turns hello into Jello, while s[[9]] lies beyond the five characters and is dropped
    // without an error. An assignment to the array without an index moves its current element and
    // leaves the elements alone. r first takes a real and then a text, which a variable without a
    // fixed type accepts.
    EXPECT_EQ(Run({Assign(Var("s"), {String("hello")}),
                  {Var("s"), Simple(TokOpenCharIndex), Long(1), Simple(TokCloseCharIndex), Simple(TokAssign),
                      String("J")},
                  {Var("s"), Simple(TokOpenCharIndex), Long(9), Simple(TokCloseCharIndex), Simple(TokAssign),
                      String("!")},
                  {Var("a"), Simple(TokOpenBrace), Long(2), Simple(TokCloseBrace), Simple(TokAssign), Long(42)},
                  Assign(Var("a"), {Real(2.6)}), Assign(Var("r"), {Real(1.5)}), Assign(Var("r"), {String("now text")}),
                  // A line that is only an expression does nothing.
                  {Long(1), Op(kOpAdd), Long(2)}, {Simple(TokOpenParen), Long(1), Simple(TokCloseParen)}}),
        0);
    EXPECT_EQ(TextOf("s"), "Jello");
    ValueCell* stored = Find(kProcessVariable, "a");
    ASSERT_NE(stored, nullptr);
    int32_t element = 0;
    // Elements count from 0, so element 2 starts at byte 8 of the block. The block is a handle,
    // hence the extra dereference before the offset is added.
    std::memcpy(&element, *CellHandle(stored, kCellArrayBlockOffset) + 2 * 4, 4);
    EXPECT_EQ(element, 42);
    EXPECT_EQ(CellWord(stored, kCellArrayCurrentOffset), 3);   // 2.6 rounded
    EXPECT_EQ(TextOf("r"), "now text");                          // the type follows the value
}

// Elsewhere in these tests -1 stands for "no index", as in PointerTo and in the character index of
// the field cases. An index that a method computes as -1 must not be mistaken for that mark.
TEST_F(StatementExecutionTest, AnIndexOfMinusOneIsNoIndexLeftOut)
{
    // s[[-1]] changes no character (it does not replace the whole text);
    // a{-1} is an element out of range, not the whole array.
    ValueCell array;
    ResetCell(&array);
    SetCellType(&array, kCellLongintArray);
    // Last index 1 means two elements, 0 and 1, in the 8 bytes below.
    SetCellLong(&array, kCellArrayLastOffset, 1);
    SetCellHandle(&array, kCellArrayBlockOffset, TbNewHandleClear(8));
    Store("a", array);
    // The index is written as a minus and a 1, so the value -1 appears only once the expression
    // has been evaluated.
    EXPECT_EQ(Run({Assign(Var("s"), {String("abc")}),
                  {Var("s"), Simple(TokOpenCharIndex), Op(kOpSubtract), Long(1), Simple(TokCloseCharIndex),
                      Simple(TokAssign), String("x")}}),
        0);
    EXPECT_EQ(TextOf("s"), "abc");
    // Unlike a character index out of range, which is ignored, an element index out of range
    // raises an error.
    EXPECT_EQ(Run({{Var("a"), Simple(TokOpenBrace), Op(kOpSubtract), Long(1), Simple(TokCloseBrace), Simple(TokAssign),
                  Long(5)}}),
        53);
    // The refused assignment must not have replaced the array by the number 5.
    EXPECT_EQ(CellType(Find(kProcessVariable, "a")), kCellLongintArray);
}

// A Pointer value to a process variable.
ValueCell PointerTo(const std::string& name, int32_t index = -1)
{
    ValueCell cell;
    ResetCell(&cell);
    // The record starts zeroed, so the bytes not written below stay 0.
    Handle record = TbNewHandleClear(kPointerTargetSize);
    (*record)[0] = 1;
    (*record)[1] = char(kProcessVariable);
    (*record)[kPointerTargetNameOffset] = char(name.size());
    // The name is a Pascal string: the length byte set above, then the characters with no
    // terminator.
    std::memcpy(*record + kPointerTargetNameOffset + 1, name.data(), name.size());
    // The default -1 makes the pointer designate the variable itself and no element of it.
    std::memcpy(*record + kPointerTargetIndexOffset, &index, sizeof index);
    SetCellType(&cell, kCellPointer);
    SetCellHandle(&cell, kCellPointerHandleOffset, record);
    return cell;
}

TEST_F(StatementExecutionTest, PointersDesignateTheTargetsTheyHold)
{
    // p points to x and q to p. The pointer holds a name, so x needs no value yet when the pointer
    // is made.
    Store("p", PointerTo("x"));
    Store("q", PointerTo("p"));
    // The method gives a pointer as its result.
    const Method give({Assign(Parameter(0), {Var("p")})});
    // Parameter 0 is the method's result, so calling Give yields the pointer stored in p.
    Define("Give", give);
    EXPECT_EQ(Run({{Var("p"), Simple(TokDereference), Simple(TokAssign), Long(5)}}), 0);
    // This test gives x no value beforehand; the assignment through the pointer does.
    EXPECT_EQ(NumberOf("x"), 5);
    // A chain: q points to p, which points to x.
    EXPECT_EQ(Run({{Var("q"), Simple(TokDereference), Simple(TokDereference), Simple(TokAssign), Long(6)}}), 0);
    EXPECT_EQ(NumberOf("x"), 6);
    // A call may begin a target when a dereference follows it, because its result then says where
    // to store.
    EXPECT_EQ(Run({{Call("Give"), Simple(TokDereference), Simple(TokAssign), Long(7)}}), 0);
    EXPECT_EQ(NumberOf("x"), 7);
    // After a variable that holds no pointer the dereference is read over:
    // the variable itself is the target.
    EXPECT_EQ(Run({{Var("x"), Simple(TokDereference), Simple(TokAssign), Long(8)}}), 0);
    EXPECT_EQ(NumberOf("x"), 8);
}

// Contrast with r in AssignmentsReachTheirTargets, which changed from real to text: a variable
// stored with StoreFixed keeps its type, so a value is converted to it or refused.
TEST_F(StatementExecutionTest, TypedVariablesConvertOrRefuse)
{
    ValueCell number;
    ResetCell(&number);
    SetCellType(&number, kCellLongint);
    StoreFixed("n", number);
    ValueCell text;
    ResetCell(&text);
    // A Pascal string whose length byte is 0, which makes an empty text.
    PStringToTextValue(reinterpret_cast<const unsigned char*>("\0"), &text);
    StoreFixed("s", text);
    EXPECT_EQ(Run({Assign(Var("n"), {Long(1)}), Assign(Var("n"), {Real(7.6)}), Assign(Var("s"), {String("x")})}), 0);
    ValueCell* n = Find(kProcessVariable, "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(CellType(n), kCellLongint);
    // 7.6 is rounded to 8 and not cut to 7.
    EXPECT_EQ(CellLong(n, kCellValueOffset), 8);
    EXPECT_EQ(Run({Assign(Var("n"), {String("text")})}), kErrCannotConvert);
    // A refused conversion leaves the earlier value in place.
    EXPECT_EQ(CellLong(Find(kProcessVariable, "n"), kCellValueOffset), 8);
}

// Calls the conversion directly, with one cell as the value and another as the typed destination.
// The destination's type must survive both outcomes, and the value cell is used up in both.
TEST_F(StatementExecutionTest, ConvertForAssignmentFollowsTheDestinationsType)
{
    struct ConvertCase {
        const char* name;
        uint8_t destination;
        uint8_t value;
        double number;
        bool converts;
        // For a refused conversion this is what the destination held before the call, or 0 for the
        // date, whose content is not read.
        double expected;
    };
    // The two halves show how ties are rounded: 2.5 gives 2 and 3.5 gives 4, so a tie goes to the
    // even neighbour. A real stored into 64 bits gives 0 whatever its size here, and still counts
    // as converted.
    const std::vector<ConvertCase> cases = {
        {"real from longint", kCellReal, kCellLongint, 5, true, 5},
        {"real from time", kCellReal, kCellTime, 60, true, 60},
        {"longint from real, rounded", kCellLongint, kCellReal, 2.5, true, 2},
        {"time from real", kCellTime, kCellReal, 3.5, true, 4},
        {"long64 from real gives 0", kCellLong64, kCellReal, 3.5, true, 0},
        {"real from boolean refused", kCellReal, kCellBoolean, 1, false, 9},
        {"date from longint refused", kCellDate, kCellLongint, 1, false, 0},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        LastLanguageError = 0;
        ValueCell destination;
        ResetCell(&destination);
        SetCellType(&destination, c.destination);
        // The 9 is a marker: a successful conversion has to overwrite it, and the refused Boolean
        // has to leave it.
        if (c.destination == kCellReal)
            SetCellReal(&destination, kCellValueOffset, 9);
        ValueCell value;
        ResetCell(&value);
        SetCellType(&value, c.value);
        // The value is written in the layout of its type: a real as a double, a Boolean as one
        // byte, the others as a 32-bit number.
        if (c.value == kCellReal)
            SetCellReal(&value, kCellValueOffset, c.number);
        else if (c.value == kCellBoolean)
            value.bytes[kCellValueOffset] = 1;
        else
            SetCellLong(&value, kCellValueOffset, int32_t(c.number));
        EXPECT_EQ(ConvertForAssignment(&value, &destination, nullptr), c.converts);
        EXPECT_EQ(LastLanguageError, c.converts ? 0 : kErrCannotConvert);
        EXPECT_EQ(CellType(&destination), c.destination);
        // For a 64-bit destination the two halves are combined with OR, which is 0 only if both
        // are 0; that suffices because 0 is the one result expected there. A date leaves this at
        // 0, so for it the type check above is what counts.
        double got = 0;
        if (c.destination == kCellReal)
            got = CellReal(&destination, kCellValueOffset);
        else if (c.destination == kCellLong64)
            got = double(CellLong(&destination, kCellValueOffset) | CellLong(&destination, kCellValueOffset + 4));
        else if (c.destination != kCellDate)
            got = CellLong(&destination, kCellValueOffset);
        EXPECT_EQ(got, c.expected);
        // The value cell ends undefined after a refusal too, so a caller cannot use it again
        // afterwards.
        EXPECT_EQ(CellType(&value), kCellUndefined);
    }
    // The last case is a refusal, and its error would otherwise outlive the loop.
    LastLanguageError = 0;
}

// --- fields ---

ValueCell TextCell(const std::string& text)
{
    ValueCell cell;
    ResetCell(&cell);
    // One length byte and up to 255 characters, so the text passed in must not be longer than
    // that.
    unsigned char string[256];
    string[0] = uint8_t(text.size());
    std::memcpy(string + 1, text.data(), text.size());
    PStringToTextValue(string, &cell);
    return cell;
}

ValueCell NumberCell(uint8_t type, double value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    // Types other than real and Boolean are cut to a 32-bit number, so the value must fit one;
    // fractions survive only in a real.
    if (type == kCellReal)
        SetCellReal(&cell, kCellValueOffset, value);
    else if (type == kCellBoolean)
        cell.bytes[kCellValueOffset] = value != 0 ? 1 : 0;
    else
        SetCellLong(&cell, kCellValueOffset, int32_t(value));
    return cell;
}

ValueCell DataCell(uint8_t type, int32_t size)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    // The size is kept in the cell as well as in the handle. The content stays zero, since
    // Describe reports nothing but the size.
    SetCellLong(&cell, kCellDataSizeOffset, size);
    SetCellHandle(&cell, kCellDataHandleOffset, TbNewHandleClear(size));
    return cell;
}

// Puts type and value into one string, so a table row can check both with a single comparison.
// Types without a case print their number, which is how a result cell that received nothing shows
// up as "type 5".
std::string Describe(const ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellText: {
        unsigned char string[256];
        ValueToPString(cell, string);
        return "text " + std::string(reinterpret_cast<const char*>(string + 1), string[0]);
    }
    case kCellReal:
        return "real " + std::to_string(CellReal(cell, kCellValueOffset));
    case kCellInteger:
        return "integer " + std::to_string(CellWord(cell, kCellValueOffset));
    case kCellLongint:
        return "longint " + std::to_string(CellLong(cell, kCellValueOffset));
    case kCellTime:
        return "time " + std::to_string(CellLong(cell, kCellValueOffset));
    // Prints one 32-bit half of the value, enough for the expected 0.
    case kCellLong64:
        return "long64 " + std::to_string(CellLong(cell, kCellValueOffset));
    case kCellBoolean:
        return "boolean " + std::to_string(cell->bytes[kCellValueOffset]);
    case kCellPicture:
    case kCellBlob:
        return std::string(CellType(cell) == kCellBlob ? "blob " : "picture ")
            + std::to_string(CellLong(cell, kCellDataSizeOffset));
    default:
        return "type " + std::to_string(CellType(cell));
    }
}

TEST_F(StatementExecutionTest, FieldsTakeWhatTheirTypeStores)
{
    struct FieldCase {
        const char* name;
        ValueCell value;
        int16_t type;
        // The declared length matters for the alpha cases; the other types pass 0.
        int16_t length;
        // -1 replaces the whole field; other values are a character position counted from 1.
        int32_t characterIndex;
        // 0 means a value was produced and kErrFieldValue that the types do not match. -1 means
        // nothing is to be stored although no error is reported.
        int16_t result;
        std::string stored;
    };
    // The field's present text, needed when just one character is replaced. "Zed" at position 2 of
    // "abcdef" gives its first letter alone: "aZcdef". Position 9 lies beyond the six characters
    // and stores nothing.
    const ValueCell current = TextCell("abcdef");
    // Integers keep the low 16 bits: 65537.4 is rounded to 65537, which leaves 1, and 65539 leaves
    // 3. The rules are not symmetric: an integer field takes a Boolean but refuses a time, while a
    // longint field takes the time.
    std::vector<FieldCase> cases = {
        {"real into real", NumberCell(kCellReal, 2.5), kFieldReal, 0, -1, 0, "real 2.500000"},
        {"real into integer, rounded to 16 bits", NumberCell(kCellReal, 65537.4), kFieldInteger, 0, -1, 0,
            "integer 1"},
        {"real into time, rounded", NumberCell(kCellReal, 7.5), kFieldTime, 0, -1, 0, "time 8"},
        {"real into 64 bits gives 0", NumberCell(kCellReal, 7.5), kFieldLong64, 0, -1, 0, "long64 0"},
        {"real into alpha refused", NumberCell(kCellReal, 1), kFieldAlpha, 20, -1, kErrFieldValue, "type 5"},
        {"longint into integer keeps 16 bits", NumberCell(kCellLongint, 65539), kFieldInteger, 0, -1, 0,
            "integer 3"},
        {"longint into real", NumberCell(kCellLongint, 4), kFieldReal, 0, -1, 0, "real 4.000000"},
        {"time into integer refused", NumberCell(kCellTime, 60), kFieldInteger, 0, -1, kErrFieldValue, "type 5"},
        {"time into longint", NumberCell(kCellTime, 60), kFieldLongint, 0, -1, 0, "longint 60"},
        {"boolean into integer", NumberCell(kCellBoolean, 1), kFieldInteger, 0, -1, 0, "integer 1"},
        {"boolean into text refused", NumberCell(kCellBoolean, 1), kFieldText, 0, -1, kErrFieldValue, "type 5"},
        {"text cut to the alpha length", TextCell(std::string(100, 'x')), kFieldAlpha, 20, -1, 0,
            "text " + std::string(20, 'x')},
        {"text into a text field", TextCell("long text"), kFieldText, 0, -1, 0, "text long text"},
        {"one character of an alpha field", TextCell("Zed"), kFieldAlpha, 20, 2, 0, "text aZcdef"},
        {"a character beyond the field stores nothing", TextCell("Z"), kFieldText, 0, 9, -1, "type 5"},
        {"text into a date refused", TextCell("x"), kFieldDate, 0, -1, kErrFieldValue, "type 5"},
        {"a large picture counts as -1", DataCell(kCellPicture, 40000), kFieldPicture, 0, -1, 0, "picture -1"},
        {"a small BLOB keeps its size", DataCell(kCellBlob, 10), kFieldBlob, 0, -1, 0, "blob 10"},
        {"a BLOB into a picture refused", DataCell(kCellBlob, 10), kFieldPicture, 0, -1, kErrFieldValue, "type 5"},
        {"a pointer stores nothing", NumberCell(kCellPointer, 0), kFieldLongint, 0, -1, -1, "type 5"},
    };
    for (FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResolvedField field;
        field.field = 1;
        field.type = c.type;
        field.declaredLength = c.length;
        // Not reset here: FieldValueFor has to leave it readable even when it refuses, because
        // Describe looks at it in every case.
        ValueCell out;
        EXPECT_EQ(FieldValueFor(&c.value, field, c.characterIndex, &current, &out), c.result);
        EXPECT_EQ(Describe(&out), c.stored);
        // Result and input are released separately, so they must not share storage once the call
        // has returned.
        ClearValue(&out);
        ClearValue(&c.value);
    }
    // ClearValue needs a cell it can change and current is const, so a copy is handed over for
    // release.
    ValueCell owned = current;
    ClearValue(&owned);
}

} // namespace

} // namespace StatementExecutionTest_local
