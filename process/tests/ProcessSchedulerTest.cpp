#include "process/ProcessScheduler.h"

#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/tests/ShellTestSupport.h"
#include "framework/core/SchedulerHooks.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "platform/native/NativeFiber.h"
#include "platform/toolbox/TbEventQueue.h"

#include <string>
#include <vector>

namespace ProcessSchedulerTest_local {

namespace {

std::vector<std::string> sTrace;

struct Worker {
    std::string name;
    int rounds = 0;
};

void YieldingWorker(void* argument)
{
    auto* worker = static_cast<Worker*>(argument);
    for (int i = 0; i < worker->rounds; ++i) {
        sTrace.push_back(worker->name + std::to_string(i));
        YieldNow();
    }
    EndCurrentProcess();
}

void ReturningWorker(void* argument)
{
    sTrace.push_back(static_cast<const char*>(argument));
}

void WaitForever(void*)
{
    for (;;)
        YieldNow();
}

class ProcessSchedulerTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        sTrace.clear();
    }
};

TEST_F(ProcessSchedulerTest, ProcessesTakeTurnsAtEveryYieldAndEnd)
{
    Worker a{"a", 3}, b{"b", 2}, c{"c", 3};
    EXPECT_EQ(CreateProcessFiber(&YieldingWorker, 1, 0, false, &a), 1);
    EXPECT_EQ(CreateProcessFiber(&YieldingWorker, 1, 0, false, &b), 2);
    EXPECT_EQ(CreateProcessFiber(&YieldingWorker, 1, 0, false, &c), 3);
    EXPECT_EQ(sTrace, (std::vector<std::string>{"a0", "b0", "c0"})) << "each runs its first slice at creation";
    RunUntilDone();
    EXPECT_EQ(sTrace, (std::vector<std::string>{"a0", "b0", "c0", "a1", "b1", "c1", "a2", "c2"}));
    EXPECT_FALSE(AnyInUse());
    EXPECT_EQ(CurrentProcessNumber(), 0);
    EXPECT_TRUE(NativeOnMainFiber());
}

// Spends its ticks in every slice (the test clock moves only inside it),
// after a time-slice check as a line of a method passes one, three slices,
// then notes the run time the scheduler counted for it. A quiet one spends
// them without a check.
struct TickSpender {
    uint32_t ticksPerSlice = 0;
    uint32_t counted = 0;
    bool quiet = false;
};

void SpendTicks(void* argument)
{
    auto* spender = static_cast<TickSpender*>(argument);
    for (int slice = 0; slice < 3; ++slice) {
        if (!spender->quiet)
            CheckTimeSlice();
        gTestTicks += spender->ticksPerSlice;
        YieldNow();
    }
    spender->counted = GetProcessRecord(CurrentProcessNumber())->totalRunTicks;
}

TEST_F(ProcessSchedulerTest, EachProcessIsChargedTheTicksOfItsOwnSlices)
{
    // The step reads the clock before its first turn and at the end of a
    // run that read it; SwitchToProcess before each run. Either way a
    // process is charged its own ticks only, and the ticks between steps
    // belong to nobody, nor do those of a run that read no clock (a quiet
    // process between the others).
    for (const bool throughStep : {true, false}) {
        SCOPED_TRACE(throughStep ? "the step" : "SwitchToProcess");
        TickSpender one{1, 0}, quiet{1000, 0, true}, ten{10, 0}, hundred{100, 0};
        ASSERT_EQ(CreateProcessFiber(&SpendTicks, 1, 0, false, &one), 1);
        ASSERT_EQ(CreateProcessFiber(&SpendTicks, 1, 0, false, &quiet), 2);
        ASSERT_EQ(CreateProcessFiber(&SpendTicks, 1, 0, false, &ten), 3);
        ASSERT_EQ(CreateProcessFiber(&SpendTicks, 1, 0, false, &hundred), 4);
        for (int round = 0; round < 10 && AnyInUse(); ++round) {
            gTestTicks += 1000;
            if (throughStep) {
                RunSchedulerStep(false);
                continue;
            }
            for (int16_t n = 1; n <= CountProcesses(); ++n) {
                if (IsProcessInUse(n))
                    // The state it leaves is what the test checks.
                    (void)SwitchToProcess(n);
            }
        }
        EXPECT_FALSE(AnyInUse());
        EXPECT_EQ(one.counted, 3u);
        EXPECT_EQ(ten.counted, 30u);
        EXPECT_EQ(hundred.counted, 300u);
        EXPECT_EQ(quiet.counted, 0u);
    }
}

