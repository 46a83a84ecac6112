// The call chain as the interpreter keeps it: methods given as text, run by
// name through the runtime as the program starts it, push and bind their
// entries on a process's chain; a command that the inner method calls
// looks at the chain and evaluates expressions in its frames from inside.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LanguageTestStructure.h"
#include "language/runtime/CallFrameEvaluation.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/CommandDispatch.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"
#include "structure/CallChain.h"
#include "structure/CodeDescriptors.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

namespace CallFrameEvaluationTest_local {

namespace {

// The process the methods run in: its chain and debugger flags.
struct Process {
    std::unique_ptr<AStack> chain;
    AStack* current = nullptr;
    bool titleSet = false;
    bool debuggerFlag = false;
    int32_t eventContext = 0;
};
Process* sProcess = nullptr;

// The process level of the test's process: its chain (and replacement),
// flags and event-context word.
class TestProcessLevel final : public NullCallChainDelegate {
public:
    AStack* CurrentChain() override { return sProcess->current; }
    bool SetCurrentChain(AStack* replacement) override
    {
        sProcess->current = replacement;
        return true;
    }
    bool TitleSet(void* owner) override { return static_cast<Process*>(owner)->titleSet; }
    void SetTitleSet(void* owner, bool set) override { static_cast<Process*>(owner)->titleSet = set; }
    bool DebuggerFlag(void* owner) override { return static_cast<Process*>(owner)->debuggerFlag; }
    void SetDebuggerFlag(void* owner, bool set) override { static_cast<Process*>(owner)->debuggerFlag = set; }
    int32_t EventContextWord(void* owner) override { return static_cast<Process*>(owner)->eventContext; }
};

// A method as tokenized lines.
struct Method {
    std::vector<OwnedHandle> lines;
    OwnedHandle block;
    int16_t count = 0;
};

constexpr int16_t kOuterId = 1;
constexpr int16_t kInnerId = 7;     // "Compute total", the one method the tokenizer knows
std::vector<std::pair<int16_t, Method*>> sMethods;
bool sCompiled = false;
// Whether the runtime keeps the methods' code from call to call (the code
// change count is known): a kept method's call then runs in one step.
bool sKeepCode = false;
// Moves whenever a method is defined (its code changes).
uint64_t sCodeChanges = 1;
// What the observing command does when the inner method calls it.
std::function<void()> sObserve;

void SetName(unsigned char* out, const char* name)
{
    out[0] = uint8_t(std::strlen(name));
    std::memcpy(out + 1, name, out[0]);
}

bool SameName(const unsigned char* name, const char* text)
{
    return name[0] == std::strlen(text) && std::memcmp(name + 1, text, name[0]) == 0;
}

OwnedHandle Tokenize(const std::string& text)
{
    return TokenizeTextForTable(nullptr, text.data(), int16_t(text.size()));
}

std::string Text(const ValueCell* cell)
{
    unsigned char text[256];
    ValueToText(cell, -1, text, sizeof text, 0);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A local of a set (named without its "$") as text; "<none>" when it is
// missing.
std::string LocalText(void* set, const char* name)
{
    if (set == nullptr)
        return "<no set>";
    unsigned char pascal[64];
    SetName(pascal, name);
    ValueCell cell;
    ResetCell(&cell);
    if (!static_cast<VKQVariables*>(set)->GetValue(pascal, &cell))
        return "<none>";
    return Text(&cell);
}

// The two methods by name; a compiled run is only observed.
class TwoMethods final : public NullMethodExecutionDelegate {
public:
    bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) override
    {
        *group = 0;
        if (SameName(name, "Outer"))
            *codeId = kOuterId;
        else if (SameName(name, "Compute total"))
            *codeId = kInnerId;
        else
            return false;
        return true;
    }
    void RunCompiled(int16_t, int16_t, int16_t, ValueCell*) override
    {
        if (sObserve)
            sObserve();
    }
};

// Every command call is only observed.
class ObservedCommands final : public CommandDispatcher {
public:
    void Dispatch(int16_t, ValueCell*, MethodFrame*, void* const*, int16_t) override
    {
        if (sObserve)
            sObserve();
    }
};

class CallFrameEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fStructure.Opened());
        LanguageRuntimeStartup();
        sProcess = &fProcess;
        fProcess.chain = std::make_unique<AStack>(&fProcess);
        fProcess.current = fProcess.chain.get();

