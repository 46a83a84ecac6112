/*
 * Checks how commands read their arguments and deliver results, using call frames built in memory
 * instead of a running method. A test wraps argument values in a TestFrame, reads them by number
 * starting at 1, or calls a result setter and then looks into the result cell. The last error, the
 * forbidden flag, the rounding mode, the current method and the error delegate live outside the
 * frame, so they outlast it. The fixture clears the first two around a test; a test that changes
 * one of the others puts it back itself.
 */
#include "language/commands/CommandFrame.h"

#include "language/commands/CommandProcess.h"
#include "language/commands/tests/CommandTestSupport.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/RealNumbers.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class CommandFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the tests build cells, since text and other values in them rely on these
        // services.
        RegisterValueCellServices();
        // An error already in this word is kept over a later one, so a leftover would hide the
        // error a test expects.
        LastLanguageError = 0;
        CurrentCommandProcess()->commandForbidden = 0;
    }
    void TearDown() override
    {
        LastLanguageError = 0;
        CurrentCommandProcess()->commandForbidden = 0;
    }
};

// Uses push_back because an initializer list copies its elements, while this moves the argument
// into the vector.
std::vector<TestArgument> One(TestArgument a)
{
    std::vector<TestArgument> v;
    v.push_back(std::move(a));
    return v;
}

// The length comes from the block, which has no ending zero. Null gets a mark of its own, so that
// no block and an empty block stay distinct in the table below.
std::string HandleText(Handle h)
{
    if (h == nullptr)
        return "<null>";
    return std::string(*h, size_t(TbGetHandleSize(h)));
}

std::string ResultText(const ValueCell* cell)
{
    // Room for the longest Pascal string: one length byte and 255 characters.
    unsigned char text[256];
    if (!ValueToPString(cell, text))
        return "<not a string>";
    return TextOf(text);
}

