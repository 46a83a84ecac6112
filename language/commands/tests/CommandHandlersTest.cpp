/*
 * Checks how a command number reaches its registered handler and how that handler reads arguments,
 * writes a variable and returns a result. The fixture registers the dispatcher before a test and,
 * after it, removes the handler of kTestCommand. Call packs argument records into a handle and
 * sends them through DispatchCommand. SummaryCommand copies what it reads into sSeen, which tests
 * compare together with the result cell and LastLanguageError. Handlers, delegates and the error
 * outlive a single test, so a test that replaces some other handler has to put the old one back
 * itself.
 */
#include "language/commands/CommandHandlers.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/VariableArguments.h"
#include "language/commands/tests/CommandTestSupport.h"

#include "language/runtime/CommandDispatch.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

#include "process/ProcessLanguageState.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int16_t kTestCommand = 770;

class CommandHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterValueCellServices();
        RegisterCommandDispatch();
        LastLanguageError = 0;
    }
    // Handlers stay registered across tests, so the number is cleared here;
    // UnknownCommandsAndMissingDispatcherRaise60 relies on finding it without a handler.
    void TearDown() override
    {
        // The state it leaves is what the test checks.
        (void)RegisterCommandHandler(kTestCommand, nullptr);
        ResetCommandDispatcher();
        LastLanguageError = 0;
    }
    // Runs the command through the runtime's dispatch, as a call from code.
    void Call(int16_t command, std::vector<TestArgument>& arguments, ValueCell* result)
    {
        // The block holds pointers to the records, not copies, so the arguments vector must stay
        // alive and unchanged until DispatchCommand returns. With no arguments the block has size
        // zero and the count is 0.
        OwnedHandle block(TbNewHandle(int32_t(sizeof(void*) * arguments.size())));
        for (size_t i = 0; i < arguments.size(); ++i) {
            void* record = arguments[i].Record();
            std::memcpy(*block.Get() + sizeof(void*) * i, &record, sizeof record);
        }
        DispatchCommand(command, result, block.Get(), int16_t(arguments.size()));
    }
    // Its constructor installs it as the command process delegate before SetUp runs, and its
    // destructor removes it after TearDown, so variable arguments resolve for the whole test.
    TestVariables fVariables;
};

// A command of every parameter kind: a number, a text, a date, an optional
// string that may be a star, and a variable that receives a summary.
struct Seen {
    int16_t number = 0;
    int16_t count = 0;
    int32_t value = 0;
    std::string text;
    int16_t year = 0;
    bool optional = false;
    bool omitted = false;
};
// Shared by the tests because a handler is a plain function and has no access to the fixture.
// SummaryCommand clears it on entry; a test proving that the handler did not run must clear it
// first.
Seen sSeen;

void SummaryCommand(CommandFrame* frame)
{
    sSeen = Seen();
    sSeen.number = frame->commandNumber;
    sSeen.count = frame->argumentCount;
    sSeen.value = GetArgLong(frame, 1);
    unsigned char text[256];
    GetArgPString(frame, 2, text);
    // Copied out now because the same buffer is reused for argument 4 below.
    sSeen.text = TextOf(text);
    DateTimeRecord date;
    // Without a date argument the record is not used, and year keeps the 0 set on entry.
    if (GetOptionalArgDate(frame, 3, &date))
        sSeen.year = date.year;
    sSeen.optional = GetOptionalArgPString(frame, 4, text);
    sSeen.omitted = IsArgOmitted(frame, 4);
    unsigned char summary[256];
    // The summary is a Pascal string with '#' before the text: \"name\" gives length 5 and
    // \"#name\". The buffer has room for a text of up to 254 characters.
    summary[0] = uint8_t(sSeen.text.size() + 1);
    summary[1] = '#';
    std::memcpy(summary + 2, sSeen.text.data(), sSeen.text.size());
    SetVarArgString(frame, 5, summary);
    // A failed write to the variable ends the command before it sets a result, so the caller's
    // cell keeps the type and value it had.
    if (LastLanguageError != 0)
        return;
    SetResultLong(frame, sSeen.value * 2);
}

