/*
 * Checks how commands read and assign the variables handed to them as arguments. A typical test
 * stores a variable in TestVariables, builds a TestFrame whose argument names it, calls a setter
 * or getter with that frame and argument number 1, and then looks at the variable and at
 * LastLanguageError. TestVariables also counts reads and writes, so a test can show that nothing
 * was touched. The error code and the two value cells are shared state: the fixture zeroes the
 * error before each test and expects both cells to be empty after it.
 */
#include "language/commands/VariableArguments.h"

#include "language/commands/ArgumentHandles.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/tests/CommandTestSupport.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class VariableArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterValueCellServices();
        // The error code is global and outlives a test, so a value left from earlier would fail
        // the checks for 0.
        LastLanguageError = 0;
    }
    // Runs while fVariables still exists, since members are destroyed after TearDown. A test that
    // leaves a value in either cell fails here, even if its own checks passed.
    void TearDown() override
    {
        LastLanguageError = 0;
        // Between commands both cells hold nothing of their own.
        EXPECT_EQ(CellType(VariableValueCell()), kCellUndefined);
        EXPECT_EQ(CellType(ScratchCell()), kCellUndefined);
    }
    // Builds a frame whose single argument names a variable. The default index -1 means the whole
    // variable; 0 or more picks one element of an array.
    TestFrame VariableFrame(const std::string& name, int32_t index = -1)
    {
        std::vector<TestArgument> arguments;
        arguments.push_back(TestArgument::Variable(name, index));
        return TestFrame(std::move(arguments));
    }
    TestVariables fVariables;
};