// The clock as the tests move it, counting its readings.
int sTickReadings = 0;
uint32_t CountedTicks()
{
    ++sTickReadings;
    return gTestTicks;
}

TEST_F(ProcessSchedulerTest, AStepReadsTheClockOnceWhateverItsSwitches)
{
    // Processes that only yield switch without a reading of their own; one
    // that passes a time-slice check reads it there and at its run's end.
    SchedulerSettings settings = CurrentSchedulerSettings();
    settings.tickCount = &CountedTicks;
    SetSchedulerSettings(settings);
    for (int i = 0; i < 5; ++i)
        ASSERT_GT(CreateProcessFiber(&WaitForever, 1, 0, false), 0);
    struct Case {
        bool checking;
        int readings;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 3}}) {
        SCOPED_TRACE(c.checking ? "with a process that checks" : "yielding only");
        int16_t checker = 0;
        if (c.checking)
            ASSERT_GT(checker = CreateProcessFiber([](void*) {
                for (;;) {
                    CheckTimeSlice();
                    YieldNow();
                }
            }, 1000, 0, false), 0);
        sTickReadings = 0;
        RunSchedulerStep(/*pollEvents=*/false);
        EXPECT_EQ(sTickReadings, c.readings);
        RunSchedulerStep(/*pollEvents=*/false);
        EXPECT_EQ(sTickReadings, 2 * c.readings) << "the next step likewise";
    }
    // A polling step whose poll is not due (the clock has not moved since
    // the last one) starts its turns from the polling's reading.
    RunSchedulerStep(/*pollEvents=*/true);
    sTickReadings = 0;
    RunSchedulerStep(/*pollEvents=*/true);
    EXPECT_EQ(sTickReadings, 3) << "the polling's, and the checking process's two";
}

// Turns the load statistics on or off as its run asks, then notes the
// sections' nesting it runs in.
struct StatisticsSwitch {
    bool turn = false;
    bool on = false;
    std::vector<int32_t> nesting;
};

void SwitchStatisticsThenYield(void* argument)
{
    auto* state = static_cast<StatisticsSwitch*>(argument);
    for (;;) {
        if (state->turn) {
            SetLoadStatisticsEnabled(state->on);
            state->turn = false;
        }
        state->nesting.push_back(TimedSectionNesting());
        YieldNow();
    }
}

TEST_F(ProcessSchedulerTest, TheSectionNestingHoldsWhereverTheStatisticsAreTurnedOnOrOff)
{
    // The sections a switch enters count only while the statistics are on:
    // turned on or off inside a process or on the main fiber, the nesting
    // is one less inside the process while they are on, and 1 on the main
    // fiber between steps whatever happened.
    StatisticsSwitch state;
    ASSERT_EQ(CreateProcessFiber(&SwitchStatisticsThenYield, 1000, 0, false, &state), 1);
    ASSERT_EQ(TimedSectionNesting(), 1);
    struct Case {
        const char* name;
        bool inProcess;
        bool on;
        int32_t inside;
    };
    for (const Case& c : {Case{"on in the process", true, true, 0}, Case{"off in the process", true, false, 1},
             Case{"on on the main fiber", false, true, 0}, Case{"off on the main fiber", false, false, 1}}) {
        SCOPED_TRACE(c.name);
        if (c.inProcess) {
            state.turn = true;
            state.on = c.on;
        } else {
            SetLoadStatisticsEnabled(c.on);
        }
        state.nesting.clear();
        RunSchedulerStep(/*pollEvents=*/false);
        RunSchedulerStep(/*pollEvents=*/false);
        EXPECT_EQ(state.nesting, (std::vector<int32_t>{c.inside, c.inside}));
        EXPECT_EQ(TimedSectionNesting(), 1);
    }
}

TEST_F(ProcessSchedulerTest, FreedSlotsAreTakenLowestFirst)
{
    sTrace.clear();
    EXPECT_EQ(CreateProcessFiber(&ReturningWorker, 1, 0, false, const_cast<char*>("early")), 1);
    EXPECT_FALSE(IsProcessInUse(1)) << "a process that ends before its first yield is disposed at once";
    EXPECT_EQ(GetProcessState(1), kProcessStateFree);
    EXPECT_EQ(CreateProcessFiber(&WaitForever, 1, 0, false), 1) << "the next process takes the same number";

    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(CreateProcessFiber(&WaitForever, 1, 0, false), i);
    DisposeProcessFiber(2);
    EXPECT_EQ(CreateProcessFiber(&WaitForever, 1, 0, false), 2);
    EXPECT_EQ(CountProcesses(), 5);
}

