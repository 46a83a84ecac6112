/*
 * Drives the runtime's ways of starting a method (plain, form event, with context, by name, as
 * error handler, compiled) and checks what reached the body, which error stayed behind and what
 * state was put back. The test delegate hands interpreted bodies to RunBody, which records them in
 * the shared sSeen. A test first sets the answers it wants in sSeen, then calls an entry and reads
 * the record back. SetUp installs the delegate and blanks the process state; TearDown removes the
 * delegates and checks that no current frame or by-name depth is left. Tests that need method
 * code, a log or compiled code install further delegates or hooks themselves.
 */
#include "language/runtime/MethodExecution.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace MethodExecutionTest_local {

namespace {

// What the hooks saw: one record the tests reset.
struct Seen {
    // Well above the highest threshold tested here, 32000, so a test that says nothing about the
    // stack is not refused.
    int32_t stackLeft = 100000;
    int alerts = 0;
    // Copies, because the tests read them after the entry has returned and its frame is no longer
    // current.
    std::vector<MethodFrame> frames;     // the frame of each body run
    // Good for a null check only once the entry has returned; the frames they pointed to are
    // finished by then.
    std::vector<MethodFrame*> current;   // CurrentMethodFrame inside the body
    std::vector<int16_t> errorVariable;
    std::vector<std::string> log;
    // Zero means the body leaves LastLanguageError alone, so a body cannot be told to clear an
    // error.
    int16_t leaveError = 0;              // the body leaves this error
    int16_t tableOfForm = 0;
    bool recurse = false;
    int depth = 0;
    Handle code = nullptr;
    int16_t foundCodeId = 0;
    int16_t group = 0;
    bool inGroup = false;
    int loads = 0;
    int releases = 0;
};
Seen sSeen;

// Only the addresses of these three count: the hooks return them and the tests compare them, and
// the numbers inside are not read.
int gForm = 0;
int gEntry = 0;
int gObject = 0;

// Plays the interpreted body. It records first and acts afterwards, so a body that recurses or
// leaves an error is still in the record.
void RunBody(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount)
{
    sSeen.frames.push_back(*frame);
    sSeen.current.push_back(CurrentMethodFrame);
    sSeen.log.push_back("run " + std::to_string(methodId) + " lines " + std::to_string(lineCount));
    // There is no limit here: the recursion ends when RunMethodOrFormula refuses to start another
    // body. The early return skips leaveError, so the error seen afterwards comes from the entry
    // and not from this function.
    if (sSeen.recurse) {
        ++sSeen.depth;
        RunMethodOrFormula(code, lineCount, 0, nullptr, methodId);
        return;
    }
    if (sSeen.leaveError != 0)
        LastLanguageError = sSeen.leaveError;
}

// What the test sees of the runs, and how it answers them.
class TestMethods : public NullMethodExecutionDelegate {
public:
    bool MeasuresStack() override { return true; }
    int32_t StackLeft() override { return sSeen.stackLeft; }
    void ShowStackAlert() override { ++sSeen.alerts; }
    void StoreErrorVariable(int16_t code) override { sSeen.errorVariable.push_back(code); }
    int16_t FormTableNumber(void*) override { return sSeen.tableOfForm; }
    void* EntryContext(void*) override { return &gEntry; }
    // Objects other than gObject, null included, have no form, so a form context in a frame built
    // from an object proves that this lookup was used.
    void* FormOfObject(void* object) override { return object == &gObject ? &gForm : nullptr; }
    bool RunsStatements() override { return true; }
    void RunStatements(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount) override
    {
        RunBody(frame, methodId, code, lineCount);
    }
    bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) override
    {
        // Names carry their length in the first byte and the text after it: for "\x07OnError"
        // name[0] is 7 and the seven letters start at name + 1. On a miss both results stay
        // untouched.
        if (std::string(reinterpret_cast<const char*>(name + 1), name[0]) != "OnError")
            return false;
        *codeId = sSeen.foundCodeId;
        *group = sSeen.group;
        return true;
    }
    bool UserInGroup(int16_t) override { return sSeen.inGroup; }
    bool PushesCalls() override { return true; }
    void PushCall(int16_t codeId) override { sSeen.log.push_back("push " + std::to_string(codeId)); }
    void PopCall() override { sSeen.log.push_back("pop"); }
};
TestMethods sTestMethods;

class MethodExecutionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterValueCellServices();
        sSeen = Seen{};
        LastLanguageError = 0;
        StackReserve = 0;
        *CurrentProcessState() = ProcessLanguageState{};
        SetMethodExecutionDelegate(sTestMethods);
        // The fixture owns the block and makes a new one for every test; the entries are only lent
        // the handle.
        fCode.Reset(NewCodeBlock());
        sSeen.code = fCode.Get();
    }
    void TearDown() override
    {
        // The delegates are set by reference and shared by the whole program, so they must be
        // taken out here or the next test would run with this one's answers.
        ResetMethodExecutionDelegate();
        ResetCodeStructureDelegate();
        ResetDeveloperToolsDelegate();
        LastLanguageError = 0;
        StackReserve = 0;
        // The process's state goes back as it was (a test aborts it), or the
        // next test of this program would run nothing.
        *CurrentProcessState() = ProcessLanguageState{};
        // Holds even after refused, aborted or recursive runs: whatever an entry pushes it has to
        // pop on every path the tests take.
        EXPECT_EQ(CurrentMethodFrame, nullptr);
        EXPECT_EQ(MethodByNameDepth, 0);
    }

    OwnedHandle fCode;
};

struct StackCase {
    const char* name;
    int entry;            // 0 plain method, 1 form event, 2 with context
    int32_t left;
    int32_t reserve;
    bool runs;
};

// Pins the limits to the byte: a plain method needs 12000 left, a form event or a run with context
// 32000. A refusal shows one alert and leaves the same code in both error variables.
TEST_F(MethodExecutionTest, EntriesRefuseToStartOnAShortStack)
{
    // With kStackExhaustedReserve set, 31999 is enough for a form event and 27999 is not, so the
    // lowered limit lies between 28000 and 31999. That gap lets a handler run after the stack
    // error that called it.
    const std::vector<StackCase> cases = {
        {"plain method, one byte short", 0, 11999, 0, false},
        {"plain method, exactly enough", 0, 12000, 0, true},
        {"form event, one byte short", 1, 31999, 0, false},
        {"form event, inside the handler of a stack error", 1, 31999, kStackExhaustedReserve, true},
        {"form event, below even the lowered threshold", 1, 27999, kStackExhaustedReserve, false},
        {"with context, one byte short", 2, 31999, 0, false},
        {"with context, exactly enough", 2, 32000, 0, true},
    };
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.name);
        sSeen = Seen{};
        sSeen.stackLeft = c.left;
        StackReserve = c.reserve;
        // A refused case leaves its code in both variables, and the case after it may expect 0, so
        // both are cleared on every pass.
        LastLanguageError = 0;
        LastToolboxError = 0;
        // The line count is -1 and not 0, because a count of 0 goes to the formula entry and would
        // record no frame even with enough stack.
        if (c.entry == 0)
            RunMethodOrFormula(fCode.Get(), -1, 0, nullptr, 5);
        else if (c.entry == 1)
            RunFormEventMethod(fCode.Get(), -1, &gForm, 1, 0, nullptr, 5);
        else
            RunMethodWithContext(fCode.Get(), -1, nullptr, nullptr, 2, 0, nullptr, 0, nullptr, 5);
        EXPECT_EQ(sSeen.frames.size(), c.runs ? 1u : 0u);
        EXPECT_EQ(sSeen.alerts, c.runs ? 0 : 1);
        EXPECT_EQ(LastLanguageError, c.runs ? 0 : kLanguageStackExhausted);
        EXPECT_EQ(LastToolboxError, c.runs ? 0 : kLanguageStackExhausted);
    }
}

TEST_F(MethodExecutionTest, TheAbortAlertShowsAndLeavesTheStackError)
{
    LastLanguageError = 0;
    LastToolboxError = 0;
    const int before = sSeen.alerts;
    EXPECT_EQ(ShowAbortAlert(), kLanguageStackExhausted);
    EXPECT_EQ(sSeen.alerts, before + 1);
    EXPECT_EQ(LastLanguageError, kLanguageStackExhausted);
    EXPECT_EQ(LastToolboxError, kLanguageStackExhausted);
    // TearDown resets LastLanguageError but not LastToolboxError, so this test clears up after
    // itself.
    LastLanguageError = 0;
    LastToolboxError = 0;
}