// Follows five arguments through one call: 20.4 is read as the longint 20 and doubled to 40, the
// star counts as omitted, and \"name\" comes back in the variable as \"#name\".
TEST_F(CommandHandlersTest, CommandReadsEveryParameterKindThroughTheFrame)
{
    ASSERT_TRUE(RegisterCommandHandler(kTestCommand, SummaryCommand));
    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Real(20.4));
    arguments.push_back(TestArgument::Text("name"));
    arguments.push_back(TestArgument::Date(1, 2, 2003));
    arguments.push_back(TestArgument::Star());
    arguments.push_back(TestArgument::Variable("out"));
    ValueCell result;
    ResetCell(&result);
    // Typing the cell beforehand makes the result arrive as a longint.
    // CompiledFormReachesTheSameHandler leaves its cell undefined, and there the same handler
    // produces a real.
    SetCellType(&result, kCellLongint);
    Call(kTestCommand, arguments, &result);
    EXPECT_EQ(LastLanguageError, 0);
    EXPECT_EQ(sSeen.number, kTestCommand);
    EXPECT_EQ(sSeen.count, 5);
    EXPECT_EQ(sSeen.value, 20);
    EXPECT_EQ(sSeen.text, "name");
    EXPECT_EQ(sSeen.year, 2003);
    EXPECT_FALSE(sSeen.optional);
    EXPECT_TRUE(sSeen.omitted);
    EXPECT_EQ(fVariables.TextValue("out"), "#name");
    EXPECT_EQ(CellType(&result), kCellLongint);
    EXPECT_EQ(CellLong(&result, kCellValueOffset), 40);
}

// The debug log sees each handler's call and return around it, in order.
TEST_F(CommandHandlersTest, DebugLogFramesEveryHandlerCall)
{
    // Static because neither the members of a local class nor a lambda without captures can use an
    // automatic variable of the test. It is cleared since it would survive a repeated run.
    static std::string sLog;
    sLog.clear();
    struct Log final : NullDeveloperToolsDelegate {
        void LogCommandCall(int16_t command) override { sLog += "call " + std::to_string(command) + ";"; }
        void LogCommandReturn() override { sLog += "return;"; }
    };
    static Log tools;
    SetDeveloperToolsDelegate(tools);
    ASSERT_TRUE(RegisterCommandHandler(kTestCommand, [](CommandFrame*) { sLog += "run;"; }));
    std::vector<TestArgument> none;
    ValueCell result;
    ResetCell(&result);
    // The call uses -770, yet the log is expected to show 770: the sign selects the compiled form
    // and is gone before the delegate is told.
    Call(int16_t(-kTestCommand), none, &result);
    ResetDeveloperToolsDelegate();
    EXPECT_EQ(sLog, "call 770;run;return;");
}

// A negative number is the compiled form of a command. The handler sees the positive number, and
// with two arguments it reads 3 and \"s\", finds no date, and returns 3 * 2 as the real 6.0.
TEST_F(CommandHandlersTest, CompiledFormReachesTheSameHandler)
{
    ASSERT_TRUE(RegisterCommandHandler(kTestCommand, SummaryCommand));
    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Longint(3));
    arguments.push_back(TestArgument::String("s"));
    ValueCell result;
    ResetCell(&result);
    Call(int16_t(-kTestCommand), arguments, &result);
    EXPECT_EQ(sSeen.number, kTestCommand);
    EXPECT_EQ(sSeen.count, 2);
    EXPECT_EQ(sSeen.year, 0);   // missing arguments are not read
    EXPECT_EQ(CellType(&result), kCellReal);   // no variable argument 5: nothing stops the result
    EXPECT_EQ(CellReal(&result, kCellValueOffset), 6.0);
}

