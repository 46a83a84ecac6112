// Two language processes on real fibers, each with its own error handler,
// run interpreted methods that fail in turn while the scheduler switches
// between them at every line: each error reaches the handler of the
// process that raised it, with that process's code.
#include "language/runtime/LanguageProcessGlobals.h"

#include "language/runtime/tests/InterpreterTestWorld.h"

#include "process/LanguageProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace LanguageProcessGlobalsTest_local {

namespace {

uint32_t gTicks = 1000;

// Each process has its own process variables: the trace both leave is an
// interprocess variable.
Bytes SharedVar(const std::string& name)
{
    return Name(TokInterprocessVar, name);
}

Line SharedTrace(const std::string& letter)
{
    return Assign(SharedVar("t"), {SharedVar("t"), Op(kOpAdd), String(letter)});
}

// What the handler found when it started: the process, the handler's name
// and the code handed to it.
struct HandlerRun {
    int16_t process;
    std::string handler;
    int16_t code;
    bool operator==(const HandlerRun&) const = default;
};
std::vector<HandlerRun> gRuns;

struct ProcessJob {
    const char* handler;
    const Method* method;
    // Run after the first without a handler: its error stays pending in
    // the process while it yields.
    const Method* unhandled = nullptr;
    int16_t process = 0;
    int16_t errorLeft = -1;
    int16_t pendingAfterYields = -1;
};

void RunJob(void* argument)
{
    auto* job = static_cast<ProcessJob*>(argument);
    job->process = CurrentProcessNumber();
    ProcessLanguageState* state = CurrentProcessState();
    state->errorHandlerName[0] = uint8_t(std::strlen(job->handler));
    std::memcpy(state->errorHandlerName + 1, job->handler, state->errorHandlerName[0]);
    state->errorHandlerInstalled = 1;
    RunMethodOrFormula(job->method->Code(), job->method->Count(), 0, nullptr, 1);
    job->errorLeft = LastLanguageError;
    if (job->unhandled == nullptr)
        return;
    state->errorHandlerInstalled = 0;
    RunMethodOrFormula(job->unhandled->Code(), job->unhandled->Count(), 0, nullptr, 1);
    for (int i = 0; i < 3; ++i)
        YieldNow();
    job->pendingAfterYields = LastLanguageError;
}

class LanguageProcessGlobalsTest : public InterpreterTest {
protected:
    void SetUp() override
    {
        InterpreterTest::SetUp();
        gTicks = 1000;
        gRuns.clear();
        SchedulerSettings settings;
        settings.tickCount = [] { return gTicks; };
        InitProcessScheduler(settings);
        SetProcessGlobalsDelegate(fGlobals);
        // Every line gives the other process a turn.
        SchedulerHooks scheduler;
        scheduler.checkTimeSlice = [](void*) {
            ++sWorld->slices;
            YieldNow();
        };
        SetSchedulerHooks(scheduler);
        struct Handlers final : WorldMethods {
            void StoreErrorVariable(int16_t code) override
            {
                const unsigned char* name = CurrentProcessState()->errorHandlerName;
                gRuns.push_back({CurrentProcessNumber(),
                    std::string(reinterpret_cast<const char*>(name + 1), name[0]), code});
            }
        };
        static Handlers methods;
        SetMethodExecutionDelegate(methods);
    }
    void TearDown() override
    {
        DisposeSchedulerTables();
        DisposeLanguageContexts();
        ResetProcessGlobalsDelegate();
        InterpreterTest::TearDown();
    }

    LanguageProcessGlobals fGlobals;
};

TEST_F(LanguageProcessGlobalsTest, EachProcessErrorReachesItsOwnHandlerWithItsOwnCode)
{
    fWorld.conditionCheck = true;
    const Method handlerA({SharedTrace("h"), SharedTrace("h")});
    const Method handlerB({SharedTrace("k"), SharedTrace("k")});
    Define("HandlerA", handlerA);
    Define("HandlerB", handlerB);
    // A fails on an unknown name (48), B on a condition that is no Boolean
    // (55), twice each, with lines between that yield.
    const Method failsA({SharedTrace("a"), {Unknown("zork")}, SharedTrace("a"), SharedTrace("a"), {Unknown("zork")},
        SharedTrace("a")});
    const Method failsB({SharedTrace("b"), Keyword(TokIf, {String("x")}), Keyword(TokEndIf), SharedTrace("b"),
        Keyword(TokIf, {String("y")}), Keyword(TokEndIf), SharedTrace("b"), SharedTrace("b"), SharedTrace("b"),
        SharedTrace("b"), SharedTrace("b"), SharedTrace("b"), SharedTrace("b"), SharedTrace("b")});
    // Then A fails with no handler, and keeps its error while B goes on.
    const Method unhandled({SharedTrace("u"), {Unknown("again")}, SharedTrace("u")});
    ASSERT_EQ(Run({Assign(SharedVar("t"), {String("")})}), 0);

    ProcessJob a{"HandlerA", &failsA, &unhandled};
    ProcessJob b{"HandlerB", &failsB};
    ASSERT_GT(NewLanguageProcess(&RunJob, -1, 0, reinterpret_cast<const unsigned char*>("\x01" "A"), false, 0, &a), 0);
    ASSERT_GT(NewLanguageProcess(&RunJob, -1, 0, reinterpret_cast<const unsigned char*>("\x01" "B"), false, 0, &b), 0);
    for (int step = 0; step < 500 && (a.pendingAfterYields < 0 || b.errorLeft < 0); ++step)
        RunSchedulerStep(/*pollEvents=*/false);

    ASSERT_GT(a.process, 0);
    ASSERT_GT(b.process, 0);
    ASSERT_NE(a.process, b.process);
    // Each method went on after its handler and ended without an error.
    EXPECT_EQ(a.errorLeft, 0);
    EXPECT_EQ(b.errorLeft, 0) << "B saw an error of A";
    EXPECT_EQ(a.pendingAfterYields, kErrUnknownName) << "A lost its own pending error";
    std::vector<HandlerRun> ofA;
    std::vector<HandlerRun> ofB;
    for (const HandlerRun& run : gRuns)
        (run.process == a.process ? ofA : ofB).push_back(run);
    const std::vector<HandlerRun> expectedA(2, HandlerRun{a.process, "HandlerA", kErrUnknownName});
    const std::vector<HandlerRun> expectedB(2, HandlerRun{b.process, "HandlerB", kErrConditionNotBoolean});
    EXPECT_EQ(ofA, expectedA);
    EXPECT_EQ(ofB, expectedB);
    // The runs interleaved: B's first handler ran between A's two.
    ASSERT_EQ(gRuns.size(), 4u);
    EXPECT_FALSE(gRuns[0].process == gRuns[1].process && gRuns[2].process == gRuns[3].process)
        << "one process did all its failing before the other began";
    // Each line of both methods and handlers ran: the letters are all there.
    const std::string trace = TextOf("t", kInterprocessVariable);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'a'), 4) << trace;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'b'), 10) << trace;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'u'), 1) << trace;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'h'), 4) << trace;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'k'), 4) << trace;
    // The main fiber's words are its own again.
    EXPECT_EQ(LastLanguageError, 0);
    EXPECT_EQ(CurrentMethodFrame, nullptr);
}

} // namespace

} // namespace LanguageProcessGlobalsTest_local
