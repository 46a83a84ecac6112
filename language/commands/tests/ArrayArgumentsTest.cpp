/*
 * Exercises the array-argument helpers directly on hand-built call frames, without running method
 * text. A test seeds named variables, wraps one in a one-argument frame, counts or prepares the
 * array, sets elements and stores the result back. String arrays travel through one shared scratch
 * cell, so the calls must run as prepare, set or append, then store; numeric arrays use a cell the
 * caller supplies. Errors are read from the global LastLanguageError. A derived fixture makes the
 * runtime believe compiled code is active, where a variable's declared kind limits what it may
 * become.
 */
#include "language/commands/ArrayArguments.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"
#include "language/commands/tests/CommandTestSupport.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ArrayArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterValueCellServices();
        // The error is a global, so a code left by an earlier test would spoil the checks for 0.
        LastLanguageError = 0;
    }
    void TearDown() override
    {
        LastLanguageError = 0;
        // Checked after each test: a helper that borrows the shared variable cell has to leave it
        // undefined again. The scratch cell is only reset, since the array it refers to still
        // belongs to the variable.
        EXPECT_EQ(CellType(VariableValueCell()), kCellUndefined);
        ResetCell(ScratchCell());   // a count leaves the variable's own array there
    }
    TestFrame VariableFrame(const std::string& name, int32_t index = -1)
    {
        std::vector<TestArgument> arguments;
        arguments.push_back(TestArgument::Variable(name, index));
        return TestFrame(std::move(arguments));
    }
    TestVariables fVariables;
};

// Builds a Pascal string, so "xy" becomes the bytes 2, 'x', 'y'. The one static buffer is
// overwritten by the next call, so a result must be used up before P is called again. The length
// byte limits the text to 255 characters; 256 would wrap to an empty string.
const unsigned char* P(const char* text)
{
    static unsigned char buffer[256];
    buffer[0] = uint8_t(std::strlen(text));
    std::memcpy(buffer + 1, text, buffer[0]);
    return buffer;
}

// Reads elements 0 to last inclusive, so a count of 2 returns three strings.
std::vector<std::string> ScratchStrings(int32_t last)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i <= last; ++i) {
        unsigned char text[256];
        GetScratchArrayString(i, text);
        out.push_back(TextOf(text));
    }
    return out;
}