// Every kind of argument through every reader.
TEST_F(CommandFrameTest, ReadersTakeEveryArgumentKind)
{
    struct Case {
        const char* name;
        // A function rather than a finished argument, so that the value is built fresh inside the
        // loop. Lambdas without captures convert to this pointer type.
        TestArgument (*make)();
        int32_t asLong;
        const char* asString;     // GetArgPString
        bool optionalString;      // GetOptionalArgPString's answer
        const char* asHandle;     // GetArgTextHandle, "<null>" when none
    };
    // A reader that cannot use an argument gives 0, an empty string or no block, and raises
    // nothing that is checked here. A string and a fixed string read alike as Pascal strings, yet
    // just the fixed one also yields a text block.
    const Case cases[] = {
        {"real rounds to nearest", [] { return TestArgument::Real(2.7); }, 3, "", false, "<null>"},
        {"real half rounds to even", [] { return TestArgument::Real(2.5); }, 2, "", false, "<null>"},
        {"negative real", [] { return TestArgument::Real(-2.7); }, -3, "", false, "<null>"},
        {"longint", [] { return TestArgument::Longint(-12345); }, -12345, "", false, "<null>"},
        {"time gives its seconds", [] { return TestArgument::Time(3725); }, 3725, "", false, "<null>"},
        {"long64 converts to nothing", [] { return TestArgument::Long64(int64_t(1) << 40); }, 0, "", false,
            "<null>"},
        {"date is no number", [] { return TestArgument::Date(5, 6, 2024); }, 0, "", false, "<null>"},
        {"text", [] { return TestArgument::Text("hello"); }, 0, "hello", true, "hello"},
        {"empty text gives an empty block", [] { return TestArgument::Text(""); }, 0, "", true, ""},
        {"string", [] { return TestArgument::String("abc"); }, 0, "abc", true, "<null>"},
        {"fixed string", [] { return TestArgument::Fixed("xyz", 10); }, 0, "xyz", true, "xyz"},
        {"variable reference", [] { return TestArgument::Variable("v"); }, 0, "", false, "<null>"},
        {"star", [] { return TestArgument::Star(); }, 0, "", false, "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFrame frame(One(c.make()));
        EXPECT_EQ(GetArgLong(frame.Frame(), 1), c.asLong);
        // Starts as "old", so an empty result proves that the reader clears the buffer rather than
        // leaving it alone.
        unsigned char text[256] = {3, 'o', 'l', 'd'};
        GetArgPString(frame.Frame(), 1, text);
        EXPECT_EQ(TextOf(text), c.asString);
        unsigned char optional[256] = {0};
        EXPECT_EQ(GetOptionalArgPString(frame.Frame(), 1, optional), c.optionalString);
        OwnedHandle handle(GetArgTextHandle(frame.Frame(), 1));
        EXPECT_EQ(HandleText(handle.Get()), c.asHandle);
    }
}

TEST_F(CommandFrameTest, LongArgumentRoundsInTheCurrentMode)
{
    TestFrame frame(One(TestArgument::Real(2.7)));
    SetNumericEnv(3);   // toward zero
    EXPECT_EQ(GetArgLong(frame.Frame(), 1), 2);
    // Puts back rounding to nearest, which the table test above depends on. The frame is
    // unchanged, so the new answer 3 shows that the conversion happens at each read.
    SetNumericEnv(0);
    EXPECT_EQ(GetArgLong(frame.Frame(), 1), 3);
}

TEST_F(CommandFrameTest, OptionalReadersBeyondTheCountAnswerFalseAndLeaveTheOutput)
{
    TestFrame frame(One(TestArgument::Longint(4)));
    // An unlikely start value shows whether the reader touched its output. Argument 2 does not
    // exist, so 77 must survive; argument 1 does and replaces it.
    int32_t value = 77;
    EXPECT_FALSE(GetOptionalArgLong(frame.Frame(), 2, &value));
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(GetOptionalArgLong(frame.Frame(), 1, &value));
    EXPECT_EQ(value, 4);
    DateTimeRecord record;
    record.day = 9;
    EXPECT_FALSE(GetOptionalArgDate(frame.Frame(), 2, &record));
    EXPECT_FALSE(GetOptionalArgTime(frame.Frame(), 2, &record));
    EXPECT_EQ(record.day, 9);
    unsigned char text[256] = {1, 'q'};
    EXPECT_FALSE(GetOptionalArgPString(frame.Frame(), 2, text));
    // Omitted means a star in that place. A number past the count, or 0, is not an omitted
    // argument but no argument.
    EXPECT_FALSE(IsArgOmitted(frame.Frame(), 2));
    EXPECT_FALSE(IsArgOmitted(frame.Frame(), 0));
}

TEST_F(CommandFrameTest, StarArgumentIsOmittedButPresent)
{
    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Text("a"));
    arguments.push_back(TestArgument::Star());
    TestFrame frame(std::move(arguments));
    unsigned char text[256];
    EXPECT_FALSE(GetOptionalArgPString(frame.Frame(), 2, text));
    EXPECT_TRUE(IsArgOmitted(frame.Frame(), 2));
    EXPECT_FALSE(IsArgOmitted(frame.Frame(), 1));
    // The star is counted, so code that tests argumentCount alone would take it for a given value.
    EXPECT_EQ(frame.Frame()->argumentCount, 2);
}

