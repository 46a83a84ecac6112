#include "process/ProcessEvents.h"

#include "framework/core/MemoryShortageHooks.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerMessages.h"
#include "framework/ui/ShellProcessHooks.h"
#include "framework/ui/VKQEvent.h"
#include "framework/ui/VKQEventQueue.h"
#include "platform/native/NativeWakeEvent.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbWindows.h"
#include "process/ProcessControl.h"
#include "process/tests/ShellTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What each process took from its event waits: (process, kind, message).
struct Taken {
    int16_t process;
    int16_t what;
    uint32_t message;
    bool operator==(const Taken& other) const
    {
        return process == other.process && what == other.what && message == other.message;
    }
};
std::vector<Taken> sTaken;

void EventLoop(void*)
{
    for (;;) {
        TbEventRecord record{};
        if (WaitProcessEvent(kEveryProcessEventMask, &record))
            sTaken.push_back({CurrentProcessNumber(), record.what, record.message});
    }
}

TbEventRecord Event(int16_t what, uint32_t message, uint16_t modifiers = 0)
{
    TbEventRecord record{};
    record.what = what;
    record.message = message;
    record.modifiers = modifiers;
    return record;
}

std::vector<uint32_t> QueuedMessages(int16_t n)
{
    std::vector<uint32_t> messages;
    for (VKQEvent* e = GetProcessRecord(n)->eventQueue->Head(); e != nullptr; e = e->GetNext())
        messages.push_back(e->Record().message);
    return messages;
}

class ProcessEventsTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        sTaken.clear();
    }
};

TEST_F(ProcessEventsTest, AnEventPostedForOneProcessNeverReachesAnother)
{
    ASSERT_EQ(CreateProcessFiber(&EventLoop, 1, 0, false), 1);
    ASSERT_EQ(CreateProcessFiber(&EventLoop, 1, 0, false), 2);
    EXPECT_TRUE(QueueProcessEvent(Event(kTbKeyDownEvent, 21), 2));
    EXPECT_TRUE(PostProcessEvent(2, 0x61626364, 7));
    EXPECT_TRUE(QueueProcessEvent(Event(kTbMouseDownEvent, 11), 1));
    EXPECT_FALSE(QueueProcessEvent(Event(kTbKeyDownEvent, 31), 3)) << "no such process";
    for (int i = 0; i < 4; ++i)
        RunSchedulerStep(false);
    const std::vector<Taken> expected = {
        {1, kTbMouseDownEvent, 11}, {2, kTbKeyDownEvent, 21}, {2, kApplicationEvent, 0x61626364}};
    EXPECT_EQ(sTaken, expected);

    // Through the window framework's table the same holds.
    VKQEvent* event = new VKQEvent(Event(kTbKeyDownEvent, 41));
    EXPECT_TRUE(PostEventToProcess(event, 1));
    VKQEvent::Release(event);
    EXPECT_EQ(GetProcessEventQueue(1)->GetCount(), 1);
    EXPECT_EQ(GetProcessEventQueue(2)->GetCount(), 0);
}

TEST_F(ProcessEventsTest, ADelayedEventWaitEndsEarlyForAMatchingEvent)
{
    static bool sGot;
    static TbEventRecord sRecord;
    sGot = false;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        sGot = ProcessWaitNextEvent(1 << kTbKeyDownEvent, &sRecord, 600);
        EndCurrentProcess();
    }, 1, 0, false), 1);
    EXPECT_EQ(GetProcessState(1), kProcessStateWaitingForEvent);
    RunSchedulerStep(false);
    EXPECT_EQ(GetProcessState(1), kProcessStateWaitingForEvent);
    ASSERT_TRUE(QueueProcessEvent(Event(kTbMouseDownEvent, 1), 1));
    RunSchedulerStep(false);
    EXPECT_TRUE(IsProcessInUse(1)) << "a mouse event does not match the mask";
    ASSERT_TRUE(QueueProcessEvent(Event(kTbKeyDownEvent, 2), 1));
    RunSchedulerStep(false);
    EXPECT_FALSE(IsProcessInUse(1));
    EXPECT_TRUE(sGot);
    EXPECT_EQ(sRecord.message, 2u);
}