// Argument 5 is a text value where SetVarArgString needs a reference. The arguments before it are
// still read, so sSeen is filled, but the error stops the handler ahead of SetResultLong.
TEST_F(CommandHandlersTest, WrongTypedVariableArgumentGivesError30)
{
    ASSERT_TRUE(RegisterCommandHandler(kTestCommand, SummaryCommand));
    std::vector<TestArgument> arguments;
    arguments.push_back(TestArgument::Longint(1));
    arguments.push_back(TestArgument::Text("t"));
    arguments.push_back(TestArgument::Date(1, 1, 2000));
    arguments.push_back(TestArgument::Text("opt"));
    arguments.push_back(TestArgument::Text("not a variable"));
    ValueCell result;
    ResetCell(&result);
    Call(kTestCommand, arguments, &result);
    EXPECT_EQ(LastLanguageError, kErrArgNotAVariable);
    EXPECT_TRUE(sSeen.optional);
    EXPECT_EQ(CellType(&result), kCellUndefined);   // the handler stopped
}

TEST_F(CommandHandlersTest, UnknownCommandsAndMissingDispatcherRaise60)
{
    std::vector<TestArgument> none;
    ValueCell result;
    ResetCell(&result);
    Call(kTestCommand, none, &result);
    EXPECT_EQ(LastLanguageError, kErrCommandNotAvailable);

    LastLanguageError = 0;
    // From here the number has a handler but the dispatcher is gone. Registration still succeeds,
    // since handlers are kept apart from the dispatcher, and the call ends in the same error as an
    // unknown command.
    ResetCommandDispatcher();
    ASSERT_TRUE(RegisterCommandHandler(kTestCommand, SummaryCommand));
    Call(kTestCommand, none, &result);
    EXPECT_EQ(LastLanguageError, kErrCommandNotAvailable);
    EXPECT_EQ(CellType(&result), kCellUndefined);
}

TEST_F(CommandHandlersTest, ArgumentBlockShorterThanItsCountRunsNothing)
{
    ASSERT_TRUE(RegisterCommandHandler(kTestCommand, SummaryCommand));
    sSeen = Seen();
    // Room for one pointer while the call below claims three. The count has to be checked against
    // the handle's size before the handler runs, or reading arguments 2 and 3 would go past the
    // block.
    OwnedHandle block(TbNewHandle(int32_t(sizeof(void*))));
    ValueCell result;
    ResetCell(&result);
    DispatchCommand(kTestCommand, &result, block.Get(), 3);
    EXPECT_EQ(LastLanguageError, kErrCommandNotAvailable);
    EXPECT_EQ(sSeen.number, 0);
}