TEST_F(CommandFrameTest, DateAndTimeArgumentsFillTheRecord)
{
    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Date(29, 2, 2024));
    arguments.push_back(TestArgument::Time(2 * 3600 + 3 * 60 + 4));
    arguments.push_back(TestArgument::Longint(9));
    TestFrame frame(std::move(arguments));
    DateTimeRecord record;
    // No real hour is 42, so finding it again proves that the date reader left the time fields as
    // they were.
    record.hour = 42;
    ASSERT_TRUE(GetOptionalArgDate(frame.Frame(), 1, &record));
    EXPECT_EQ(record.day, 29);
    EXPECT_EQ(record.month, 2);
    EXPECT_EQ(record.year, 2024);
    EXPECT_EQ(record.hour, 42);   // a date leaves the time alone
    GetArgTime(frame.Frame(), 2, &record);
    EXPECT_EQ(record.hour, 2);
    EXPECT_EQ(record.minute, 3);
    EXPECT_EQ(record.second, 4);
    // Arguments of other types leave the record unchanged.
    ASSERT_TRUE(GetOptionalArgDate(frame.Frame(), 3, &record));
    // For dates and times, true tells that the argument is there, not that it was converted: the
    // longint 9 answers true and fills in nothing. The optional string reader differs and answers
    // false for a type it cannot read.
    ASSERT_TRUE(GetOptionalArgTime(frame.Frame(), 3, &record));
    EXPECT_EQ(record.day, 29);
    EXPECT_EQ(record.hour, 2);
}

TEST_F(CommandFrameTest, FixedStringArgumentOf255CharactersGives254)
{
    TestFrame frame(One(TestArgument::Fixed(std::string(255, 'k'), 255)));
    unsigned char text[256];
    GetArgPString(frame.Frame(), 1, text);
    // A fixed string loses its last character at full length, 255 giving 254, while a text of 300
    // below is cut at the 255 that a Pascal string can hold.
    EXPECT_EQ(text[0], 254);
    TestFrame textFrame(One(TestArgument::Text(std::string(300, 't'))));
    GetArgPString(textFrame.Frame(), 1, text);
    EXPECT_EQ(text[0], 255);
}

TEST_F(CommandFrameTest, ResultLongKeepsALongintCellElseMakesAReal)
{
    TestFrame frame({});
    SetCellType(frame.Result(), kCellLongint);
    SetResultLong(frame.Frame(), 41);
    EXPECT_EQ(CellType(frame.Result()), kCellLongint);
    EXPECT_EQ(CellLong(frame.Result(), kCellValueOffset), 41);

    // The setter decides by the type the cell has on entry. Without this reset the cell would
    // still be a longint and the second result would go in as one.
    ResetCell(frame.Result());
    SetResultLong(frame.Frame(), -8);
    EXPECT_EQ(CellType(frame.Result()), kCellReal);
    EXPECT_EQ(CellReal(frame.Result(), kCellValueOffset), -8.0);
}

TEST_F(CommandFrameTest, ResultStringGoesInPlaceIntoAFixedString)
{
    TestFrame frame({});
    SetCellType(frame.Result(), kCellFixedString);
    // With a capacity of 4, "abcdef" arrives as "abcd" and the cell keeps its type instead of
    // turning into a text.
    SetCellWord(frame.Result(), kCellFixedCapacityOffset, 4);
    unsigned char string[256] = {6, 'a', 'b', 'c', 'd', 'e', 'f'};
    SetResultString(frame.Frame(), string);
    EXPECT_EQ(CellType(frame.Result()), kCellFixedString);
    EXPECT_EQ(ResultText(frame.Result()), "abcd");
    EXPECT_EQ(string[0], 4);   // the caller's string is cut first

    ResetCell(frame.Result());
    unsigned char other[256] = {3, 'x', 'y', 'z'};
    SetResultString(frame.Frame(), other);
    EXPECT_EQ(CellType(frame.Result()), kCellText);
    EXPECT_EQ(ResultText(frame.Result()), "xyz");
}