TEST_F(ProcessEventsTest, AnEventWaitEndsWithItsSleep)
{
    static bool sGot;
    static TbEventRecord sRecord;
    sGot = true;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        sGot = ProcessWaitNextEvent(-2, &sRecord, 30);
        EndCurrentProcess();
    }, 1, 0, false), 1);
    gTestTicks += 31;
    RunSchedulerStep(false);
    EXPECT_FALSE(IsProcessInUse(1));
    EXPECT_FALSE(sGot);
    EXPECT_EQ(sRecord.what, kTbNullEvent);
}

TEST_F(ProcessEventsTest, TheQueueKeepsItsLimitAndCoalescesActivationChanges)
{
    ASSERT_EQ(CreateProcessFiber([](void*) {
        for (;;) {
            DelayProcess(CurrentProcessNumber(), 100000);
            YieldNow();
        }
    }, 1, 0, false), 1);
    // An activation change cancels the opposite one of the same window.
    ASSERT_TRUE(QueueProcessEvent(Event(kProcessActivationEvent, 5, 1), 1));
    ASSERT_TRUE(QueueProcessEvent(Event(kProcessActivationEvent, 6, 1), 1));
    ASSERT_TRUE(QueueProcessEvent(Event(kProcessActivationEvent, 5, 0), 1));
    EXPECT_EQ(QueuedMessages(1), (std::vector<uint32_t>{6}));
    // An auto-key waits behind nothing but is dropped behind a mouse-up.
    ASSERT_TRUE(QueueProcessEvent(Event(kKQAutoKeyEvent, 7), 1));
    ASSERT_TRUE(QueueProcessEvent(Event(kTbMouseUpEvent, 8), 1));
    ASSERT_TRUE(QueueProcessEvent(Event(kKQAutoKeyEvent, 9), 1));
    EXPECT_EQ(QueuedMessages(1), (std::vector<uint32_t>{6, 7, 8}));
    // Past 200 events the oldest input event goes.
    for (uint32_t i = 100; GetProcessRecord(1)->eventQueue->GetCount() < kProcessQueueLimit; ++i)
        ASSERT_TRUE(QueueProcessEvent(Event(kApplicationEvent, i), 1));
    ASSERT_TRUE(QueueProcessEvent(Event(kTbKeyDownEvent, 999), 1));
    const std::vector<uint32_t> messages = QueuedMessages(1);
    ASSERT_EQ(messages.size(), static_cast<size_t>(kProcessQueueLimit));
    EXPECT_EQ(messages[0], 7u) << "the activation change, the oldest input event, went first";
    EXPECT_EQ(messages.back(), 999u);
}

TEST_F(ProcessEventsTest, FetchedEventsAreRoutedAndTheirWaiterRunsAtOnce)
{
    static std::vector<TbEventRecord> sPending;
    sPending = {Event(kTbKeyDownEvent, 1), Event(kTbKeyDownEvent, 2), Event(kTbKeyDownEvent, 3)};
    SchedulerEventSource source;
    source.fetch = [](TbEventRecord* event, int32_t, void*) {
        if (sPending.empty())
            return false;
        *event = sPending.front();
        sPending.erase(sPending.begin());
        return true;
    };
    SetSchedulerEventSource(source);
    SetSchedulerEventRouter([](const TbEventRecord& event, void*) -> int16_t {
        return event.message == 2 ? 2 : 1;
    }, nullptr);
    ASSERT_EQ(CreateProcessFiber(&EventLoop, 1, 0, false), 1);
    ASSERT_EQ(CreateProcessFiber(&EventLoop, 1, 0, false), 2);
    // A busy step fetches at most one event per tick.
    for (int i = 0; i < 3; ++i) {
        ++gTestTicks;
        RunSchedulerStep(true);
    }
    SetSchedulerEventSource({});
    SetSchedulerEventRouter(nullptr, nullptr);
    const std::vector<Taken> expected = {
        {1, kTbKeyDownEvent, 1}, {2, kTbKeyDownEvent, 2}, {1, kTbKeyDownEvent, 3}};
    EXPECT_EQ(sTaken, expected);
}