TEST_F(ProcessSchedulerTest, ADelayedProcessWaitsItsTicks)
{
    static int sRuns;
    sRuns = 0;
    EXPECT_EQ(CreateProcessFiber([](void*) {
        for (;;) {
            ++sRuns;
            DelayProcess(CurrentProcessNumber(), 10);
            YieldNow();
        }
    }, 1, 0, false), 1);
    EXPECT_EQ(sRuns, 1);
    for (int i = 0; i < 5; ++i)
        RunSchedulerStep(false);
    EXPECT_EQ(sRuns, 1);
    EXPECT_EQ(GetProcessState(1), kProcessStateDelayed);
    gTestTicks += 10;
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns, 1) << "more than the delay must pass";
    gTestTicks += 1;
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns, 2);
}

TEST_F(ProcessSchedulerTest, APausedProcessRunsOnlyWhileAllProcessesEnd)
{
    static int sRuns;
    sRuns = 0;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        for (;;) {
            ++sRuns;
            YieldNow();
        }
    }, 1, 0, false), 1);
    PauseProcess(1);
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns, 1);
    EXPECT_EQ(GetProcessState(1), kProcessStatePaused);
    EndingAllProcesses = 1;
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns, 2);
    EndingAllProcesses = 0;
    ResumeProcess(1);
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns, 3);
}

struct SliceCounter {
    int calls = 0;
    std::vector<int> perSlice;
};

void SliceWorker(void* argument)
{
    auto* counter = static_cast<SliceCounter*>(argument);
    for (;;) {
        ++counter->calls;
        ++gTestTicks;   // one tick of work
        const uint32_t before = GetProcessRecord(CurrentProcessNumber())->runStartTick;
        CheckTimeSlice();
        if (GetProcessRecord(CurrentProcessNumber())->runStartTick != before) {
            counter->perSlice.push_back(counter->calls);
            counter->calls = 0;
        }
    }
}

TEST_F(ProcessSchedulerTest, CheckTimeSliceYieldsWhenTheSliceIsUsedUp)
{
    SliceCounter one, three;
    ASSERT_EQ(CreateProcessFiber(&SliceWorker, 1, 0, false, &one), 1);
    ASSERT_EQ(CreateProcessFiber(&SliceWorker, 3, 0, false, &three), 2);
    for (int i = 0; i < 4; ++i)
        RunSchedulerStep(false);
    ASSERT_GE(one.perSlice.size(), 3u);
    ASSERT_GE(three.perSlice.size(), 3u);
    for (int calls : one.perSlice)
        EXPECT_EQ(calls, 1);
    for (int calls : three.perSlice)
        EXPECT_EQ(calls, 3);
}

// Spends a hundred ticks in every run without a time-slice check.
void SpendQuietly(void*)
{
    for (;;) {
        gTestTicks += 100;
        YieldNow();
    }
}

// Counts the checks of each run, a tick of work before each.
void CountChecksPerRun(void* argument)
{
    auto* perRun = static_cast<std::vector<int>*>(argument);
    const ProcessRecord* record = GetProcessRecord(CurrentProcessNumber());
    uint32_t slices = record->slices;
    int checks = 0;
    for (;;) {
        ++gTestTicks;
        ++checks;
        CheckTimeSlice();
        if (record->slices != slices) {
            perRun->push_back(checks);
            checks = 0;
            slices = record->slices;
        }
    }
}

TEST_F(ProcessSchedulerTest, ASliceAfterARunThatReadNoClockStartsAtItsFirstCheck)
{
    // The quiet process's hundred ticks pass without a reading of the
    // clock: the next process's slice is measured from its own first
    // check (which the tick of work before it precedes), not from the
    // tick read before the quiet run.
    std::vector<int> one, three;
    ASSERT_EQ(CreateProcessFiber(&SpendQuietly, 1, 0, false), 1);
    ASSERT_EQ(CreateProcessFiber(&CountChecksPerRun, 1, 0, false, &one), 2);
    ASSERT_EQ(CreateProcessFiber(&SpendQuietly, 1, 0, false), 3);
    ASSERT_EQ(CreateProcessFiber(&CountChecksPerRun, 3, 0, false, &three), 4);
    for (int i = 0; i < 4; ++i)
        RunSchedulerStep(false);
    ASSERT_GE(one.size(), 3u);
    ASSERT_GE(three.size(), 3u);
    for (const auto& [perRun, slice] : {std::pair{&one, 1}, std::pair{&three, 3}}) {
        for (size_t run = 0; run < perRun->size(); ++run) {
            EXPECT_GE((*perRun)[run], slice) << "run " << run << " of the slice of " << slice;
            EXPECT_LE((*perRun)[run], slice + 1) << "run " << run << " of the slice of " << slice;
        }
    }
}