TEST_F(MethodExecutionTest, FramesDescribeWhereTheCodeRuns)
{
    OwnedHandle cells(TbNewHandleClear(3 * int32_t(sizeof(ValueCell))));

    RunMethodOrFormula(fCode.Get(), -3, 2, cells.Get(), 7);
    // The same form event runs twice, first with no table for the form and then with table 12;
    // these become frames 1 and 2.
    sSeen.tableOfForm = 0;
    RunFormEventMethod(fCode.Get(), 4, &gForm, 9, -1, nullptr, 8);
    sSeen.tableOfForm = 12;
    RunFormEventMethod(fCode.Get(), 4, &gForm, 9, -1, nullptr, 8);
    RunMethodWithContext(fCode.Get(), -1, nullptr, nullptr, -4, 2, &gObject, 0, nullptr, 9);
    RunMethodFrame(-6, 10, nullptr, fCode.Get(), -1, nullptr, nullptr, 0, 0, nullptr);
    // Frames are stored in call order: 0 plain, 1 and 2 form events, 3 with context, 4 built
    // directly. The assertion stops the test here if one is absent, since the indexing below would
    // read past the end.
    ASSERT_EQ(sSeen.frames.size(), 5u);

    const MethodFrame& plain = sSeen.frames[0];
    EXPECT_EQ(plain.tableNumber, 0);
    EXPECT_EQ(plain.formContext, nullptr);
    EXPECT_EQ(plain.entryContext, nullptr);
    EXPECT_EQ(plain.parameterCount, 2);
    // The frame holds the caller's own handle and not a copy, so the cells must outlive the run.
    EXPECT_EQ(plain.parameterCells, cells.Get());
    EXPECT_EQ(plain.currentStatement, nullptr);

    // A form context without a table descriptor runs with table 1.
    EXPECT_EQ(sSeen.frames[1].tableNumber, 1);
    EXPECT_EQ(sSeen.frames[1].formContext, &gForm);
    EXPECT_EQ(sSeen.frames[1].entryContext, &gEntry);
    EXPECT_EQ(sSeen.frames[1].eventCode, 9);
    EXPECT_EQ(sSeen.frames[2].tableNumber, 12);

    // Negative table numbers are stored as their absolute value; the
    // context object's form is the frame's form.
    EXPECT_EQ(sSeen.frames[3].tableNumber, 4);
    // The call passed &gObject and no form, so this value can only have come through FormOfObject.
    EXPECT_EQ(sSeen.frames[3].formContext, &gForm);
    EXPECT_EQ(sSeen.frames[3].entryContext, &gEntry);
    EXPECT_EQ(sSeen.frames[4].tableNumber, 6);

    // Inside the body the frame is current; after it, the pointer is back.
    for (MethodFrame* current : sSeen.current)
        EXPECT_NE(current, nullptr);
    EXPECT_EQ(CurrentMethodFrame, nullptr);
}

TEST_F(MethodExecutionTest, NothingRunsWithoutCodeOrInAnAbortedProcess)
{
    // Missing code is not an error: these entries return quietly and leave LastLanguageError at 0.
    RunFormEventMethod(nullptr, 3, &gForm, 1, 0, nullptr, 4);
    RunMethodWithContext(nullptr, 3, nullptr, nullptr, 1, 0, nullptr, 0, nullptr, 4);
    EXPECT_TRUE(sSeen.frames.empty());
    EXPECT_EQ(LastLanguageError, 0);

    CurrentProcessState()->aborted = 1;
    RunMethodOrFormula(fCode.Get(), -1, 0, nullptr, 4);
    RunFormEventMethod(fCode.Get(), -1, &gForm, 1, 0, nullptr, 4);
    RunMethodWithContext(fCode.Get(), -1, nullptr, nullptr, 1, 0, nullptr, 0, nullptr, 4);
    EXPECT_TRUE(sSeen.frames.empty());

    // An empty method goes to the formula entry, which notes the abort.
    RunMethodOrFormula(fCode.Get(), 0, 0, nullptr, 4);
    EXPECT_EQ(LastLanguageError, kProcessAbortedError);
    EXPECT_TRUE(sSeen.frames.empty());
}