TEST_F(ProcessEventsTest, AnIdleStepWaitsButWakesAtOnceForAPost)
{
    SchedulerSettings settings = CurrentSchedulerSettings();
    settings.stepTime = 60 * 256;   // one second
    settings.maxTime = 60 * 256;
    SetSchedulerSettings(settings);
    ASSERT_EQ(CreateProcessFiber([](void*) {
        for (;;) {
            DelayProcess(CurrentProcessNumber(), 100000);
            YieldNow();
        }
    }, 1, 0, false), 1);

    (void)NativeWaitForWake(0);   // a wake left by earlier posts
    auto start = std::chrono::steady_clock::now();
    RunSchedulerStep(true);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "idle: it sleeps";

    ASSERT_TRUE(QueueProcessEvent(Event(kTbKeyDownEvent, 1), 1));
    start = std::chrono::steady_clock::now();
    RunSchedulerStep(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "a post wakes it";
}

TEST_F(ProcessEventsTest, FlushDropsInputEventsOnly)
{
    ASSERT_EQ(CreateProcessFiber([](void*) {
        for (;;) {
            DelayProcess(CurrentProcessNumber(), 100000);
            YieldNow();
            FlushProcessEvents();
        }
    }, 1, 0, false), 1);
    ASSERT_TRUE(QueueProcessEvent(Event(kTbKeyDownEvent, 1), 1));
    ASSERT_TRUE(QueueProcessEvent(Event(kApplicationEvent, 2), 1));
    ASSERT_TRUE(QueueProcessEvent(Event(kTbMouseDownEvent, 3), 1));
    ResumeProcess(1);
    RunSchedulerStep(false);
    EXPECT_EQ(QueuedMessages(1), (std::vector<uint32_t>{2}));
}

} // namespace

namespace {

// Waits once for an event without sleeping; how many server messages were
// left queued after the wait.
int32_t sLeftAfterWait = -1;
bool sGotEvent = false;
void OneWait(void*)
{
    TbEventRecord record{};
    sGotEvent = ProcessWaitNextEvent(kEveryProcessEventMask, &record, 0);
    sLeftAfterWait = CountServerMessages();
    for (;;)
        YieldNow();
}

TEST_F(ProcessEventsTest, AWaitWithoutEventHandlesTheServersQueuedMessages)
{
    ClearServerMessages();
    ServerMessage message{};   // of a kind that changes nothing here
    ASSERT_TRUE(AppendServerMessage(message));
    ASSERT_TRUE(AppendServerMessage(message));
    sLeftAfterWait = -1;
    const int16_t process = CreateProcessFiber(&OneWait, 1, 0, false);
    ASSERT_GT(process, 0);
    for (int step = 0; step < 10 && sLeftAfterWait == -1; ++step)
        RunSchedulerStep(false);
    EXPECT_FALSE(sGotEvent);
    EXPECT_EQ(sLeftAfterWait, 0) << "the wait found no event and handled both messages";
    PauseProcess(process);
    DisposeOtherProcessFiber(process);
    ClearServerMessages();
}

} // namespace