TEST_F(ProcessSchedulerTest, IdleSleepGrowsByStepTimeUpToMaxTime)
{
    // The settings of an absent KQ.INI: sleeps 0, 128, 256, 256 (in 1/256 tick).
    EXPECT_EQ(CurrentSchedulerSleep(), 0);
    const int32_t expected[] = {128, 256, 256};
    for (int32_t sleep : expected) {
        RunSchedulerStep(true);
        EXPECT_EQ(CurrentSchedulerSleep(), sleep);
    }
    // A ready process brings it down to MINTIME.
    ASSERT_EQ(CreateProcessFiber(&WaitForever, 1, 0, false), 1);
    RunSchedulerStep(true);
    EXPECT_EQ(CurrentSchedulerSleep(), 0);
}

TEST_F(ProcessSchedulerTest, SettingsGiveTheSleepBounds)
{
    SchedulerSettings settings = CurrentSchedulerSettings();
    settings.stepTime = 100;
    settings.maxTime = 250;
    settings.minTime = 30;
    SetSchedulerSettings(settings);
    const int32_t expected[] = {100, 200, 250, 250};
    for (int32_t sleep : expected) {
        RunSchedulerStep(true);
        EXPECT_EQ(CurrentSchedulerSleep(), sleep);
    }
    ASSERT_EQ(CreateProcessFiber(&WaitForever, 1, 0, false), 1);
    RunSchedulerStep(true);
    EXPECT_EQ(CurrentSchedulerSleep(), 30);
}

TEST_F(ProcessSchedulerTest, AnExclusiveProcessHoldsTheOthersFor900Ticks)
{
    static int sRuns[4];
    for (int& runs : sRuns)
        runs = 0;
    auto counting = [](void* argument) {
        const auto index = reinterpret_cast<intptr_t>(argument);
        for (;;) {
            ++sRuns[index];
            YieldNow();
        }
    };
    for (intptr_t i = 1; i <= 3; ++i)
        ASSERT_EQ(CreateProcessFiber(counting, 1, 0, false, reinterpret_cast<void*>(i)), i);
    ExclusiveProcessNumber = 2;
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns[1], 2) << "the main process runs unless the exclusivity is strict";
    EXPECT_EQ(sRuns[2], 2);
    EXPECT_EQ(sRuns[3], 1);
    ExclusiveStrict = true;
    gTestTicks += 900;
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns[1], 2);
    EXPECT_EQ(sRuns[3], 1);
    gTestTicks += 1;
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns[1], 3) << "after 900 ticks every process runs again";
    EXPECT_EQ(sRuns[3], 2);
    ExclusiveNoTimeout = true;
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns[3], 2) << "no time-out: the others stay held";
}

TEST_F(ProcessSchedulerTest, AProcessCreatesAnotherThroughTheMainFiber)
{
    static int16_t sChild;
    sChild = -1;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        sChild = CreateProcessFiber(&ReturningWorker, 1, 0, false, const_cast<char*>("child"));
        sTrace.push_back("parent");
        EndCurrentProcess();
    }, 1, 0, false), 1);
    RunUntilDone();
    EXPECT_EQ(sChild, 2);
    EXPECT_EQ(sTrace, (std::vector<std::string>{"child", "parent"}));
}