TEST_F(MethodExecutionTest, AnEmptyMethodRunsNothingAndClearsTheCurrentObject)
{
    // Set beforehand so that the null checked below shows the run cleared it, and not that it was
    // empty all along.
    CurrentProcessState()->currentObject = &gObject;
    RunMethodOrFormula(fCode.Get(), 0, 0, nullptr, 4);
    EXPECT_TRUE(sSeen.frames.empty());
    EXPECT_EQ(LastLanguageError, 0);
    EXPECT_EQ(CurrentProcessState()->currentObject, nullptr);
}

TEST_F(MethodExecutionTest, ErrorsReachTheCaller)
{
    // The body's error has to survive the entry's own clean-up, as LastLanguageError is how the
    // caller learns of it.
    sSeen.leaveError = 15;
    RunMethodOrFormula(fCode.Get(), -1, 0, nullptr, 4);
    EXPECT_EQ(LastLanguageError, 15);
}

struct HandlerCase {
    int16_t handlerLeaves;
    bool installedAfter;
};

TEST_F(MethodExecutionTest, TheErrorHandlerSeesTheCodeInErrorAndIsInstalledAgain)
{
    // After an ordinary result, 0 or an error such as 12, the handler stays installed. The three
    // abort and edit codes take it out, so it is not called again for them.
    const std::vector<HandlerCase> cases = {
        {0, true},
        {12, true},
        {kLanguageAbort, false},
        {kLanguageAbortCommand, false},
        {kLanguageEditRequested, false},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.handlerLeaves);
        sSeen = Seen{};
        sSeen.foundCodeId = 33;
        sSeen.leaveError = c.handlerLeaves;
        ProcessLanguageState* state = CurrentProcessState();
        *state = ProcessLanguageState{};
        state->errorHandlerInstalled = 1;
        state->handlerErrorCode = 15;
        const unsigned char name[] = "\x07OnError";
        // Copies nine bytes: the length byte, seven letters and the closing zero of the literal.
        std::memcpy(state->errorHandlerName, name, sizeof name);
        struct TestStructure final : NullCodeStructureDelegate {
            Handle LoadMethodCode(int16_t codeId, int16_t* count) override
            {
                ++sSeen.loads;
                *count = -2;
                // Ownership passes to the caller, which gives the block back through
                // ReleaseMethodCode, where it is disposed. The block has room for two handles,
                // matching the count of -2.
                return codeId == 33 ? TbNewHandleClear(2 * int32_t(sizeof(Handle))) : nullptr;
            }
            void ReleaseMethodCode(int16_t, Handle lines, int16_t) override
            {
                ++sSeen.releases;
                TbDisposeHandle(lines);
            }
        };
        // Static because the delegate stays installed until TearDown, after this loop's scope has
        // ended.
        static TestStructure structure;
        SetCodeStructureDelegate(structure);

        LastLanguageError = 15;
        RunErrorHandlerMethod();

        EXPECT_EQ(sSeen.errorVariable, std::vector<int16_t>{15});
        // In the first case the body does not touch the error, so the 0 expected here proves that
        // the entry itself cleared the 15 set before the call.
        EXPECT_EQ(LastLanguageError, c.handlerLeaves);
        EXPECT_EQ(state->errorHandlerInstalled, c.installedAfter ? 1 : 0);
        EXPECT_EQ(state->runningErrorHandler, 0);
        EXPECT_EQ(state->handlerErrorCode, 0);
        // One load and one release in every case: the code is given back even when the handler
        // ends in an abort.
        EXPECT_EQ(sSeen.loads, 1);
        EXPECT_EQ(sSeen.releases, 1);
        // The call is pushed before the body and popped after it, also when the body leaves an
        // error.
        const std::vector<std::string> expected = {"push 33", "run 33 lines -2", "pop"};
        EXPECT_EQ(sSeen.log, expected);
        ASSERT_EQ(sSeen.frames.size(), 1u);
        // A handler's frame has -1 as its parameter count, which tells it apart from a method
        // called with 0 parameters.
        EXPECT_EQ(sSeen.frames[0].parameterCount, -1);
    }
}