namespace {

// The event calls a process made, and what each answered.
std::vector<Taken> sAnswered;

struct EventCalls {
    int16_t mask = 0;
    int32_t sleep = 0;
    int32_t calls = 0;
};

void CallingLoop(void* argument)
{
    const auto* plan = static_cast<const EventCalls*>(argument);
    for (int32_t i = 0; i < plan->calls; ++i) {
        TbEventRecord record{};
        if (ProcessWaitNextEvent(plan->mask, &record, plan->sleep))
            sAnswered.push_back({CurrentProcessNumber(), record.what, record.message});
    }
    for (;;)
        YieldNow();
}

class ProcessEventCallsTest : public ProcessEventsTest {
protected:
    void SetUp() override
    {
        ProcessEventsTest::SetUp();
        sAnswered.clear();
    }
};

TEST_F(ProcessEventCallsTest, AnAbortingProcessInAModalDialogGetsReturn)
{
    static EventCalls plan;
    plan = {kEveryProcessEventMask, 0, 1};
    // The process waits in a step first, so that the test can mark it.
    auto body = [](void*) {
        YieldNow();
        CallingLoop(&plan);
    };
    const int16_t context = NewLanguageProcess(body, 1, 0, P(Pascal("dialog")), false, kInternalProcessKind, nullptr);
    ASSERT_GT(context, 0);
    const int16_t n = GetLanguageContext(context)->processNumber;
    GetProcessRecord(n)->modalNesting = 1;
    GetLanguageContext(context)->abortRequested = true;
    RunSchedulerStep(false);
    EXPECT_EQ(sAnswered, (std::vector<Taken>{{n, kTbKeyDownEvent, 13}})) << "Return closes the dialog";
}

TEST_F(ProcessEventCallsTest, ActivateOnlyFetchesAnswerTheFrontWindowAfter500InARow)
{
    WindowPtr window = TbNewColorWindow(nullptr, Rect{0, 0, 40, 40}, P(Pascal("front")), true, 0, TbInFront(),
        false, 0);
    ASSERT_NE(window, nullptr);
    static EventCalls plan;
    plan = {0x0100, 0, 501};
    ASSERT_GT(CreateProcessFiber(&CallingLoop, 1000000, 0, false, &plan), 0);
    for (int step = 0; step < 600 && sAnswered.empty(); ++step)
        RunSchedulerStep(false);
    ASSERT_EQ(sAnswered.size(), 1u) << "one answer, after the 501st call";
    EXPECT_EQ(sAnswered[0].what, kTbActivateEvent);
    EXPECT_EQ(sAnswered[0].message, TbGetWindowNumber(window));
    TbDisposeWindow(window);
}

TEST_F(ProcessEventCallsTest, AProcessThatKeepsFindingNothingYieldsAtEveryCall)
{
    // A slice that never ends: without the idle rule the process would make
    // all its calls in one turn.
    static EventCalls plan;
    plan = {kEveryProcessEventMask, 0, 100};
    static int32_t sCounter = 0;
    sCounter = 0;
    auto counter = [](void*) {
        for (;;) {
            ++sCounter;
            YieldNow();
        }
    };
    gTestTicks += 100;   // long after the last event
    const int16_t caller = CreateProcessFiber(&CallingLoop, 1000000, 0, false, &plan);
    ASSERT_GT(caller, 0);
    ASSERT_GT(CreateProcessFiber(counter, 1, 0, false), 0);
    EXPECT_EQ(GetProcessRecord(caller)->idleEventCalls, 61u) << "it yielded at its 61st call";
    const int32_t before = sCounter;
    RunSchedulerStep(false);
    EXPECT_EQ(GetProcessRecord(caller)->idleEventCalls, 62u) << "then at every call";
    EXPECT_EQ(sCounter, before + 1);
}

// The poll takes the memory reserve again once it was given up, at most
// every 600 ticks, and clears the memory-was-short flag when it did.
TEST_F(ProcessEventsTest, ThePollRenewsAGivenUpMemoryReserveAtMostEvery600Ticks)
{
    struct Step {
        const char* what;
        bool giveUp;        // the shortage handler has given the reserve up
        uint32_t advance;   // ticks since the step before
        bool renewed;
    };
    const Step steps[] = {
        {"the first poll takes it", true, 0, true},
        {"a reserve held is kept", false, 0, true},
        {"given up 599 ticks after the last try: not yet", true, 599, false},
        {"600 ticks after the last try", false, 1, true},
        {"given up again at once: not yet", true, 0, false},
    };
    Handle kept = nullptr;
    for (const Step& step : steps) {
        if (step.giveUp) {
            if (gEmergencyReserve != nullptr)
                TbDisposeHandle(gEmergencyReserve);
            gEmergencyReserve = nullptr;
            gMemoryWasShort = true;
        }
        kept = gEmergencyReserve;
        gTestTicks += step.advance;
        (void)PollToolboxEvent(0);   // the reserve it renews is what is checked
        ASSERT_EQ(gEmergencyReserve != nullptr, step.renewed) << step.what;
        EXPECT_EQ(gMemoryWasShort, !step.renewed) << step.what;
        if (step.renewed) {
            EXPECT_EQ(TbGetHandleSize(gEmergencyReserve), kReserveBlockBytes) << step.what;
            if (kept != nullptr) {
                EXPECT_EQ(gEmergencyReserve, kept) << step.what << ": the same block";
            }
        }
    }
    if (gEmergencyReserve != nullptr)
        TbDisposeHandle(gEmergencyReserve);
    gEmergencyReserve = nullptr;
    gMemoryWasShort = false;
}

// The poll writes the server resource cache when the pseudo-resource layer
// marked it dirty: every 600 ticks, and only while a database is open.
TEST_F(ProcessEventsTest, ThePollFlushesADirtyResourceCacheEvery600TicksWhileADatabaseIsOpen)
{
    const bool ownManager = gPseudoResManager == nullptr;
    if (ownManager)
        CreatePseudoResManager();
    const std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("kq-poll-flush-" + std::to_string(::getpid()));
    std::filesystem::remove(path);
    TbFSSpec spec{};
    ASSERT_EQ(TbNativePathToFSSpec(path.c_str(), &spec), kTbNoErr);
    struct Step {
        const char* what;
        bool open;          // a database's file is in the chain
        uint32_t advance;   // ticks since the step before
        bool cleared;       // the dirty mark was taken (the cache written)
    };
    const Step steps[] = {
        {"no database open", false, 0, false},
        {"open, 599 ticks after the first poll", true, 599, false},
        {"600 ticks after the first poll", true, 1, true},
        {"marked again at once", true, 0, false},
        {"600 ticks later", true, 600, true},
    };
    int16_t refNum = 0;
    for (const Step& step : steps) {
        if (step.open && refNum == 0) {
            refNum = PseudoCreateResFile(&spec, FourCC("KQtt"), FourCC("rsrc"));
            ASSERT_NE(refNum, 0) << PseudoResError;
            ASSERT_NE(gPseudoResManager->Head(), nullptr);
        }
        gPseudoCacheDirty = true;
        gTestTicks += step.advance;
        (void)PollToolboxEvent(0);   // the reserve it renews is what is checked
        EXPECT_EQ(gPseudoCacheDirty, !step.cleared) << step.what;
    }
    gPseudoCacheDirty = false;
    if (refNum != 0)
        PseudoCloseResFile(refNum, false);
    std::filesystem::remove(path);
    if (ownManager)
        DisposePseudoResManager();
}

} // namespace