TEST_F(ProcessSchedulerTest, MainFiberCallsRunOnTheMainFiberWithTheLeadingWords)
{
    static int32_t sCount;
    static int16_t sProcessInCall;
    static bool sOnMain;
    static int32_t sResult;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        const int32_t words[9] = {5, 7, 0, 9};
        sResult = RunOnMainFiber([](int32_t count, const int32_t* w) {
            sCount = count;
            sProcessInCall = CurrentProcessNumber();
            sOnMain = NativeOnMainFiber();
            // A yield point on the main fiber runs a nested step, which
            // must not resume the process waiting for this call.
            YieldNow();
            return w[0] + w[1];
        }, nullptr, words);
        EndCurrentProcess();
    }, 1, 0, false), 1);
    RunUntilDone();
    EXPECT_EQ(sCount, 2) << "the third word is 0: two words only";
    EXPECT_EQ(sProcessInCall, 0);
    EXPECT_TRUE(sOnMain);
    EXPECT_EQ(sResult, 12);
}

TEST_F(ProcessSchedulerTest, TheStackDepthIsMeasuredAboveTheLimit)
{
    static int32_t sDepth;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        sDepth = CheckProcessStackDepth();
        EndCurrentProcess();
    }, 1, 100000, false), 1);
    EXPECT_GT(sDepth, 90000);
    EXPECT_LT(sDepth, (100000 + static_cast<int32_t>(kProcessStackReserveExtra)) * int32_t(NativeFiberStackScale()) + 4096);
}

TEST_F(ProcessSchedulerTest, YieldPointsOnTheMainFiberRunAStep)
{
    static int sRuns;
    sRuns = 0;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        for (;;) {
            ++sRuns;
            YieldNow();
        }
    }, 1, 0, false), 1);
    YieldNow();
    CheckTimeSlice();
    EndCurrentProcess();
    SchedulerYieldNow();
    EXPECT_EQ(sRuns, 5);
}

TEST_F(ProcessSchedulerTest, TheLowerLayersSeeTheSchedulerThroughItsTable)
{
    static int16_t sSeen;
    static bool sEnded;
    static bool sActive;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        sSeen = SchedulerCurrentProcess();
        SchedulerDelayCurrentProcess(5);
        SchedulerYieldNow();
        EndCurrentProcess();
    }, 1, 0, false), 1);
    EXPECT_EQ(sSeen, 1);
    EXPECT_EQ(SchedulerCurrentProcess(), 0);
    EXPECT_EQ(GetProcessState(1), kProcessStateDelayed);
    ASSERT_TRUE(SchedulerProcessState(1, &sEnded, &sActive));
    EXPECT_FALSE(sEnded);
    EXPECT_TRUE(sActive);
    EXPECT_FALSE(SchedulerProcessState(2, &sEnded, &sActive));
    gTestTicks += 6;
    RunUntilDone();
    ASSERT_TRUE(SchedulerProcessState(1, &sEnded, &sActive));
    EXPECT_TRUE(sEnded);
}

} // namespace

namespace {

TEST_F(ProcessSchedulerTest, AProcessDisposedByAnotherIsNeverResumed)
{
    static int sVictimRuns;
    sVictimRuns = 0;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        for (;;) {
            ++sVictimRuns;
            YieldNow();
        }
    }, 1, 0, false), 1);
    ASSERT_EQ(CreateProcessFiber([](void*) {
        DisposeProcessFiber(1);
        DisposeProcessFiber(2);   // itself: it ends at its next yield
        YieldNow();
        sTrace.push_back("resumed after its own disposal");
    }, 1, 0, false), 2);
    EXPECT_FALSE(IsProcessInUse(2));
    RunSchedulerStep(false);
    EXPECT_EQ(sVictimRuns, 1);
    EXPECT_FALSE(IsProcessInUse(1));
    EXPECT_TRUE(sTrace.empty());
}

} // namespace

namespace {

// A database client whose exclusive transaction a test hands out.
class TestDatabase final : public SchedulerDatabaseDelegate {
public:
    int16_t holder = 0;
    int16_t ExclusiveTransactionHolder() override { return holder; }
};

class SchedulerDutiesTest : public ProcessSchedulerTest {
protected:
    void SetUp() override
    {
        ProcessSchedulerTest::SetUp();
        SetSchedulerDatabaseDelegate(fDatabase);
    }
    void TearDown() override
    {
        ResetSchedulerDatabaseDelegate();
        MainConnectionRecord().inRequest = false;
        ProcessSchedulerTest::TearDown();
    }
    TestDatabase fDatabase;
};

void Counting(void* argument)
{
    auto* runs = static_cast<int*>(argument);
    for (;;) {
        ++*runs;
        YieldNow();
    }
}

TEST_F(SchedulerDutiesTest, TheHolderOfTheExclusiveTransactionRunsBesideTheExclusiveProcess)
{
    static int sRuns[3];
    for (int& runs : sRuns)
        runs = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(CreateProcessFiber(&Counting, 1, 0, false, &sRuns[i]), i + 1);
    ExclusiveProcessNumber = 2;
    ExclusiveStrict = true;
    fDatabase.holder = 3;
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns[0], 1) << "the main process waits: the exclusivity is strict";
    EXPECT_EQ(sRuns[1], 2);
    EXPECT_EQ(sRuns[2], 2) << "the transaction's holder runs";
    fDatabase.holder = 0;
    RunSchedulerStep(false);
    EXPECT_EQ(sRuns[2], 2);
}