TEST_F(MethodExecutionTest, AMethodByNameThatIsUnknownOrForbiddenDoesNotRun)
{
    ProcessLanguageState* state = CurrentProcessState();
    const unsigned char unknown[] = "\x07Missing";
    const unsigned char known[] = "\x07OnError";
    struct NameCase {
        const unsigned char* name;
        int16_t group;
        bool inGroup;
        bool runs;
    };
    // Covers a name that is not found, a method whose group the user is not in, and the same
    // method once the user is in that group.
    const std::vector<NameCase> cases = {
        {unknown, 0, false, false},
        {known, 3, false, false},
        {known, 3, true, true},
    };
    for (const NameCase& c : cases) {
        sSeen = Seen{};
        sSeen.group = c.group;
        sSeen.inGroup = c.inGroup;
        sSeen.foundCodeId = 40;
        struct TestStructure final : NullCodeStructureDelegate {
            Handle LoadMethodCode(int16_t, int16_t* count) override
            {
                *count = -1;
                return TbNewHandleClear(int32_t(sizeof(Handle)));
            }
            void ReleaseMethodCode(int16_t, Handle lines, int16_t) override { TbDisposeHandle(lines); }
        };
        static TestStructure structure;
        SetCodeStructureDelegate(structure);
        state->handlerErrorCode = 21;
        LastLanguageError = 21;
        // Starts at 0 so that the check below can tell whether a body was started: 1 for the
        // permitted method, still 0 for the two refusals.
        uint8_t running = 0;
        RunMethodByName(c.name, &running);
        EXPECT_EQ(sSeen.frames.size(), c.runs ? 1u : 0u);
        EXPECT_EQ(running, c.runs ? 1 : 0);
        // The pending handler code is cleared whether or not a method ran, while the caller's
        // error 21 is still there afterwards.
        EXPECT_EQ(state->handlerErrorCode, 0);
        EXPECT_EQ(LastLanguageError, 21);
    }
}

TEST_F(MethodExecutionTest, TheDebugLogFramesEveryBody)
{
    // A local class cannot use its function's automatic variables, so the log is static and has to
    // be emptied by hand.
    static std::vector<std::string> log;
    log.clear();
    struct Log final : NullDeveloperToolsDelegate {
        bool LogsMethods() override { return true; }
        void LogMethodEntry(int16_t id) override { log.push_back("meth " + std::to_string(id)); }
        void LogMethodExit(int16_t id) override { log.push_back("end " + std::to_string(id)); }
        void LogErrorCallStart() override { log.push_back("onErrCall"); }
        void LogErrorCallEnd() override { log.push_back("end onErrCall"); }
    };
    static Log tools;
    SetDeveloperToolsDelegate(tools);
    RunMethodOrFormula(fCode.Get(), -1, 0, nullptr, 4);
    // No handler is set up here, so the pair of error call lines appears with no method lines
    // between them.
    RunErrorHandlerMethod();
    const std::vector<std::string> expected = {"meth 4", "end 4", "onErrCall", "end onErrCall"};
    EXPECT_EQ(log, expected);
}

TEST_F(MethodExecutionTest, RunawayRecursionEndsWithStackExhaustedNotAnOverflow)
{
    // Without a stack hook the stack is measured from the outermost entry.
    struct Unmeasured final : TestMethods {
        bool MeasuresStack() override { return false; }
    };
    static Unmeasured methods;
    SetMethodExecutionDelegate(methods);
    sSeen.recurse = true;
    RunMethodOrFormula(fCode.Get(), -1, 0, nullptr, 4);
    EXPECT_EQ(LastLanguageError, kLanguageStackExhausted);
    // At least two bodies ran, so the refusal came from stack really being used up and not from
    // the first entry being turned away.
    EXPECT_GT(sSeen.depth, 1);
    // Only the innermost entry is refused; the outer ones unwind without showing the alert again.
    EXPECT_EQ(sSeen.alerts, 1);
}