namespace {

// What an idle loop saw: its null events and its events; the sleeps the
// step's fetches asked for (-1: no end).
int32_t sIdleNulls = 0;
int32_t sIdleEvents = 0;
std::vector<int32_t> sIdleWaits;

// An idle loop that counts its null events and its events.
void IdleLoop(void*)
{
    for (;;) {
        TbEventRecord record{};
        if (ProcessWaitIdleEvent(kEveryProcessEventMask, &record, 5))
            ++sIdleEvents;
        else
            ++sIdleNulls;
    }
}

// The step's fetch: records the sleep and waits for nothing.
bool RecordWait(TbEventRecord*, int32_t sleepTicks, void*)
{
    sIdleWaits.push_back(sleepTicks);
    return false;
}

// The idle waits on the program's own clock (a tick count of the tests'
// own does not move while a step waits in the kernel).
class IdleWaitTest : public ProcessEventsTest {
protected:
    void SetUp() override
    {
        ProcessEventsTest::SetUp();
        SchedulerSettings settings = CurrentSchedulerSettings();
        settings.tickCount = nullptr;
        SetSchedulerSettings(settings);
        sIdleWaits.clear();
        sIdleNulls = 0;
        sIdleEvents = 0;
    }
    void TearDown() override
    {
        SetSchedulerEventSource({});
        ProcessEventsTest::TearDown();
    }

    // Steps until the idle loop has had its n-th null event (a few hundred
    // thousand steps at most: the sleep is 5 ticks).
    static void StepUntilNulls(int32_t n)
    {
        for (int32_t i = 0; i < 1000000 && sIdleNulls < n; ++i)
            RunSchedulerStep(true);
    }
    // Steps, each waiting in the kernel until a process is due, until the
    // idle loop rests (quiet for kQuietTicksBeforeRest): no process is due.
    static bool StepUntilResting()
    {
        for (int32_t i = 0; i < 10000; ++i) {
            if (sIdleNulls > 0 && TicksUntilProcessDue() == -1)
                return true;
            RunSchedulerStep(true);
        }
        return false;
    }
};

TEST_F(IdleWaitTest, TheIdleStepWaitsUntilTheDelayedProcessIsDue)
{
    static int32_t ran = 0;
    ran = 0;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        for (;;) {
            DelayProcess(CurrentProcessNumber(), 30);
            YieldNow();
            ++ran;
        }
    }, 1, 0, false), 1);
    const int64_t due = TicksUntilProcessDue();
    EXPECT_GT(due, 0);
    EXPECT_LE(due, 31);
    // Half a second of delay: a step that slept one tick at a time would
    // need some thirty steps; the idle wait lasts until the delay's end.
    int32_t steps = 0;
    while (ran == 0 && steps < 1000) {
        RunSchedulerStep(true);
        ++steps;
    }
    EXPECT_EQ(ran, 1);
    EXPECT_LE(steps, 4);
}