TEST_F(SchedulerDutiesTest, CallInsWaitWhileTheProcessIsInTheMiddleOfSomething)
{
    struct Case {
        const char* what;
        bool inRequest;
        int16_t exclusive;
        int16_t transactionHolder;
        bool runs;
    };
    const Case cases[] = {
        {"nothing in the way", false, 0, 0, true},
        {"a server request in progress", true, 0, 0, false},
        {"another process is exclusive", false, 2, 0, false},
        {"it is the exclusive process itself", false, 1, 0, true},
        {"it holds the exclusive transaction", false, 0, 1, false},
        {"another process holds the exclusive transaction", false, 0, 2, true},
    };
    static int sRuns;
    sRuns = 0;
    ASSERT_EQ(CreateProcessFiber(&Counting, 1, 0, false, &sRuns), 1);
    static int sCalls;
    for (const Case& c : cases) {
        sCalls = 0;
        MainConnectionRecord().inRequest = c.inRequest;
        ExclusiveProcessNumber = c.exclusive;
        fDatabase.holder = c.transactionHolder;
        const bool ran = RunCallInInProcess(1, [](void*) { ++sCalls; }, nullptr);
        EXPECT_EQ(ran, c.runs) << c.what;
        EXPECT_EQ(sCalls, c.runs ? 1 : 0) << c.what;
    }
    MainConnectionRecord().inRequest = false;
    ExclusiveProcessNumber = 0;
}

TEST_F(SchedulerDutiesTest, APollingFetchOrAnUpdateForAPausedWaiterKeepsTheSchedulerAwake)
{
    // A process that polls for events with nothing queued, in a slice that
    // does not end: the scheduler sees it ready while it is inside the fetch.
    static int16_t sReadyInside;
    sReadyInside = -1;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        NotePlainEventFetch(true);
        sReadyInside = AnyProcessReady();
        NotePlainEventFetch(false);
        PauseProcess(1);
        TbEventRecord record{};
        (void)WaitProcessEvent(kEveryProcessEventMask, &record);   // paused: the wait only yields
        for (;;)
            YieldNow();
    }, 1, 0, false), 1);
    EXPECT_EQ(sReadyInside, 2);
    EXPECT_EQ(AnyProcessReady(), 0) << "paused and waiting, nothing pending";
}

// A network component of its own kind whose idle work reports what the
// test says.
int64_t sComponentActivity = 0;
void ReportingComponent(NetParamBlock* block)
{
    if (block->selector == kNetSelInit)
        block->value = 77;
    else if (block->selector == kNetSelIdle)
        block->status = sComponentActivity;
    block->result = 0;
}

TEST_F(SchedulerDutiesTest, TheStepPollsTheConnectionsComponent)
{
    EXPECT_EQ(PollNetworkActivity(), 1) << "no component at all";
    ASSERT_TRUE(LoadNetworkComponentsFrom(""));
    ASSERT_EQ(RegisterNetworkComponent(&ReportingComponent, 2, nullptr), 0);
    const int16_t index = NetFindComponent(77);
    ASSERT_GT(index, 0);
    SetConnectionComponent(index);
    SetNetPollInterval(-1);
    const struct {
        int64_t activity;
        int32_t answer;
    } cases[] = {{0, 1}, {1, 2}, {0, 1}};
    for (const auto& c : cases) {
        sComponentActivity = c.activity;
        EXPECT_EQ(PollNetworkActivity(), c.answer) << c.activity;
    }
    // Activity keeps the idle sleep at its minimum.
    sComponentActivity = 1;
    RunSchedulerStep(true);
    EXPECT_EQ(CurrentSchedulerSleep(), CurrentSchedulerSettings().minTime);
    SetConnectionComponent(0);
    UnloadNetworkComponents();
}

} // namespace

} // namespace ProcessSchedulerTest_local