TEST_F(ArrayArgumentsTest, StringArrayCountsAndElements)
{
    fVariables.SetTextArray("t", {"", "one", "two"});
    fVariables.SetStringArray("s", 4, {"", "abc"});
    fVariables.SetLongint("n", 3);
    struct Case {
        const char* name;
        int32_t count;
    };
    // The count is the last index, not the number of stored strings: "t" holds three strings with
    // element 0 and counts 2. The result -1 marks a variable that holds no string array or does
    // not exist.
    const Case cases[] = {{"t", 2}, {"s", 1}, {"n", -1}, {"unknown", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame frame = VariableFrame(c.name);
        EXPECT_EQ(GetStringArrayArgCount(frame.Frame(), 1), c.count);
    }
    TestFrame frame = VariableFrame("t");
    ASSERT_EQ(GetStringArrayArgCount(frame.Frame(), 1), 2);
    EXPECT_EQ(ScratchStrings(2), (std::vector<std::string>{"", "one", "two"}));
    // The buffer starts as the one-character string "x", so a length of 0 afterwards proves that
    // reading past the end writes an empty string instead of leaving the buffer untouched.
    unsigned char outside[256] = {1, 'x'};
    GetScratchArrayString(3, outside);
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(fVariables.StringElements("t"), (std::vector<std::string>{"", "one", "two"}));
}

TEST_F(ArrayArgumentsTest, PreparedTextArrayIsFilledAndStored)
{
    fVariables.SetLongint("list", 5);   // not an array: replaced
    TestFrame frame = VariableFrame("list");
    PrepareStringArrayArg(frame.Frame(), 1, 2);
    SetScratchArrayString(1, P("alpha"));
    SetScratchArrayString(2, P("beta"));
    SetScratchArrayString(7, P("outside"));   // ignored
    // Appending grows the prepared array beyond its last index of 2: "gamma" becomes element 3 and
    // the empty string still takes element 4. Element 0 is never set and therefore reads as
    // "<null>" below.
    AppendScratchArrayString(P("gamma"));
    AppendScratchArrayString(P(""));
    StoreScratchArrayToVarArg(frame.Frame(), 1);
    EXPECT_EQ(LastLanguageError, 0);
    ASSERT_EQ(fVariables.TypeOf("list"), kCellTextArray);
    EXPECT_EQ(fVariables.StringElements("list"),
        (std::vector<std::string>{"<null>", "alpha", "beta", "gamma", ""}));
    // Storing hands the array over to the variable and leaves the scratch cell undefined, so
    // nothing can be set or stored a second time.
    EXPECT_EQ(CellType(ScratchCell()), kCellUndefined);
}

TEST_F(ArrayArgumentsTest, PreparedStringArrayKeepsItsElementSize)
{
    fVariables.SetStringArray("s", 4, {"", "old", "old", "old", "old"});
    TestFrame frame = VariableFrame("s");
    PrepareStringArrayArg(frame.Frame(), 1, 2);
    SetScratchArrayString(1, P("abcdef"));
    SetScratchArrayString(2, P("xy"));
    StoreScratchArrayToVarArg(frame.Frame(), 1);
    ASSERT_EQ(fVariables.TypeOf("s"), kCellStringArray);
    // The element size counts the length byte, so a size of 4 leaves room for three characters and
    // "abcdef" is stored as "abc". Preparing takes this size from the array already in the
    // variable.
    EXPECT_EQ(ArrayElementSize(fVariables.Get("s")), 4);
    EXPECT_EQ(fVariables.StringElements("s"), (std::vector<std::string>{"", "abc", "xy"}));
}

TEST_F(ArrayArgumentsTest, PreparedTextArrayReleasesTheOldTexts)
{
    fVariables.SetTextArray("t", {"a", "b", "c", "d"});
    TestFrame frame = VariableFrame("t");
    PrepareStringArrayArg(frame.Frame(), 1, 1);
    SetScratchArrayString(1, P("new"));
    StoreScratchArrayToVarArg(frame.Frame(), 1);
    // Preparing makes fresh elements rather than resizing the old array: even the old element 0,
    // "a", is gone.
    EXPECT_EQ(fVariables.StringElements("t"), (std::vector<std::string>{"<null>", "new"}));
}

// An array too large to be made is reported as runtime error 62 when it
// is stored, and the variable keeps what it had.
TEST_F(ArrayArgumentsTest, ArrayThatCannotBeMadeKeepsTheOldValue)
{
    // Static because a member function of a local class cannot use an automatic variable of the
    // enclosing function.
    static int16_t sCode = 0;
    struct Handler final : NullLanguageErrorDelegate {
        bool ErrorHandlerInstalled() override { return true; }
        void SetHandlerErrorCode(int16_t code) override { sCode = code; }
    };
    static Handler handler;
    SetLanguageErrorDelegate(handler);
    fVariables.SetText("t", "keep me");
    TestFrame frame = VariableFrame("t");
    PrepareStringArrayArg(frame.Frame(), 1, 0x7FFFFFF0);
    // Preparing reports nothing when the array cannot be made; the failure surfaces only in the
    // store call. A handler that prepares and never stores would not learn of it.
    EXPECT_EQ(LastLanguageError, 0);
    StoreScratchArrayToVarArg(frame.Frame(), 1);
    // Uninstalled before the checks, so that later tests do not report their errors to this
    // handler.
    ResetLanguageErrorDelegate();
    EXPECT_EQ(LastLanguageError, kTbMemFullErr);
    EXPECT_EQ(sCode, kTbMemFullErr);
    EXPECT_EQ(fVariables.TextValue("t"), "keep me");
    EXPECT_EQ(CellType(ScratchCell()), kCellUndefined);
}

TEST_F(ArrayArgumentsTest, NumericArraysByType)
{
    fVariables.SetLongintArray("l", {5, 6, 7});
    TestFrame frame = VariableFrame("l");
    ValueCell cell;
    // The cell is an uninitialised local, so it must be reset before a helper looks at its type.
    ResetCell(&cell);
    EXPECT_EQ(GetNumericArrayArgCount(frame.Frame(), 1, &cell), 2);
    EXPECT_EQ(GetNumericArrayElement(&cell, 2), 7);
    // Reading past the last index gives 0 rather than an error.
    EXPECT_EQ(GetNumericArrayElement(&cell, 3), 0);
    // A null cell asks for the count alone.
    EXPECT_EQ(GetNumericArrayArgCount(frame.Frame(), 1, nullptr), 2);

    // The result is true on refusal, so false means that the cell now holds a cleared array of the
    // requested size. The kind follows the variable's present array, here longint.
    ASSERT_FALSE(PrepareNumericArrayArg(frame.Frame(), 1, 3, &cell));
    EXPECT_EQ(CellType(&cell), kCellLongintArray);
    EXPECT_EQ(GetNumericArrayElement(&cell, 0), 0);   // every element cleared
    SetNumericArrayElement(&cell, 3, 42);
    StoreArrayToVarArg(frame.Frame(), 1, &cell);
    EXPECT_EQ(fVariables.LongElements("l"), (std::vector<int32_t>{0, 0, 0, 42}));

    fVariables.SetText("r", "becomes reals");
    TestFrame realFrame = VariableFrame("r");
    ResetCell(&cell);
    // A variable holding no array gets a real array when interpreted code prepares it, whatever
    // value it had before.
    ASSERT_FALSE(PrepareNumericArrayArg(realFrame.Frame(), 1, 1, &cell));
    EXPECT_EQ(CellType(&cell), kCellRealArray);
    SetNumericArrayElement(&cell, 1, -9);
    EXPECT_EQ(GetNumericArrayElement(&cell, 1), -9);
    StoreArrayToVarArg(realFrame.Frame(), 1, &cell);
    EXPECT_EQ(fVariables.TypeOf("r"), kCellRealArray);
}

// Builds the array cells by hand, without a variable, to test the element conversions alone. For
// the integer array 70000 does not fit in 16 bits and comes back as 70000 - 65536 = 4464.
TEST_F(ArrayArgumentsTest, NumericElementConversions)
{
    ValueCell cell;
    ResetCell(&cell);
    struct Case {
        uint8_t type;
        int32_t stored;
        int32_t read;
    };
    const Case cases[] = {
        {kCellLongintArray, 70000, 70000},
        {kCellIntegerArray, 70000, 70000 - 65536},   // the low 16 bits, sign-extended
        {kCellRealArray, -70000, -70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        int32_t size = c.type == kCellIntegerArray ? 2 : (c.type == kCellLongintArray ? 4 : 8);
        ResetCell(&cell);
        SetCellType(&cell, c.type);
        // A last index of 1 means two elements, 0 and 1, hence twice the element size.
        SetCellHandle(&cell, kCellArrayBlockOffset, TbNewHandle(2 * size));
        SetCellLong(&cell, kCellArrayLastOffset, 1);
        SetNumericArrayElement(&cell, 1, c.stored);
        EXPECT_EQ(GetNumericArrayElement(&cell, 1), c.read);
        // No variable takes this array over, so the cell has to release its block itself.
        ClearValue(&cell);
    }
}

TEST_F(ArrayArgumentsTest, EmptyingCutsArraysAndReplacesOtherValues)
{
    fVariables.SetTextArray("t", {"a", "b", "c"});
    fVariables.SetLongintArray("l", {1, 2, 3});
    fVariables.SetText("x", "text");
    TestFrame t = VariableFrame("t");
    TestFrame l = VariableFrame("l");
    TestFrame x = VariableFrame("x");
    TestFrame y = VariableFrame("y");
    // The emptying helpers take the argument's token rather than a frame and a number; argument 1
    // lies at index 0 of the frame's array.
    EmptyTextArrayArg(static_cast<const uint8_t*>(t.Frame()->arguments[0]));
    EmptyNumericArrayArg(static_cast<const uint8_t*>(l.Frame()->arguments[0]));
    EmptyTextArrayArg(static_cast<const uint8_t*>(x.Frame()->arguments[0]));
    EmptyNumericArrayArg(static_cast<const uint8_t*>(y.Frame()->arguments[0]));
    EXPECT_EQ(LastLanguageError, 0);
    // Emptying sets the last index to 0 but keeps element 0, so "a" survives here, unlike after
    // preparing. A variable that held no array becomes an empty one: text for "x", real for the
    // unset "y".
    EXPECT_EQ(fVariables.StringElements("t"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(fVariables.LongElements("l"), (std::vector<int32_t>{1}));
    EXPECT_EQ(fVariables.TypeOf("x"), kCellTextArray);
    EXPECT_EQ(CellLong(fVariables.Get("x"), kCellArrayLastOffset), 0);
    EXPECT_EQ(fVariables.TypeOf("y"), kCellRealArray);
}

// Compiled code declares its arrays: a variable that is not yet one must
// carry the array kind it is declared with.
class CompiledArrayArgumentsTest : public ArrayArgumentsTest {
protected:
    void SetUp() override
    {
        ArrayArgumentsTest::SetUp();
        // Saved after the base set-up, so the copy holds the hooks as that leaves them. Only the
        // compiled-code answer is replaced; the rest stay as they were.
        fSaved = CurrentValueCellHooks();
        ValueCellHooks compiled = fSaved;
        compiled.compiledCodeActive = [](void*) { return true; };
        SetValueCellHooks(compiled);
    }
    void TearDown() override
    {
        // Restored first, so the base tear-down runs with the ordinary hooks and no later test
        // inherits the compiled mode.
        SetValueCellHooks(fSaved);
        ArrayArgumentsTest::TearDown();
    }
    // Makes a variable that is declared as an array but not yet one: its type stays undefined and
    // the first payload byte carries the declared kind.
    void SetPending(const std::string& name, uint8_t kind)
    {
        ValueCell cell;
        ResetCell(&cell);
        cell.bytes[kCellPayloadOffset] = kind;
        fVariables.Set(name, &cell);
    }
    ValueCellHooks fSaved{};
};

TEST_F(CompiledArrayArgumentsTest, VariableThatCannotBecomeAnArrayRaises61)
{
    fVariables.SetLongint("n", 8);
    TestFrame frame = VariableFrame("n");
    PrepareStringArrayArg(frame.Frame(), 1, 3);
    // Unlike a failed allocation, this refusal is raised by the prepare call itself, and the
    // variable keeps its 8.
    EXPECT_EQ(LastLanguageError, kErrArgCannotBecomeArray);
    EXPECT_EQ(fVariables.LongValue("n"), 8);
    EXPECT_EQ(CellType(ScratchCell()), kCellUndefined);

    // Cleared so that the second check proves the numeric path raises the error on its own.
    LastLanguageError = 0;
    ValueCell cell;
    ResetCell(&cell);
    EXPECT_TRUE(PrepareNumericArrayArg(frame.Frame(), 1, 3, &cell));
    EXPECT_EQ(LastLanguageError, kErrArgCannotBecomeArray);
    EXPECT_EQ(CellType(&cell), kCellUndefined);
}

TEST_F(CompiledArrayArgumentsTest, PendingArrayKindIsMade)
{
    SetPending("t", kCellTextArray);
    TestFrame frame = VariableFrame("t");
    PrepareStringArrayArg(frame.Frame(), 1, 1);
    EXPECT_EQ(LastLanguageError, 0);
    SetScratchArrayString(1, P("made"));
    StoreScratchArrayToVarArg(frame.Frame(), 1);
    EXPECT_EQ(fVariables.StringElements("t"), (std::vector<std::string>{"<null>", "made"}));

    SetPending("l", kCellLongintArray);
    TestFrame numbers = VariableFrame("l");
    ValueCell cell;
    ResetCell(&cell);
    ASSERT_FALSE(PrepareNumericArrayArg(numbers.Frame(), 1, 2, &cell));
    // The declared kind wins: an undefined variable would otherwise become a real array.
    EXPECT_EQ(CellType(&cell), kCellLongintArray);
    SetNumericArrayElement(&cell, 2, 5);
    StoreArrayToVarArg(numbers.Frame(), 1, &cell);
    EXPECT_EQ(fVariables.LongElements("l"), (std::vector<int32_t>{0, 0, 5}));
}

TEST_F(CompiledArrayArgumentsTest, EmptyingLeavesUndeclaredValuesAlone)
{
    fVariables.SetText("x", "text");
    SetPending("p", kCellTextArray);
    TestFrame x = VariableFrame("x");
    TestFrame p = VariableFrame("p");
    EmptyTextArrayArg(static_cast<const uint8_t*>(x.Frame()->arguments[0]));
    EmptyTextArrayArg(static_cast<const uint8_t*>(p.Frame()->arguments[0]));
    // In interpreted mode the same call turns a text into an empty array; here only the declared
    // "p" becomes one.
    EXPECT_EQ(fVariables.TextValue("x"), "text");
    EXPECT_EQ(fVariables.TypeOf("p"), kCellTextArray);
    EXPECT_EQ(CellLong(fVariables.Get("p"), kCellArrayLastOffset), 0);
}

// Compiled code passes only variable references (token kind 9) as
// variables; interpreted code lets the variable layer judge any reference.
TEST_F(CompiledArrayArgumentsTest, OnlyVariableTokensAreVariables)
{
    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Field(1, 2));
    TestFrame frame(std::move(arguments));
    SetVarArgLong(frame.Frame(), 1, 3);
    EXPECT_EQ(LastLanguageError, kErrArgNotAVariable);
    // No read was counted, so the field was refused from its token kind before the variable layer
    // was asked.
    EXPECT_EQ(fVariables.reads, 0);
    SetValueCellHooks(fSaved);
    LastLanguageError = 0;
    SetVarArgLong(frame.Frame(), 1, 3);
    EXPECT_EQ(fVariables.reads, 1);   // the variable layer judges it (here: an index on nothing, 52)
    EXPECT_EQ(LastLanguageError, kErrArgNotAnArray);
}

TEST_F(ArrayArgumentsTest, ValueArgumentIsNoArrayVariable)
{
    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Longint(1));
    TestFrame frame(std::move(arguments));
    // A constant gives the same -1 as a variable that is no array, and here the not-a-variable
    // error is raised as well.
    EXPECT_EQ(GetStringArrayArgCount(frame.Frame(), 1), -1);
    EXPECT_EQ(LastLanguageError, kErrArgNotAVariable);
}

} // namespace