TEST_F(CommandFrameTest, ResultTextHandleIsCopied)
{
    std::string long100(100, 'h');
    OwnedHandle source(TbNewHandle(100));
    std::memcpy(*source.Get(), long100.data(), 100);

    TestFrame fixed({});
    SetCellType(fixed.Result(), kCellFixedString);
    SetCellWord(fixed.Result(), kCellFixedCapacityOffset, 255);
    SetResultTextHandle(fixed.Frame(), source.Get());
    // The capacity is 255 and the source has 100 characters, but a block goes into a fixed string
    // with at most 80. The text cell below takes the full 100.
    EXPECT_EQ(ResultText(fixed.Result()), std::string(80, 'h'));

    TestFrame text({});
    SetResultTextHandle(text.Frame(), source.Get());
    ASSERT_EQ(CellType(text.Result()), kCellText);
    EXPECT_EQ(CellWord(text.Result(), kCellTextLengthOffset), 100);
    // The cell has a block of its own, so it and the source can be released separately.
    EXPECT_NE(CellHandle(text.Result(), kCellTextHandleOffset), source.Get());

    TestFrame empty({});
    SetResultTextHandle(empty.Frame(), nullptr);
    EXPECT_EQ(CellType(empty.Result()), kCellText);
    EXPECT_EQ(CellWord(empty.Result(), kCellTextLengthOffset), 0);
}

TEST_F(CommandFrameTest, OKStatusReachesTheVariable)
{
    TestVariables variables;
    // Any nonzero status is stored as 1, in the process and in the variable that methods read.
    SetOKStatus(5);
    EXPECT_EQ(CurrentCommandProcess()->okStatus, 1);
    EXPECT_EQ(variables.okVariable, 1);
    SetOKStatus(0);
    EXPECT_EQ(CurrentCommandProcess()->okStatus, 0);
    EXPECT_EQ(variables.okVariable, 0);
}

TEST_F(CommandFrameTest, ForbiddenProcessRaises79)
{
    TestFrame frame({});
    EXPECT_EQ(CheckProcessAllowsCommand(frame.Frame()), 1);
    EXPECT_EQ(LastLanguageError, 0);
    CurrentCommandProcess()->commandForbidden = 1;
    EXPECT_EQ(CheckProcessAllowsCommand(frame.Frame()), 0);
    EXPECT_EQ(LastLanguageError, kErrCommandForbidden);
}

// Without a running method nothing can be shown, but the handler must
// still see the error and stop.
TEST_F(CommandFrameTest, ErrorWithoutARunningMethodIsStillLeftInTheWord)
{
    ASSERT_EQ(CurrentMethodFrame, nullptr);
    RaiseCommandError(kErrArgNotAVariable);
    EXPECT_EQ(LastLanguageError, kErrArgNotAVariable);
    RaiseCommandError(kErrCommandForbidden);
    EXPECT_EQ(LastLanguageError, kErrArgNotAVariable);   // the first error stays
}

TEST_F(CommandFrameTest, ErrorInARunningMethodGoesThroughTheAlert)
{
    // Static because member functions of a local class cannot use the automatic variables around
    // it. They outlive the test, so the count is set to zero before use.
    static int sAlerts = 0;
    static int16_t sPosition = 0;
    sAlerts = 0;
    struct Alerts final : NullLanguageErrorDelegate {
        bool ProcessInteractive() override { return true; }
        int16_t ShowLanguageErrorAlert(const unsigned char*, Handle, int16_t position, int16_t result) override
        {
            ++sAlerts;
            sPosition = position;
            return result;
        }
    };
    // Passed by reference and in use until the reset below, so it must exist for that whole time.
    static Alerts alerts;
    SetLanguageErrorDelegate(alerts);
    StartErrorReporting();
    MethodFrame method;
    CurrentMethodFrame = &method;
    RaiseCommandError(kErrCommandForbidden);
    // The frame is a local object, so the global pointer has to be cleared before the test
    // returns. The test above also requires it to be null.
    CurrentMethodFrame = nullptr;
    StopErrorReporting();
    ResetLanguageErrorDelegate();
    EXPECT_EQ(sAlerts, 1);
    // This method frame has executed nothing, so there is no place in a text to point at and the
    // alert gets -1.
    EXPECT_EQ(sPosition, -1);
    EXPECT_EQ(LastLanguageError, kErrCommandForbidden);
}

} // namespace