// The stack left as it is read inline: the hook's answer while a hook is
// set; without one on the main fiber, the whole budget outside any entry
// and the budget less what the entries use inside, none once it is used.
TEST_F(MethodExecutionTest, TheStackLeftIsTheHooksOrTheBudgetLessWhatIsUsed)
{
    sSeen.stackLeft = 1234;
    EXPECT_EQ(ProcessStackLeft(), 1234) << "the hook measures";
    ResetMethodExecutionDelegate();
    ASSERT_EQ(OutermostStackPosition(), 0u);
    EXPECT_EQ(ProcessStackLeft(), kDefaultStackBudget) << "outside any entry";
    {
        OutermostStackMark outer;
        const uintptr_t outermost = OutermostStackPosition();
        ASSERT_NE(outermost, 0u);
        const int32_t left = ProcessStackLeft();
        EXPECT_LE(left, kDefaultStackBudget);
        // The 4096 bytes allow for the stack between the mark and the place where the measurement
        // is taken.
        EXPECT_GT(left, kDefaultStackBudget - 4096);
        {
            OutermostStackMark inner;
            EXPECT_EQ(OutermostStackPosition(), outermost) << "an inner entry keeps the outermost mark";
        }
        // The end of the inner mark must not clear the position either, as the outer entry is
        // still running.
        EXPECT_EQ(OutermostStackPosition(), outermost);
        struct Case {
            const char* name;
            intptr_t outermostFromHere;   // the mark's position, from here
            bool whole;                    // the whole budget left
            bool none;                     // nothing left
        };
        const auto here = reinterpret_cast<uintptr_t>(&left);
        // Offsets are from a local variable here, on a stack that grows downwards. A mark 4096
        // below would mean negative use and counts as none used; one 1000 above leaves about the
        // budget less 1000; one beyond the budget gives 0 and not a negative number.
        const Case cases[] = {
            {"the mark below here", -4096, true, false},
            {"the mark a little above", 1000, false, false},
            {"the budget used", kDefaultStackBudget + 4096, false, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The sum is done on signed values because the first offset is negative.
            SetOutermostStackPosition(uintptr_t(intptr_t(here) + c.outermostFromHere));
            const int32_t measured = ProcessStackLeft();
            if (c.whole)
                EXPECT_EQ(measured, kDefaultStackBudget);
            else if (c.none)
                EXPECT_EQ(measured, 0);
            else
                EXPECT_NEAR(measured, kDefaultStackBudget - c.outermostFromHere, 4096);
        }
        // Puts the real position back before the outer mark goes out of scope, so that it ends
        // with the value it started with.
        SetOutermostStackPosition(outermost);
    }
    EXPECT_EQ(OutermostStackPosition(), 0u) << "the outermost entry takes its mark back";
    sSeen.stackLeft = 77;
    SetMethodExecutionDelegate(sTestMethods);
    EXPECT_EQ(ProcessStackLeft(), 77) << "a hook set again measures again";
}

TEST_F(MethodExecutionTest, CompiledCodeGetsTheParameterCells)
{
    struct Call {
        int16_t id;
        int16_t operation;
        int16_t count;
        bool cells;
    };
    static std::vector<Call> calls;
    calls.clear();
    // TearDown does not restore the value cell hooks, so the test keeps a copy and puts it back
    // itself.
    ValueCellHooks cellHooks = CurrentValueCellHooks();
    ValueCellHooks compiled = cellHooks;
    compiled.compiledCodeActive = [](void*) { return true; };
    SetValueCellHooks(compiled);
    struct Compiled final : TestMethods {
        void RunCompiled(int16_t id, int16_t operation, int16_t count, ValueCell* cells) override
        {
            // Records whether cells arrived and not the pointer, which need not stay valid after
            // the call.
            calls.push_back({id, operation, count, cells != nullptr});
        }
    };
    static Compiled methods;
    SetMethodExecutionDelegate(methods);
    OwnedHandle cells(TbNewHandleClear(2 * int32_t(sizeof(ValueCell))));

    // With compiled code active, a null code handle is no obstacle: the method is chosen by its
    // id, here 11 and then 12.
    RunMethodOrFormula(nullptr, -1, 0, nullptr, 11);
    RunMethodOrFormula(nullptr, -1, 1, cells.Get(), 12);
    RunFormEventMethod(nullptr, -1, &gForm, 1, 0, nullptr, 0); // no method id: nothing
    // Comes before the assertion below, which would leave the test on failure and skip the
    // restoring.
    SetValueCellHooks(cellHooks);

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].id, 11);
    EXPECT_EQ(calls[0].operation, kCompiledRunWithoutParameters);
    EXPECT_FALSE(calls[0].cells);
    EXPECT_EQ(calls[1].operation, kCompiledRunWithParameters);
    EXPECT_EQ(calls[1].count, 1);
    EXPECT_TRUE(calls[1].cells);
    // No body went through the interpreter as well: the compiled path replaces it.
    EXPECT_TRUE(sSeen.frames.empty());
}

} // namespace

} // namespace MethodExecutionTest_local