TEST_F(IdleWaitTest, AQuietIdleLoopWaitsWithoutEndUntilAnEventComes)
{
    ASSERT_EQ(CreateProcessFiber(&IdleLoop, 1, 0, false), 1);
    // Its idle steps change nothing: after a while of them no process is
    // due, and the step's wait has no end.
    ASSERT_TRUE(StepUntilResting());
    SetSchedulerEventSource({&RecordWait, nullptr});
    const int32_t nulls = sIdleNulls;
    for (int32_t i = 0; i < 3; ++i)
        RunSchedulerStep(true);
    ASSERT_FALSE(sIdleWaits.empty());
    EXPECT_EQ(sIdleWaits.back(), -1);
    EXPECT_EQ(sIdleNulls, nulls);
    // An event reaches it at once, and from then on the null event comes
    // after the sleep again: the loop is due within its sleep, and not at
    // once unless the sleep went by meanwhile (a loaded machine may hold
    // the test that long).
    const uint32_t before = SchedulerTicks();
    ASSERT_TRUE(QueueProcessEvent(Event(kTbKeyDownEvent, 7), 1));
    RunSchedulerStep(true);
    EXPECT_EQ(sIdleEvents, 1);
    const int64_t due = TicksUntilProcessDue();
    if (SchedulerTicks() - before < 5)
        EXPECT_GT(due, 0);
    EXPECT_GE(due, 0);
    EXPECT_LE(due, 6);
    StepUntilNulls(nulls + 1);
    EXPECT_EQ(sIdleNulls, nulls + 1);
    EXPECT_NE(TicksUntilProcessDue(), -1) << "a while of idle steps again before the rest";
}

TEST_F(IdleWaitTest, AnotherProcessRunningEndsTheQuietWait)
{
    ASSERT_EQ(CreateProcessFiber(&IdleLoop, 1, 0, false), 1);
    ASSERT_TRUE(StepUntilResting());
    const int32_t nulls = sIdleNulls;
    // A process that runs (a method's work) may have changed what the idle
    // step looks at: the idle step runs again after its sleep.
    static bool worked = false;
    worked = false;
    ASSERT_EQ(CreateProcessFiber([](void*) { worked = true; }, 1, 0, false), 2);
    EXPECT_TRUE(worked);
    EXPECT_NE(TicksUntilProcessDue(), -1);
    StepUntilNulls(nulls + 1);
    EXPECT_EQ(sIdleNulls, nulls + 1);
}

TEST_F(IdleWaitTest, TheIdleWaitEndsOnAWakePostedFromAnotherThread)
{
    ASSERT_EQ(CreateProcessFiber(&IdleLoop, 1, 0, false), 1);
    ASSERT_TRUE(StepUntilResting());
    const int32_t nulls = sIdleNulls;
    (void)NativeWaitForWake(0);   // a wake left by earlier posts
    // The thread posts once the step sleeps in the kernel (its state
    // reads 'S'); the step's wait without end then returns.
    const pid_t main = pid_t(syscall(SYS_gettid));
    std::thread poster([main] {
        for (;;) {
            std::ifstream stat("/proc/self/task/" + std::to_string(main) + "/stat");
            std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const size_t close = all.rfind(')');
            if (close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'S')
                break;
            std::this_thread::yield();
        }
        NativePostWake();
    });
    RunSchedulerStep(true);
    poster.join();
    // The wake was something happening: the loop's idle step runs again.
    EXPECT_NE(TicksUntilProcessDue(), -1);
    StepUntilNulls(nulls + 1);
    EXPECT_EQ(sIdleNulls, nulls + 1);
}

} // namespace