        SetCallChainDelegate(fChain);

        SetMethodExecutionDelegate(fMethods);

        struct TestCode final : NullCodeStructureDelegate {
            int16_t CommandCount() override { return 971; }
            int16_t TableCount() override { return 2; }
            Handle LoadMethodCode(int16_t codeId, int16_t* lineCount) override
            {
                for (auto& [id, method] : sMethods) {
                    if (id == codeId) {
                        *lineCount = method->count;
                        return method->block.Get();
                    }
                }
                return nullptr;
            }
            void ReleaseMethodCode(int16_t, Handle, int16_t) override {}
            uint64_t MethodCodeChangeCount() override { return sKeepCode ? sCodeChanges : 0; }
        };
        static TestCode code;
        SetCodeStructureDelegate(code);

        SetCommandDispatcher(fCommands);

        ValueCellHooks cells = CurrentValueCellHooks();
        fSavedCells = cells;
        cells.compiledCodeActive = [](void*) { return sCompiled; };
        SetValueCellHooks(cells);
    }

    void TearDown() override
    {
        SetValueCellHooks(fSavedCells);
        sCompiled = false;
        sKeepCode = false;
        sObserve = nullptr;
        sMethods.clear();
        ResetCommandDispatcher();
        ResetMethodExecutionDelegate();
        ResetCallChainDelegate();
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessState() = ProcessLanguageState{};
        LanguageRuntimeShutdown();
        LastLanguageError = 0;
        sProcess = nullptr;
    }

    // Tokenizes the method's lines (structured form) under its code id.
    void Define(int16_t id, Method* method, const std::vector<std::string>& lines)
    {
        method->block.Reset(TbNewHandleClear(int32_t(lines.size() * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            method->lines.push_back(Tokenize(lines[i]));
            Handle line = method->lines.back().Get();
            std::memcpy(*method->block.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        method->count = int16_t(-int32_t(lines.size()));
        sMethods.emplace_back(id, method);
        ++sCodeChanges;
    }

    // The outer method sets its local and a process variable, calls the
    // inner one, which sets a local of the same name and calls the
    // observing command, then more lines of its own.
    int16_t RunOuterCallingInner(const std::vector<std::string>& innerTail)
    {
        Define(kOuterId, &fOuter, {"$a:=\"outer\"", "g:=5", "Compute total", "after:=1"});
        std::vector<std::string> inner = {"$a:=\"inner\"", "$b:=2", "In before phase"};
        inner.insert(inner.end(), innerTail.begin(), innerTail.end());
        Define(kInnerId, &fInner, inner);
        unsigned char name[32];
        SetName(name, "Outer");
        LastLanguageError = 0;
        RunMethodByName(name, nullptr);
        return LastLanguageError;
    }

    // Evaluates text in a frame (null: none); the error code and the value.
    int16_t Evaluate(void* frame, const std::string& text, ValueCell* result)
    {
        OwnedHandle expression = Tokenize(text);
        return EvaluateInCallFrame(static_cast<MethodFrame*>(frame), expression.Get(), result);
    }

    AStack& Chain() { return *fProcess.chain; }

    LanguageTestStructure fStructure;
    Process fProcess;
    TestProcessLevel fProcessLevel;
    RuntimeCallChain fChain{fProcessLevel};
    Method fOuter;
    Method fInner;
    ValueCellHooks fSavedCells{};
    ObservedCommands fCommands;
    TwoMethods fMethods;
};

TEST_F(CallFrameEvaluationTest, ACallStandsOnTheChainWhileItRuns)
{
    struct Seen {
        int32_t count = 0;
        bool bound = false;
        int16_t codeIds[2] = {};
        bool topIsRunningFrame = false;
        std::string callerLocal, calleeLocal, callerByKey;
    } seen;
    sObserve = [&seen, this] {
        seen.count = Chain().Count();
        AStackEntry outer{}, inner{};
        if (!Chain().GetFrame(0, &outer) || !Chain().GetFrame(1, &inner))
            return;
        seen.bound = outer.methodContext != nullptr && inner.methodContext != nullptr;
        seen.codeIds[0] = outer.descriptor->CodeId();
        seen.codeIds[1] = inner.descriptor->CodeId();
        seen.topIsRunningFrame = inner.methodContext == CurrentMethodFrame;
        seen.callerLocal = LocalText(Chain().LocalsOfEntry(outer.methodContext), "a");
        seen.calleeLocal = LocalText(Chain().LocalsOfEntry(inner.methodContext), "a");
        seen.callerByKey = LocalText(Chain().FindLocalsByKey(outer.key), "a");
    };
    EXPECT_EQ(RunOuterCallingInner({}), 0);
    EXPECT_EQ(seen.count, 2);
    EXPECT_TRUE(seen.bound);
    EXPECT_EQ(seen.codeIds[0], kOuterId);
    EXPECT_EQ(seen.codeIds[1], kInnerId);
    EXPECT_TRUE(seen.topIsRunningFrame);
    EXPECT_EQ(seen.callerLocal, "outer");
    EXPECT_EQ(seen.calleeLocal, "inner");
    EXPECT_EQ(seen.callerByKey, "outer");
    EXPECT_EQ(Chain().Count(), 0) << "both entries popped";

    // The inner method fails after the look: both entries go all the same,
    // and the outer method stops with the error.
    ReleaseProcessVariables(CurrentProcessVariables());
    sMethods.clear();
    fOuter = Method{};
    fInner = Method{};
    seen = Seen{};
    EXPECT_EQ(RunOuterCallingInner({"v:=nosuch+1"}), 15);
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(Chain().Count(), 0);
    EXPECT_EQ(CurrentProcessState()->callAwaitingFrame, 0);
}

// A kept method's call runs in one step from its call line: what the
// chain shows from inside it, what it leaves and how far its change counter
// moves are what the ordinary way shows and leaves.
TEST_F(CallFrameEvaluationTest, ACallRunInOneStepStandsOnTheChainAsTheOrdinaryOne)
{
    struct Seen {
        int32_t count = 0;
        bool bound = false;
        int16_t codeIds[2] = {};
        bool topIsRunningFrame = false;
        bool frameHasTheArguments = false;
        int32_t eventContexts[2] = {};
        int32_t keyStep = 0;          // the inner entry's key after the outer's
        int32_t counterDuring = 0;    // the counter's move from the run's start
        std::string callerLocal, calleeLocal, callerByKey, calleeByKey;
        int32_t counterAfter = 0;
        int32_t countAfter = -1;
        int16_t error = -1;
        uint8_t awaiting = 9;
        std::string result;

        bool operator==(const Seen&) const = default;
    };
    auto run = [this](bool kept, const std::vector<std::string>& innerTail) {
        Seen seen;
        const int32_t start = Chain().ChangeCounter();
        sObserve = [&seen, start, this] {
            seen.count = Chain().Count();
            AStackEntry outer{}, inner{};
            if (!Chain().GetFrame(0, &outer) || !Chain().GetFrame(1, &inner))
                return;
            seen.bound = outer.methodContext != nullptr && inner.methodContext != nullptr;
            seen.codeIds[0] = outer.descriptor->CodeId();
            seen.codeIds[1] = inner.descriptor->CodeId();
            seen.topIsRunningFrame = inner.methodContext == CurrentMethodFrame;
            const auto* frame = static_cast<const MethodFrame*>(inner.methodContext);
            seen.frameHasTheArguments = frame->parameterCount == 1 && frame->parameterCells != nullptr
                && frame->methodId == kInnerId;
            seen.eventContexts[0] = outer.eventContext;
            seen.eventContexts[1] = inner.eventContext;
            seen.keyStep = inner.key - outer.key;
            seen.counterDuring = Chain().ChangeCounter() - start;
            seen.callerLocal = LocalText(Chain().LocalsOfEntry(outer.methodContext), "a");
            seen.calleeLocal = LocalText(Chain().LocalsOfEntry(inner.methodContext), "a");
            seen.callerByKey = LocalText(Chain().FindLocalsByKey(outer.key), "a");
            seen.calleeByKey = LocalText(Chain().FindLocalsByKey(inner.key), "a");
        };
        ReleaseProcessVariables(CurrentProcessVariables());
        sMethods.clear();
        fOuter = Method{};
        fInner = Method{};
        sKeepCode = kept;
        fProcess.eventContext = 4;
        // The call in a loop, so that its line is decoded and its checks kept.
        Define(kOuterId, &fOuter, {"$a:=\"outer\"", "For($i;1;3)", "r:=Compute total($i)", "End for", "after:=1"});
        std::vector<std::string> inner = {"$a:=\"inner\"", "In before phase", "$0:=$1*2"};
        inner.insert(inner.end(), innerTail.begin(), innerTail.end());
        Define(kInnerId, &fInner, inner);
        unsigned char name[32];
        SetName(name, "Outer");
        LastLanguageError = 0;
        RunMethodByName(name, nullptr);
        seen.error = LastLanguageError;
        seen.counterAfter = Chain().ChangeCounter() - start;
        seen.countAfter = Chain().Count();
        seen.awaiting = CurrentProcessState()->callAwaitingFrame;
        ValueCell cell;
        ResetCell(&cell);
        unsigned char variable[32];
        SetName(variable, "r");
        if (GetVarRefValue(kProcessVariableKind, variable, &cell, 0))
            seen.result = Text(&cell);
        SetName(variable, "after");
        if (GetVarRefValue(kProcessVariableKind, variable, &cell, 0))
            seen.result += "/" + Text(&cell);
        LastLanguageError = 0;
        return seen;
    };
    for (const std::vector<std::string>& tail : {std::vector<std::string>{}, std::vector<std::string>{"v:=nosuch+1"}}) {
        const Seen ordinary = run(false, tail);
        EXPECT_EQ(ordinary.count, 2);
        EXPECT_TRUE(ordinary.bound);
        EXPECT_TRUE(ordinary.frameHasTheArguments);
        EXPECT_EQ(ordinary.countAfter, 0);
        const int64_t inPlace = ProjectMethodsRunInPlace();
        const Seen oneStep = run(true, tail);
        EXPECT_GT(ProjectMethodsRunInPlace(), inPlace) << tail.size();
        EXPECT_TRUE(oneStep == ordinary) << tail.size() << ": " << oneStep.result << " against " << ordinary.result;
        EXPECT_EQ(oneStep.keyStep, ordinary.keyStep);
        EXPECT_EQ(oneStep.counterDuring, ordinary.counterDuring);
        EXPECT_EQ(oneStep.counterAfter, ordinary.counterAfter);
        EXPECT_EQ(oneStep.calleeByKey, ordinary.calleeByKey);
    }
}

TEST_F(CallFrameEvaluationTest, LocalsOfTheFramesAddUp)
{
    int32_t size = -1;
    sObserve = [&size, this] { size = Chain().LocalsSize(); };
    EXPECT_EQ(RunOuterCallingInner({}), 0);
    // The outer set holds $a (a string: 4 bytes); the inner set $a and $b
    // (a real: 12 bytes). The inner call's parameter list is empty.
    EXPECT_EQ(size, 4 + 4 + 12);
}

TEST_F(CallFrameEvaluationTest, ExpressionsAreEvaluatedInTheFrameAsked)
{
    struct Result {
        int16_t error = -1;
        uint8_t type = 0;
        std::string text;
    };
    Result caller, top, none, failed, callerCall;
    int32_t countDuring = 0;
    bool chainBack = false;
    void* localsBefore = nullptr;
    void* localsAfter = nullptr;
    std::string handlerAfter;
    uint8_t handlerFlagAfter = 9;
    bool titleAfter = false, debuggerAfter = false;
    // The evaluation's own call of the inner method calls the command
    // again: only the first call looks.
    bool looked = false;
    int32_t nestedCount = -1;
    bool nestedOnOwnChain = false;
    auto evaluate = [this](void* frame, const char* text, Result* out) {
        ValueCell cell;
        SetCellType(&cell, kCellLongint);
        out->error = Evaluate(frame, text, &cell);
        out->type = CellType(&cell);
        out->text = out->type == kCellUndefined ? "" : Text(&cell);
        ClearValue(&cell);
    };
    sObserve = [&, this] {
        AStackEntry outer{}, inner{};
        if (looked) {
            nestedCount = CurrentCallChain()->Count();
            nestedOnOwnChain = CurrentCallChain() != fProcess.chain.get();
            return;
        }
        if (!Chain().GetFrame(0, &outer) || !Chain().GetFrame(1, &inner))
            return;
        looked = true;
        countDuring = Chain().Count();
        ProcessLanguageState* state = CurrentProcessState();
        SetName(state->errorHandlerName, "On error");
        state->errorHandlerInstalled = 0;
        fProcess.titleSet = true;
        fProcess.debuggerFlag = true;
        localsBefore = CurrentLocalVariables();

        evaluate(outer.methodContext, "$a+\"!\"", &caller);
        evaluate(inner.methodContext, "$a+\"!\"", &top);
        evaluate(nullptr, "g+1", &none);
        evaluate(outer.methodContext, "nosuch+1", &failed);
        // A call made from the caller's frame runs on a chain of its own
        // and leaves the process's chain as it was.
        evaluate(outer.methodContext, "Compute total", &callerCall);

        chainBack = fProcess.current == fProcess.chain.get() && Chain().Count() == 2;
        localsAfter = CurrentLocalVariables();
        handlerAfter = PascalText(state->errorHandlerName);
        handlerFlagAfter = state->errorHandlerInstalled;
        titleAfter = fProcess.titleSet;
        debuggerAfter = fProcess.debuggerFlag;
        state->errorHandlerName[0] = 0;
    };
    EXPECT_EQ(RunOuterCallingInner({}), 0);
    EXPECT_EQ(countDuring, 2);
    EXPECT_EQ(caller.error, 0);
    EXPECT_EQ(caller.text, "outer!") << "the caller's local, not the callee's";
    EXPECT_EQ(top.error, 0);
    EXPECT_EQ(top.text, "inner!") << "the current locals";
    EXPECT_EQ(none.error, 0);
    EXPECT_EQ(none.text, "6") << "the process's own context";
    EXPECT_EQ(failed.error, 15);
    EXPECT_EQ(failed.type, kCellUndefined);
    EXPECT_EQ(callerCall.error, 0);
    EXPECT_TRUE(nestedOnOwnChain);
    EXPECT_EQ(nestedCount, 1) << "the nested call alone on the evaluation's chain";
    EXPECT_TRUE(chainBack);
    EXPECT_EQ(localsAfter, localsBefore);
    EXPECT_EQ(handlerAfter, "On error");
    EXPECT_EQ(handlerFlagAfter, 0);
    EXPECT_TRUE(titleAfter);
    EXPECT_TRUE(debuggerAfter);
    EXPECT_EQ(EvaluationNestingCount, 0);
    EXPECT_EQ(LastLanguageError, 0);
    EXPECT_EQ(Chain().Count(), 0);
}

TEST_F(CallFrameEvaluationTest, WithoutAFrameTheExpressionHasAnEntryOfItsOwn)
{
    // A project method called by the expression stands above the
    // expression's entry.
    Define(kInnerId, &fInner, {"In before phase"});
    int32_t countDuring = 0;
    int16_t topCodeId = -1;
    sObserve = [&, this] {
        countDuring = Chain().Count();
        AStackEntry entry{};
        if (Chain().GetFrame(0, &entry))
            topCodeId = dynamic_cast<AExpressionDesc*>(entry.descriptor) != nullptr ? int16_t(0) : int16_t(-2);
    };
    ValueCell cell;
    ResetCell(&cell);
    EXPECT_EQ(Evaluate(nullptr, "Compute total", &cell), 0);
    ClearValue(&cell);
    EXPECT_EQ(countDuring, 2);
    EXPECT_EQ(topCodeId, 0) << "the expression's entry at the bottom";
    EXPECT_EQ(Chain().Count(), 0);
}

TEST_F(CallFrameEvaluationTest, CompiledCodePushesNothing)
{
    sCompiled = true;
    int32_t countDuring = -1;
    sObserve = [&countDuring, this] { countDuring = Chain().Count(); };
    unsigned char name[32];
    SetName(name, "Outer");
    RunMethodByName(name, nullptr);
    EXPECT_EQ(countDuring, 0);
    EXPECT_EQ(Chain().Count(), 0);
}

TEST_F(CallFrameEvaluationTest, AnErrorLeftPendingStaysForTheRunningCode)
{
    // The evaluation starts clear, answers its own outcome and leaves the
    // pending error as it found it.
    struct Case {
        const char* expression;
        int16_t answer;
    };
    const Case cases[] = {{"1+1", 0}, {"nosuch+1", 15}};
    for (const Case& c : cases) {
        LastLanguageError = 33;
        ValueCell cell;
        ResetCell(&cell);
        EXPECT_EQ(Evaluate(nullptr, c.expression, &cell), c.answer) << c.expression;
        EXPECT_EQ(LastLanguageError, 33) << c.expression;
        ClearValue(&cell);
    }
    LastLanguageError = 0;
}

// What the chain shows at each time-slice check of the outer method's
// lines (its entries and the change counter's move from the run's start).
std::vector<std::pair<int32_t, int32_t>> sChainAtSlices;
AStack* sWatchedChain = nullptr;
int32_t sWatchedStart = 0;

TEST_F(CallFrameEvaluationTest, CallLinesInTheTurnsOfALoopStandOnTheChainAsTheOrdinaryOnes)
{
    struct Seen {
        std::vector<std::pair<int32_t, int32_t>> slices;
        int32_t counterAfter = 0;
        int32_t countAfter = -1;
        int16_t error = -1;
        std::string result;

        bool operator==(const Seen&) const = default;
    };
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        if (CurrentMethodFrame != nullptr && CurrentMethodFrame->methodId == kOuterId)
            sChainAtSlices.emplace_back(sWatchedChain->Count(), sWatchedChain->ChangeCounter() - sWatchedStart);
    };
    auto run = [this](bool kept, bool compiled, const std::vector<std::string>& inner) {
        Seen seen;
        ReleaseProcessVariables(CurrentProcessVariables());
        sMethods.clear();
        fOuter = Method{};
        fInner = Method{};
        sKeepCode = kept;
        sCompiled = compiled;
        sChainAtSlices.clear();
        sWatchedChain = &Chain();
        sWatchedStart = Chain().ChangeCounter();
        Define(kOuterId, &fOuter, {"$c:=0", "For($i;1;12)", "$c:=Compute total($c;$i)", "End for", "r:=$c"});
        Define(kInnerId, &fInner, inner);
        unsigned char name[32];
        SetName(name, "Outer");
        LastLanguageError = 0;
        RunMethodByName(name, nullptr);
        seen.error = LastLanguageError;
        seen.slices = sChainAtSlices;
        seen.counterAfter = Chain().ChangeCounter() - sWatchedStart;
        seen.countAfter = Chain().Count();
        ValueCell cell;
        ResetCell(&cell);
        unsigned char variable[32];
        SetName(variable, "r");
        if (GetVarRefValue(kProcessVariableKind, variable, &cell, 0))
            seen.result = Text(&cell);
        LastLanguageError = 0;
        sCompiled = false;
        return seen;
    };
    SetSchedulerHooks(scheduler);
    const std::vector<std::vector<std::string>> inners = {
        {"$0:=$1+1"}, {"$0:=$1*0.5+$2"}, {"$0:=$1+$3"}, {"If($2=7)", "$0:=nosuch+1", "Else", "$0:=$1+$2", "End if"}};
    for (const std::vector<std::string>& inner : inners) {
        const Seen ordinary = run(/*kept=*/false, /*compiled=*/false, inner);
        EXPECT_EQ(ordinary.countAfter, 0);
        EXPECT_FALSE(ordinary.slices.empty());
        const int64_t turnCalls = LoopTurnCallsRun();
        const Seen turns = run(/*kept=*/true, /*compiled=*/false, inner);
        if (inner.size() == 1 && inner[0] != "$0:=$1+$3")
            EXPECT_GT(LoopTurnCallsRun(), turnCalls) << inner[0];
        EXPECT_TRUE(turns == ordinary) << inner[0] << ": " << turns.result << " against " << ordinary.result
                                       << ", error " << turns.error << " against " << ordinary.error;
        // Compiled code runs no line here and pushes nothing.
        const int64_t turnCallsCompiled = LoopTurnCallsRun();
        const Seen compiled = run(/*kept=*/true, /*compiled=*/true, inner);
        EXPECT_EQ(LoopTurnCallsRun(), turnCallsCompiled) << inner[0];
        EXPECT_EQ(compiled.counterAfter, 0) << inner[0];
        EXPECT_TRUE(compiled.slices.empty()) << inner[0];
    }
    SetSchedulerHooks({});
}

} // namespace

} // namespace CallFrameEvaluationTest_local