// The setters build the value that suits the variable's current type.
TEST_F(VariableArgumentsTest, SettersFollowTheCurrentType)
{
    struct Case {
        const char* name;
        // Both steps are plain function pointers, so the lambdas in the table can't capture
        // anything; all they need comes in through the parameter.
        void (*before)(TestVariables&);
        void (*set)(const CommandFrame*);
        uint8_t type;
        // A double holds every 32-bit integer exactly, so one field serves longints, times and
        // reals alike.
        double number;   // Longint, Time, Real value
    };
    // An existing longint keeps its type and the number is fitted to it: 2.7 becomes 2 and -2.7
    // becomes -2. A text or an undefined variable has no numeric type to keep, so a long arrives
    // there as a real. The time setters give a time whatever was there before.
    const Case cases[] = {
        {"long into a longint", [](TestVariables& v) { v.SetLongint("x", 1); },
            [](const CommandFrame* f) { SetVarArgLong(f, 1, 7); }, kCellLongint, 7},
        {"long into a text becomes a real", [](TestVariables& v) { v.SetText("x", "old"); },
            [](const CommandFrame* f) { SetVarArgLong(f, 1, 7); }, kCellReal, 7},
        {"long into nothing becomes a real", [](TestVariables&) {},
            [](const CommandFrame* f) { SetVarArgLong(f, 1, -3); }, kCellReal, -3},
        {"real into a longint truncates", [](TestVariables& v) { v.SetLongint("x", 1); },
            [](const CommandFrame* f) { SetVarArgReal(f, 1, 2.7); }, kCellLongint, 2},
        {"negative real into a longint truncates toward zero", [](TestVariables& v) { v.SetLongint("x", 1); },
            [](const CommandFrame* f) { SetVarArgReal(f, 1, -2.7); }, kCellLongint, -2},
        {"real into a real", [](TestVariables&) {}, [](const CommandFrame* f) { SetVarArgReal(f, 1, 2.7); },
            kCellReal, 2.7},
        {"time from the record", [](TestVariables&) {},
            [](const CommandFrame* f) {
                // The expected value is in seconds: 1 * 3600 + 2 * 60 + 3 = 3723.
                DateTimeRecord r;
                r.hour = 1;
                r.minute = 2;
                r.second = 3;
                SetVarArgTime(f, 1, r);
            },
            kCellTime, 3723},
        {"number into a longint, under the other name", [](TestVariables& v) { v.SetLongint("x", 1); },
            [](const CommandFrame* f) { SetArgNumber(f, 1, 9); }, kCellLongint, 9},
        {"number into nothing becomes a real", [](TestVariables&) {},
            [](const CommandFrame* f) { SetArgNumber(f, 1, 9); }, kCellReal, 9},
        {"real under the other name", [](TestVariables&) {}, [](const CommandFrame* f) { SetArgReal(f, 1, 0.5); },
            kCellReal, 0.5},
        {"seconds as a time", [](TestVariables& v) { v.SetText("x", "old"); },
            [](const CommandFrame* f) { SetArgLong11(f, 1, 86399); }, kCellTime, 86399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own variables, so an x left by one row can't decide the type in the
        // next.
        TestVariables variables;
        c.before(variables);
        TestFrame frame = VariableFrame("x");
        c.set(frame.Frame());
        EXPECT_EQ(LastLanguageError, 0);
        // The type is asserted before the value because it decides which accessor may read the
        // cell. A wrong type ends the whole test, so later rows don't run.
        ASSERT_EQ(variables.TypeOf("x"), c.type);
        if (c.type == kCellReal)
            EXPECT_DOUBLE_EQ(variables.RealValue("x"), c.number);
        else
            EXPECT_EQ(variables.LongValue("x"), int32_t(c.number));
    }
}

TEST_F(VariableArgumentsTest, BooleanAndDateSetters)
{
    TestFrame frame = VariableFrame("b");
    SetVarArgBool(frame.Frame(), 1, 1);
    ASSERT_EQ(fVariables.TypeOf("b"), kCellBoolean);
    // The boolean is a single byte at the value offset, not a word or a longint.
    EXPECT_EQ(fVariables.Get("b")->bytes[kCellValueOffset], 1);

    TestFrame dateFrame = VariableFrame("d");
    DateTimeRecord record;
    record.day = 31;
    record.month = 12;
    record.year = 1999;
    SetVarArgDate(dateFrame.Frame(), 1, record);
    ASSERT_EQ(fVariables.TypeOf("d"), kCellDate);
    // A date is three 16-bit words in the order day, month, year, at 0, 2 and 4 bytes from the
    // date offset.
    EXPECT_EQ(CellWord(fVariables.Get("d"), kCellDateOffset), 31);
    EXPECT_EQ(CellWord(fVariables.Get("d"), kCellDateOffset + 2), 12);
    EXPECT_EQ(CellWord(fVariables.Get("d"), kCellDateOffset + 4), 1999);
}

TEST_F(VariableArgumentsTest, StringIntoAFixedStringKeepsItsCapacity)
{
    // The capacity of 5 belongs to the variable. Assigning 8 characters must cut them to "abcde"
    // and neither widen the capacity nor turn the variable into a text.
    fVariables.SetFixed("s", "ab", 5);
    TestFrame frame = VariableFrame("s");
    // A Pascal string: the first byte is the length, here 8, and no terminating zero is needed.
    unsigned char string[256] = {8, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    SetVarArgString(frame.Frame(), 1, string);
    ASSERT_EQ(fVariables.TypeOf("s"), kCellFixedString);
    EXPECT_EQ(CellWord(fVariables.Get("s"), kCellFixedCapacityOffset), 5);
    EXPECT_EQ(fVariables.TextValue("s"), "abcde");
}

TEST_F(VariableArgumentsTest, StringReplacesAnOldTextAndReleasesIt)
{
    fVariables.SetText("t", "an old text");
    TestFrame frame = VariableFrame("t");
    unsigned char string[256] = {3, 'n', 'e', 'w'};
    SetVarArgString(frame.Frame(), 1, string);
    EXPECT_EQ(fVariables.TextValue("t"), "new");   // the old block is released (the leak check would tell)
}

TEST_F(VariableArgumentsTest, TextHandleIsCutTo32000Characters)
{
    fVariables.SetText("t", "");
    // The test keeps ownership of this block throughout; the setter copies from it, and the same
    // handle is used again for the fixed string below.
    OwnedHandle text(TbNewHandle(40000));
    std::memset(*text.Get(), 'w', 40000);
    TestFrame frame = VariableFrame("t");
    SetVarArgTextHandle(frame.Frame(), 1, text.Get());
    EXPECT_EQ(fVariables.TextValue("t").size(), 32000u);
    EXPECT_EQ(TbGetHandleSize(text.Get()), 40000);   // the caller's block is untouched
    // Bit 0x80 of the handle state is the lock bit. A block left locked could no longer be moved.
    EXPECT_EQ(TbGetHandleState(text.Get()) & 0x80, 0);   // and unlocked again

    // Here the variable's own capacity is the tighter limit: 40000 characters end as 10, not
    // 32000.
    fVariables.SetFixed("f", "", 10);
    TestFrame fixedFrame = VariableFrame("f");
    SetVarArgTextHandle(fixedFrame.Frame(), 1, text.Get());
    EXPECT_EQ(fVariables.TextValue("f"), std::string(10, 'w'));

    // A snapshot is needed because the calls above have already read variables; the null handle
    // must not add to the count.
    int readsBefore = fVariables.reads;
    SetVarArgTextHandle(frame.Frame(), 1, nullptr);
    EXPECT_EQ(fVariables.reads, readsBefore);   // a null handle does nothing at all
}

// A text holds at most 32767 characters (its length is 16 bits): a longer
// buffer is cut there instead of leaving a length that reads as negative.
TEST_F(VariableArgumentsTest, BytesAreCutToTheLongestText)
{
    // As a signed 16-bit length 40000 would read as 40000 - 65536 = -25536, so the text has to
    // stop at 32767.
    std::string bytes(40000, 'b');
    TestFrame frame = VariableFrame("t");
    SetVarArgBytes(frame.Frame(), 1, bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(fVariables.TextValue("t").size(), size_t(kMaxCellText));
    // A short text after the longest one shows that the length is set anew and not just limited.
    SetVarArgBytes(frame.Frame(), 1, "abc", 3);
    EXPECT_EQ(fVariables.TextValue("t"), "abc");
    // A null buffer is ignored even with a length of 3: the variable keeps "abc" and isn't
    // emptied.
    SetVarArgBytes(frame.Frame(), 1, nullptr, 3);
    EXPECT_EQ(fVariables.TextValue("t"), "abc");
}

TEST_F(VariableArgumentsTest, SetterOnAValueArgumentRaises30AndChangesNothing)
{
    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Longint(5));
    TestFrame frame(std::move(arguments));
    // A bystander that the frame doesn't name. Setting it up this way isn't counted, so the write
    // count below must still be 0.
    fVariables.SetLongint("x", 9);
    SetVarArgLong(frame.Frame(), 1, 1);
    EXPECT_EQ(LastLanguageError, kErrArgNotAVariable);
    EXPECT_EQ(fVariables.LongValue("x"), 9);
    EXPECT_EQ(fVariables.writes, 0);
    EXPECT_EQ(GetVarArg(frame.Frame(), 1), nullptr);
}

// Asking for an argument beyond the count raises no error, unlike a value argument given to a
// setter. The getter answers false and leaves the caller's variable as it was, here 5.
TEST_F(VariableArgumentsTest, MissingArgumentIsSilent)
{
    TestFrame frame({});
    EXPECT_EQ(GetVarArg(frame.Frame(), 1), nullptr);
    int32_t value = 5;
    EXPECT_FALSE(GetVarArgLong(frame.Frame(), 1, &value));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(LastLanguageError, 0);
}

TEST_F(VariableArgumentsTest, GetVarArgSetsTheProcessAccess)
{
    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Variable("arr", 2, kArgInterprocessVariable));
    TestFrame frame(std::move(arguments));
    fVariables.SetLongintArray("arr", {10, 11, 12});
    // A stale element index that GetVarArg has to replace with -1; without this line the check
    // below might pass by chance.
    CurrentCommandProcess()->currentElementIndex = 4;
    ASSERT_NE(GetVarArg(frame.Frame(), 1), nullptr);
    EXPECT_EQ(CurrentCommandProcess()->currentVariableKind, kArgInterprocessVariable);
    EXPECT_EQ(CurrentCommandProcess()->currentArrayIndex, 2);
    EXPECT_EQ(CurrentCommandProcess()->currentElementIndex, -1);
    // Elements count from 0 here, so index 2 of {10, 11, 12} is 12. The value is left in the
    // shared variable cell.
    EXPECT_EQ(CellLong(VariableValueCell(), kCellValueOffset), 12);
    // GetVarArg leaves its value in the shared cell, so the caller has to clear it before TearDown
    // checks that cell.
    ClearValue(VariableValueCell());
}

TEST_F(VariableArgumentsTest, ElementAssignmentLeavesTheRestOfTheArray)
{
    fVariables.SetLongintArray("a", {1, 2, 3, 4, 5});
    TestFrame frame = VariableFrame("a", 3);
    // Index 3 is the fourth element, so 4 becomes 99 and its neighbours stay.
    SetVarArgLong(frame.Frame(), 1, 99);
    EXPECT_EQ(LastLanguageError, 0);
    EXPECT_EQ(fVariables.LongElements("a"), (std::vector<int32_t>{1, 2, 3, 99, 5}));

    fVariables.SetTextArray("t", {"a", "b", "c"});
    // The same for elements that own storage: replacing "b" must not disturb the blocks of "a" and
    // "c".
    TestFrame textFrame = VariableFrame("t", 1);
    unsigned char string[256] = {3, 'n', 'e', 'w'};
    SetVarArgString(textFrame.Frame(), 1, string);
    EXPECT_EQ(fVariables.StringElements("t"), (std::vector<std::string>{"a", "new", "c"}));
}

TEST_F(VariableArgumentsTest, ElementErrorsOfTheVariableLayerStopTheSetter)
{
    struct Case {
        const char* name;
        int32_t index;
        int16_t error;
    };
    const Case cases[] = {
        {"index on a variable that is no array", 0, kErrArgNotAnArray},
        {"index beyond the array", 9, kErrArgIndexOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row leaves an error behind, so it is zeroed for each row.
        LastLanguageError = 0;
        TestVariables variables;
        variables.SetLongint("n", 4);
        variables.SetLongintArray("a", {1, 2});
        // Index 0 goes with the plain longint n and index 9 with the two-element array a, so each
        // row reaches a different error.
        TestFrame frame = VariableFrame(c.index == 0 ? "n" : "a", c.index);
        SetVarArgLong(frame.Frame(), 1, 5);
        EXPECT_EQ(LastLanguageError, c.error);
        EXPECT_EQ(variables.writes, 0);
        EXPECT_EQ(variables.LongValue("n"), 4);
        EXPECT_EQ(variables.LongElements("a"), (std::vector<int32_t>{1, 2}));
    }
    LastLanguageError = 0;
    // The loop's local variables took the place of the fixture's, so these are installed again
    // before they are used.
    fVariables.Install();
    fVariables.SetTextArray("t", {"a"});
    TestFrame frame = VariableFrame("t", 0);
    // An element can't change its type as a whole variable can. The long becomes a real because
    // the element is no longint, and the text array then refuses it.
    SetVarArgLong(frame.Frame(), 1, 5);   // a real into a text element
    EXPECT_EQ(LastLanguageError, kErrArgElementType);
    EXPECT_EQ(fVariables.StringElements("t"), (std::vector<std::string>{"a"}));
}

TEST_F(VariableArgumentsTest, GetVarArgLongReadsNumbers)
{
    struct Case {
        const char* name;
        void (*before)(TestVariables&);
        bool answer;
        int32_t value;
    };
    const Case cases[] = {
        {"longint", [](TestVariables& v) { v.SetLongint("x", -17); }, true, -17},
        {"real truncates", [](TestVariables& v) {
             // The real is built by hand in a cell and then stored under x. Reading -3.9 as a long
             // gives -3, toward zero and not down to -4.
             ValueCell c;
             ResetCell(&c);
             SetCellType(&c, kCellReal);
             SetCellReal(&c, kCellValueOffset, -3.9);
             v.Set("x", &c);
         },
            true, -3},
        {"text is no number", [](TestVariables& v) { v.SetText("x", "12"); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestVariables variables;
        c.before(variables);
        TestFrame frame = VariableFrame("x");
        int32_t value = 0;
        // A text isn't parsed, even when it looks like a number: "12" gives false, and value is
        // still 0.
        EXPECT_EQ(GetVarArgLong(frame.Frame(), 1, &value), c.answer);
        EXPECT_EQ(value, c.value);
    }
    fVariables.Install();
}

// Reading a whole variable shares its storage: the reader must not release
// it, or the variable would keep a released block.
TEST_F(VariableArgumentsTest, GetVarArgLongLeavesATextVariableWhole)
{
    fVariables.SetText("x", "still here");
    TestFrame frame = VariableFrame("x");
    int32_t value = 0;
    EXPECT_FALSE(GetVarArgLong(frame.Frame(), 1, &value));
    EXPECT_EQ(fVariables.TextValue("x"), "still here");
    unsigned char string[256] = {3, 'a', 'b', 'c'};
    // This assignment releases the old text. Had the getter released it already, the same block
    // would be released twice here.
    SetVarArgString(frame.Frame(), 1, string);
    EXPECT_EQ(fVariables.TextValue("x"), "abc");
}

// Stores the cell as it is. The typed setters fit the value to the variable; here a longint simply
// turns into a text and back again.
TEST_F(VariableArgumentsTest, WriteVarArgCellAssignsWithoutConversion)
{
    fVariables.SetLongint("x", 3);
    ValueCell cell;
    ResetCell(&cell);
    // The hex escape ends at the t, which is no hex digit, so the string is the length 4 followed
    // by "text".
    PStringToTextValue(reinterpret_cast<const unsigned char*>("\x04text"), &cell);
    TestFrame frame = VariableFrame("x");
    WriteVarArgCell(frame.Frame(), 1, &cell);
    EXPECT_EQ(fVariables.TextValue("x"), "text");
    // After the write the storage belongs to the variable. The emptied cell keeps the caller from
    // releasing it a second time.
    EXPECT_EQ(CellType(&cell), kCellUndefined);   // the variable took the storage

    ValueCell second;
    ResetCell(&second);
    SetCellType(&second, kCellLongint);
    SetCellLong(&second, kCellValueOffset, 8);
    // This form takes the argument record itself in place of frame and number; arguments[0] is
    // argument 1.
    WriteVarArgValue(static_cast<const uint8_t*>(frame.Frame()->arguments[0]), &second);
    EXPECT_EQ(fVariables.TypeOf("x"), kCellLongint);   // the old text was released
    EXPECT_EQ(fVariables.LongValue("x"), 8);
}

TEST_F(VariableArgumentsTest, DocumentVariableTakesTheString)
{
    unsigned char path[256] = {9, '/', 't', 'm', 'p', '/', 'a', '.', 't', 'x'};
    SetDocumentVariable(path);
    EXPECT_EQ(fVariables.TextValue("DOCUMENT"), "/tmp/a.tx");
    // With a capacity of 4 the nine characters are cut to "/tmp", and the variable stays a fixed
    // string.
    fVariables.SetFixed("DOCUMENT", "", 4);
    SetDocumentVariable(path);
    EXPECT_EQ(fVariables.TypeOf("DOCUMENT"), kCellFixedString);
    EXPECT_EQ(fVariables.TextValue("DOCUMENT"), "/tmp");
}

// The writers under their other names: a 40000-byte text leaves 32000
// characters in a Text, a 20-character string in a FixedString of 10
// keeps the first 10, and the boolean and date land as they are.
TEST_F(VariableArgumentsTest, TypedWritersUnderTheirOtherNames)
{
    OwnedHandle text(TbNewHandle(40000));
    std::memset(*text.Get(), 't', 40000);
    TestFrame textFrame = VariableFrame("t");
    SetArgText(textFrame.Frame(), 1, text.Get());
    EXPECT_EQ(fVariables.TextValue("t").size(), size_t(kMaxVarArgText));

    fVariables.SetFixed("s", "", 10);
    TestFrame stringFrame = VariableFrame("s");
    // Ten a's followed by ten b's, so the result shows which half was kept.
    unsigned char string[256] = {20};
    std::memset(string + 1, 'a', 10);
    std::memset(string + 11, 'b', 10);
    SetArgString(stringFrame.Frame(), 1, string);
    ASSERT_EQ(fVariables.TypeOf("s"), kCellFixedString);
    EXPECT_EQ(fVariables.TextValue("s"), std::string(10, 'a'));

    TestFrame boolFrame = VariableFrame("b");
    SetArgBoolean(boolFrame.Frame(), 1, 1);
    ASSERT_EQ(fVariables.TypeOf("b"), kCellBoolean);
    TestFrame dateFrame = VariableFrame("d");
    DateTimeRecord record;
    record.day = 29;
    record.month = 2;
    record.year = 2000;
    SetArgDate(dateFrame.Frame(), 1, record);
    ASSERT_EQ(fVariables.TypeOf("d"), kCellDate);
    EXPECT_EQ(CellWord(fVariables.Get("d"), kCellDateOffset), 29);
}

// The variant for a handler holding the old value itself: the variable
// takes the handle as it is (no copy); a value argument is no variable
// (error 30) and a handle given to it is released.
TEST_F(VariableArgumentsTest, StoredBlobCellHandsTheHandleOver)
{
    // A plain Handle on purpose: the variable takes the block over, and an OwnedHandle would
    // release it a second time.
    Handle blob = TbNewHandle(5);
    std::memcpy(*blob, "bytes", 5);
    TestFrame frame = VariableFrame("b");
    ValueCell cell;
    ResetCell(&cell);
    StoreBlobArgCell(frame.Frame(), 1, blob, &cell);
    EXPECT_EQ(LastLanguageError, 0);
    ASSERT_EQ(fVariables.TypeOf("b"), kCellBlob);
    // Comparing the handles themselves proves that the block was passed on; equal contents would
    // also fit a copy.
    EXPECT_EQ(CellHandle(fVariables.Get("b"), kCellDataHandleOffset), blob);
    EXPECT_EQ(CellLong(fVariables.Get("b"), kCellDataSizeOffset), 5);

    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Longint(3));
    TestFrame valueFrame(std::move(arguments));
    EXPECT_EQ(GetArgValueType(valueFrame.Frame(), 1), kCellLongint);
    // The callee releases this handle even when it refuses the argument, so the test must neither
    // release nor use it afterwards.
    Handle picture = TbNewHandle(4);
    SetPictureArg(valueFrame.Frame(), 1, picture);   // refused: released there
    EXPECT_EQ(LastLanguageError, kErrArgNotAVariable);
}

} // namespace