TEST_F(CommandHandlersTest, DispatchTableIsListedAndFilledByRegistration)
{
    // Fetches the list again at each use, so it reflects the reset or registration just made.
    auto unsetSlot = [](const char* name) {
        std::vector<std::string> names = UnsetDelegateSlots();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_FALSE(unsetSlot("CommandDispatcher"));
    ResetCommandDispatcher();
    EXPECT_TRUE(unsetSlot("CommandDispatcher"));
    RegisterCommandDispatch();
    EXPECT_FALSE(unsetSlot("CommandDispatcher"));
    EXPECT_FALSE(unsetSlot("CommandProcessDelegate"));   // the test's variables
}

// Registration takes positive numbers up to kMaxCommandNumber. The negative form belongs to calls,
// so -4 is refused here although a call may use such a number.
TEST_F(CommandHandlersTest, HandlerNumbersOutsideTheTableAreRefused)
{
    EXPECT_FALSE(RegisterCommandHandler(0, SummaryCommand));
    EXPECT_FALSE(RegisterCommandHandler(-4, SummaryCommand));
    EXPECT_FALSE(RegisterCommandHandler(int16_t(kMaxCommandNumber + 1), SummaryCommand));
    EXPECT_EQ(CommandHandlerFor(int16_t(kMaxCommandNumber + 1)), nullptr);
}

// Numbers outside the commands, by kind: an unused number of the table, 0
// and the numbers from 972 to 2047 are logged and change nothing (no
// error, the result untouched); 2048 and numbers past 2065 are not logged
// either; an internal operation runs unlogged; a count of -1 runs nothing.
TEST_F(CommandHandlersTest, UnusedNumbersAndInternalOperationsAsTheTableSays)
{
    static std::string sLog;
    struct Log final : NullDeveloperToolsDelegate {
        void LogCommandCall(int16_t command) override { sLog += "call " + std::to_string(command) + ";"; }
        void LogCommandReturn() override { sLog += "return;"; }
    };
    static Log tools;
    SetDeveloperToolsDelegate(tools);
    constexpr int16_t kQuietOperation = 2063;
    // This number may already have a handler, and TearDown clears kTestCommand alone, so the old
    // handler is kept and restored at the end.
    const CommandHandler saved = CommandHandlerFor(kQuietOperation);
    ASSERT_TRUE(RegisterCommandHandler(kQuietOperation, [](CommandFrame*) { sLog += "operation;"; }));
    struct Case {
        int16_t number;
        int16_t count;
        const char* log;
    };
    const Case cases[] = {
        {142, 0, "call 142;return;"}, {69, 0, "call 69;return;"}, {970, 0, "call 970;return;"},
        {0, 0, "call 0;return;"}, {1000, 0, "call 1000;return;"}, {-930, 0, "call 930;return;"},
        {2048, 0, ""}, {2066, 0, ""}, {kQuietOperation, 0, "operation;"}, {kTestCommand, -1, ""},
    };
    for (const Case& c : cases) {
        sLog.clear();
        LastLanguageError = 0;
        ValueCell result;
        ResetCell(&result);
        SetCellType(&result, kCellLongint);
        // The 7 is a marker: a dispatcher that cleared or wrote the result for one of these
        // numbers would change it.
        SetCellLong(&result, kCellValueOffset, 7);
        // A count of -1 has to go through DispatchCommand, because the other branch passes a fixed
        // count of 0.
        if (c.count < 0)
            DispatchCommand(c.number, &result, nullptr, c.count);
        else
            DispatchCommandAt(c.number, &result, nullptr, 0);
        EXPECT_EQ(sLog, c.log) << c.number;
        EXPECT_EQ(LastLanguageError, 0) << c.number;
        EXPECT_EQ(CellLong(&result, kCellValueOffset), 7) << c.number;
    }
    (void)RegisterCommandHandler(kQuietOperation, saved);
    ResetDeveloperToolsDelegate();
}

// A command that opens a form for data entry does not run in an aborting
// process: the dispatcher yields instead; other commands run.
TEST_F(CommandHandlersTest, AnAbortingProcessRunsNoDataEntryCommand)
{
    static int sRuns = 0;
    sRuns = 0;
    const CommandHandler saved = CommandHandlerFor(40);
    ASSERT_TRUE(RegisterCommandHandler(40, [](CommandFrame*) { ++sRuns; }));
    ASSERT_TRUE(RegisterCommandHandler(kTestCommand, [](CommandFrame*) { ++sRuns; }));
    ASSERT_NE(CurrentProcessState(), nullptr);
    // The flag belongs to the process state shared with other tests, so its value is saved and put
    // back at the end.
    const uint8_t aborted = CurrentProcessState()->aborted;
    CurrentProcessState()->aborted = 1;
    ValueCell result;
    ResetCell(&result);
    DispatchCommandAt(40, &result, nullptr, 0);
    EXPECT_EQ(sRuns, 0);
    // The flag is still set, so the rise from 0 to 1 comes from kTestCommand. Once the flag is
    // cleared, command 40 runs as well and makes it 2.
    DispatchCommandAt(kTestCommand, &result, nullptr, 0);
    EXPECT_EQ(sRuns, 1);
    CurrentProcessState()->aborted = 0;
    DispatchCommandAt(40, &result, nullptr, 0);
    EXPECT_EQ(sRuns, 2);
    CurrentProcessState()->aborted = aborted;
    (void)RegisterCommandHandler(40, saved);
}

} // namespace
