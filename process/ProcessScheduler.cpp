// The scheduler's state, the process table and the step.
//
// States of a process slot, and the function that makes each transition:
//  1. free: no fiber (a fresh slot, or one disposed by DisposeProcessFiber);
//  2. created: fiber made, inUse = 0, running its first slice
//     (CreateProcessFiber);
//  3. in use: it yielded once without finishing (CreateProcessFiber, after
//     the first slice);
//  4. finished: EndCurrentProcess set the flag; the main fiber disposes of
//     the process as soon as it has control again (SwitchToProcess or
//     CreateProcessFiber), back to 1.
// Rules:
//  - fibers are created and deleted only on the main fiber; a process asks
//    the main fiber for a creation through the pending creation request;
//  - a process's fiber is deleted without unwinding it: a disposed process
//    holds nothing on its stack that must be released (its queue, events and
//    semaphores are the table's and are released here);
//  - a step on the main fiber is re-entrant: a yield point reached on the
//    main fiber runs a nested step, which skips the process whose main-fiber
//    call is running (it is suspended inside that call);
//  - every wait has an end: a delay ends after its ticks, and a process with
//    a wait flag or an I/O wait runs again once it is signalled, once its
//    delay ends, or once it is asked to stop.
#include "process/ProcessScheduler.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/ui/VKQEvent.h"
#include "framework/ui/VKQEventQueue.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "platform/native/NativeCoarseClock.h"
#include "platform/native/NativeFiber.h"
#include "platform/native/NativeFiberSwitch.h"
#include "platform/native/NativeSocket.h"
#include "platform/native/NativeWakeEvent.h"
#include "platform/toolbox/CodeLookupChanges.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbResources.h"
#include "process/LanguageProcess.h"
#include "process/LocalSemaphores.h"
#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/WindowTable.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

int16_t ExclusiveProcessNumber = 0;
bool ExclusiveStrict = false;
bool ExclusiveNoTimeout = false;
int16_t EndingAllProcesses = 0;
bool NoSwitchFlag = false;
int16_t CallInBlockCount = 0;
int32_t EventPollSuspendCount = 0;
int32_t AlertingProcessCount = 0;
SchedulerYieldWords gSchedulerYield;

namespace {

// The running process changes: what its dialog flags answer may change
// with it, so the count of method lookup changes moves.
void SwitchCurrentProcess(int16_t n)
{
    if (gSchedulerYield.current != n)
        NoteCodeLookupChange();
    gSchedulerYield.current = n;
    // The first time-slice check after a switch reads the clock.
    gSchedulerChecksBeforeClock = 1;
}

} // namespace

namespace {

struct CreationRequest {
    bool pending = false;
    ProcessEntry entry = nullptr;
    void* argument = nullptr;
    int32_t timeSlice = 0;
    int32_t stackSize = 0;
    bool keepResourceFile = false;
    int16_t* result = nullptr;
};

struct MainFiberCall {
    bool pending = false;
    MainFiberFunction function = nullptr;
    int32_t* resultSlot = nullptr;
    int32_t words[9] = {};
};

// The records stay where they are while the table grows: a process may
// hold its own across a yield.
using ProcessTable = std::vector<std::unique_ptr<ProcessRecord>>;

NullProcessGlobalsDelegate sNullGlobals;

// A run's clock flags (SchedulerState::runClock).
constexpr uint8_t kRunStartedStale = 1;
constexpr uint8_t kClockReadInRun = 2;

// What every turn of a step reads or writes comes first, in the state's
// first cache lines (the state is aligned to them): the table, the clock's
// setting, the language's delegate, the tick, the running process, the program's
// resource file, the flags a turn tests, the activity, the language's
// switch note and the two requests a process leaves for the main fiber. A
// switch touches few lines of its own besides the process's record and
// stack.
struct alignas(64) SchedulerState {
    ProcessTable table;
    SchedulerSettings settings;
    ProcessGlobalsDelegate* globals = &sNullGlobals;
    // The scheduler's tick: the clock as it was last read, at the start of
    // a step's turns and by the time-slice checks. A switch takes its time
    // from it and reads no clock of its own.
    uint32_t tick = 0;
    // kRunStartedStale when something may have run since the tick was read
    // other than readiness tests and runs that read the clock at their end,
    // else 0: what a run starting now begins its clock flags with.
    uint8_t tickStale = kRunStartedStale;
    // The process whose run is under way (null between runs) and the run's
    // clock flags: whether it started at a stale tick (kRunStartedStale)
    // and whether a time-slice check of it has read the clock yet
    // (kClockReadInRun). Its slice ends at its record's runStartTick plus
    // its timeSlice.
    ProcessRecord* running = nullptr;
    uint8_t runClock = 0;
    int16_t programResFile = -1;
    bool exclusiveTimerRunning = false;
    bool quitRequested = false;
    bool globalsSave = false;
    uint64_t activity = 0;
    // The delegate whose restore is its switch note (SwitchNote), null
    // when none is; the note's counters follow.
    const ProcessGlobalsDelegate* noteOwner = nullptr;
    ProcessSwitchNote note;
    CreationRequest creation;
    MainFiberCall mainCall;
    int32_t sleep = 0;
    uint32_t lastPollTick = 0;
    uint32_t exclusiveTimerStart = 0;
    void (*shutdown)() = nullptr;
    // A call the main fiber asks a suspended process to run (a call-in).
    // Whether it is pending is gSchedulerYield's callInPending.
    struct CallIn {
        bool ran = false;
        int16_t target = 0;
        void (*function)(void* argument) = nullptr;
        void* argument = nullptr;
    } callIn;
};

SchedulerState sState;
// The scheduler's part of SchedulerActivity (the wakes posted are the rest).
uint64_t& sActivity = sState.activity;
// Steps run by the main fiber's own yields (code that waits with a time-out
// of its own), which keep the sleep.
int32_t sMainFiberYields = 0;
ProcessGlobalsDelegate*& sGlobals = sState.globals;
// Whether sGlobals's save does anything (SavesLanguageGlobals, asked when
// it was set): a switch calls it only then.
bool& sGlobalsSave = sState.globalsSave;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kGlobalsSlotListed = (RegisterDelegateSlot("ProcessGlobalsDelegate",
    [](const void*) { return sGlobals != &sNullGlobals; }, nullptr), true);

NullSchedulerDatabaseDelegate sNullDatabase;
SchedulerDatabaseDelegate* sDatabase = &sNullDatabase;
const bool kDatabaseSlotListed = (RegisterDelegateSlot("SchedulerDatabaseDelegate",
    [](const void*) { return sDatabase != &sNullDatabase; }, nullptr), true);
NullProcessDisposalDelegate sNullDisposal;
ProcessDisposalDelegate* sDisposal = &sNullDisposal;
const bool kDisposalSlotListed = (RegisterDelegateSlot("ProcessDisposalDelegate",
    [](const void*) { return sDisposal != &sNullDisposal; }, nullptr), true);
// The program's own resource file, kept when the scheduler is set up.
int16_t& sProgramResFile = sState.programResFile;
// Plain event fetches of processes in progress.
int32_t sPlainEventFetches = 0;

// What a switch changes besides the toolbox's words pointer: the current
// context (one pointer: the language context, its state and the language's
// words go with it) and the toolbox's current resource file, which is
// copied. A setter runs only where the value changes. Inlined into every
// switch.
struct OtherGlobals {
    ProcessContext* context;
    int16_t resourceFile;
};

// What delegate's restore of context does: its switch note moved in line
// when it gave one (SwitchNote), else the call.
[[gnu::always_inline]] inline void MoveSwitchNote()
{
    const ProcessSwitchNote& note = sState.note;
    *note.epoch = ++*note.epochSource;
    ++*note.counters[0];
    ++*note.counters[1];
    ++*note.counters[2];
}

[[gnu::always_inline]] inline void RestoreLanguageThrough(ProcessGlobalsDelegate* delegate,
    const ProcessContext& context)
{
    if (delegate == sState.noteOwner) [[likely]] {
        MoveSwitchNote();
        return;
    }
    delegate->RestoreLanguageGlobals(context);
}

[[gnu::always_inline]] inline OtherGlobals CurrentOtherGlobals()
{
    return {gCurrentProcessContext, TbCurResFile()};
}

[[gnu::always_inline]] inline void PutBackResourceFile(int16_t resourceFile)
{
    // Using a file clears the resource error, which stays as it was.
    if (resourceFile != -1 && TbCurResFile() != resourceFile) [[unlikely]] {
        const OSErr error = TbResError();
        TbUseResFile(resourceFile);
        TbSetResError(error);
    }
}

[[gnu::always_inline]] inline void PutBackOtherGlobals(const OtherGlobals& globals)
{
    gCurrentProcessContext = globals.context;
    PutBackResourceFile(globals.resourceFile);
}

// The main fiber goes on without a language context after a switch: its
// context (the main fiber's own, or a process's whose main-fiber call ran
// the step) loses the one it had.
[[gnu::always_inline]] inline void LeaveWithoutLanguageContext()
{
    if (CurrentLanguageContext() != nullptr) [[unlikely]]
        SetCurrentLanguageContext(nullptr);
}

// What the main fiber keeps of its own while a process runs: its words
// pointer and its context pointer (the contexts stay where they are) and
// its resource file. Each switch has its own, so that a step nested in a
// main-fiber call gives the outer switch back what it found.
struct MainFiberGlobals {
    TbProcessWords* words;
    OtherGlobals others;
};

// Makes process's context current on the main fiber, keeping the main
// fiber's own; LeaveProcessGlobals puts the main fiber's back.
[[gnu::always_inline]] inline void EnterProcessGlobals(ProcessRecord& record, MainFiberGlobals& main)
{
    main.words = gTbProcessWords;
    main.others = CurrentOtherGlobals();
    if (sGlobalsSave) [[unlikely]]
        sGlobals->SaveLanguageGlobals(*main.others.context);
    gTbProcessWords = &record.context.words;
    PutBackOtherGlobals({&record.context, record.context.resourceFile});
    if (sGlobals != &sNullGlobals) [[unlikely]]
        RestoreLanguageThrough(sGlobals, record.context);
}

[[gnu::always_inline]] inline void LeaveProcessGlobals(ProcessRecord& record, MainFiberGlobals& main)
{
    record.context.resourceFile = TbCurResFile();
    if (sGlobalsSave) [[unlikely]]
        sGlobals->SaveLanguageGlobals(record.context);
    gTbProcessWords = main.words;
    PutBackOtherGlobals(main.others);
    if (sGlobals != &sNullGlobals) [[unlikely]]
        RestoreLanguageThrough(sGlobals, *main.others.context);
}

// The same where the main fiber then goes on without a language context
// and with the application's resource file current (as after every
// switch).
[[gnu::always_inline]] inline void LeaveProcessGlobalsForTheStep(ProcessRecord& record, MainFiberGlobals& main)
{
    record.context.resourceFile = TbCurResFile();
    if (sGlobalsSave) [[unlikely]]
        sGlobals->SaveLanguageGlobals(record.context);
    gTbProcessWords = main.words;
    const int16_t application = ApplicationResourceFile();
    PutBackOtherGlobals({main.others.context, application != -1 ? application : main.others.resourceFile});
    LeaveWithoutLanguageContext();
    if (sGlobals != &sNullGlobals) [[unlikely]]
        RestoreLanguageThrough(sGlobals, *main.others.context);
}

constexpr int32_t kMaxEventsPerStep = 64;
// How many time-slice checks of a running process answer "go on" from a
// count before the next one reads the clock.
constexpr int32_t kChecksBetweenClockReadings = 16;
SchedulerEventSource sEventSource;
SchedulerEventRouter sRouter = nullptr;
void* sRouterContext = nullptr;

// --- load statistics ---
// Whether they are on and their nesting counter are gSchedulerYield's.
struct TimedSections {
    int16_t category = 0;
    uint64_t lastEnd = 0;
    uint64_t sectionStart = 0;
    uint64_t periodStart = 0;
    SchedulerLoadStatistics current;
    SchedulerLoadStatistics lastPeriod;
};
TimedSections sSections;
constexpr uint64_t kStatisticsPeriodMicroseconds = 3000000;

// The sections every switch enters and leaves, inlined into it: timed and
// counted in the nesting only while the statistics are on, so that a
// switch with them off does nothing for them (SetLoadStatisticsEnabled
// keeps the nesting true when they are turned on or off inside one).
[[gnu::always_inline]] inline void EnterSection(int16_t category)
{
    if (gSchedulerYield.statisticsOn) [[unlikely]]
        BeginTimedSection(category);
}

[[gnu::always_inline]] inline void LeaveSection()
{
    if (gSchedulerYield.statisticsOn) [[unlikely]]
        (void)EndTimedSection();   // its length is not needed here
}

uint64_t Microseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

ProcessRecord* Record(int16_t n)
{
    if (n < 1 || n > static_cast<int32_t>(sState.table.size()))
        return nullptr;
    return sState.table[static_cast<size_t>(n - 1)].get();
}

uint32_t Elapsed(uint32_t since)
{
    return SchedulerTicks() - since;
}

// Charges the process the ticks of its run, which ended at now.
void AddRunTimeAt(ProcessRecord& record, uint32_t now)
{
    const uint32_t ran = now - record.runStartTick;
    record.totalRunTicks += ran;
    record.recentRunTicks += ran;
}

// The scheduler's clock, in line where the step and the time-slice checks
// read it (SchedulerTicks says which clock it is).
[[gnu::always_inline]] inline uint32_t ReadSchedulerClock()
{
    if (sState.settings.tickCount != nullptr) [[unlikely]]
        return sState.settings.tickCount();
    return NativeCoarseTicks();
}

// Reads the clock into the scheduler's tick.
[[gnu::always_inline]] inline uint32_t AdvanceTick()
{
    sState.tick = ReadSchedulerClock();
    sState.tickStale = 0;
    return sState.tick;
}

// A run of the process starts at the scheduler's tick, and so does its
// slice. When the tick is not fresh (runs that read no clock ran since it
// was read), the run's first time-slice check starts both again at the
// clock (CheckTimeSlice), so that the process is neither charged what ran
// before it nor given a slice that ended before it ran.
[[gnu::always_inline]] inline void StartRun(ProcessRecord& record)
{
    record.runStartTick = sState.tick;
    sState.running = &record;
    sState.runClock = sState.tickStale;
}

// The tick that ends the run. A run that read the clock (it ran lines, and
// its slice was measured) reads it again at its end, so that it is charged
// the time it ran; a run that read none (code of the program's own that
// only yields) ends at the tick, charged nothing, and costs no reading.
[[gnu::always_inline]] inline uint32_t EndRun()
{
    sState.running = nullptr;
    if ((sState.runClock & kClockReadInRun) != 0)
        return AdvanceTick();
    sState.tickStale = kRunStartedStale;
    return sState.tick;
}

bool AbortRequested(const ProcessRecord& record)
{
    const taskuser* context = record.context.taskContext;
    return context != nullptr && context->abortRequested;
}

bool ShowsRequestAlert(const ProcessRecord& record)
{
    const taskuser* context = record.context.taskContext;
    return context != nullptr && context->requestAlert;
}

bool QueueHolds(const ProcessRecord& record, uint16_t mask)
{
    if (record.eventQueue == nullptr)
        return false;
    VKQEventIterator it(record.eventQueue, mask);
    return it.Current() != nullptr;
}

// Readiness of an eligible process (the first case that applies); clears
// the delay of a process it finds ready because of it.
bool IsReady(int16_t n, ProcessRecord& record)
{
    const bool ending = EndingAllProcesses != 0;
    if (record.waitFlag != nullptr) {
        if (*record.waitFlag == 0) {
            record.delayTicks = 0;
            return true;
        }
        if (record.delayTicks != 0 && (Elapsed(record.delayStartTick) > record.delayTicks || ending)) {
            record.delayTicks = 0;
            return true;
        }
        return AbortRequested(record) || ending;
    }
    if (record.ioStatus != nullptr)
        return *record.ioStatus <= 0 || AbortRequested(record) || ending;
    if (record.delayTicks == 0)
        return true;
    if (record.parked) [[unlikely]] {
        // An idle wait found nothing new to do: its sleep starts once
        // something has happened.
        if (record.parkedActivity != SchedulerActivity()) {
            record.parked = false;
            record.delayStartTick = SchedulerTicks();
        }
    }
    if (!record.parked && Elapsed(record.delayStartTick) > record.delayTicks) {
        record.delayTicks = 0;
        return true;
    }
    if (record.waitingForEvent && (QueueHolds(record, record.waitMask) || HasPendingWindowEvent(n, record.waitMask)))
        return true;
    return ending;
}

// Whether the step's tests would find the process eligible and ready while
// no process is exclusive, decided by its record alone: it runs (a fiber,
// in use, no main-fiber call of its own running), it is neither paused nor
// finished, and it waits for nothing (no flag, no I/O, no delay, no
// event). Its words are combined without a branch each.
[[gnu::always_inline]] inline bool IsPlainlyReady(const ProcessRecord& record)
{
    const uintptr_t waits = reinterpret_cast<uintptr_t>(record.waitFlag) | reinterpret_cast<uintptr_t>(record.ioStatus)
        | record.delayTicks;
    const unsigned flags = unsigned(record.paused) | unsigned(record.waitingForEvent) | unsigned(record.finished)
        | unsigned(record.inMainFiberCall) | unsigned(!record.inUse);
    return (waits | flags) == 0 && record.fiber != nullptr;
}

bool IsEligible(int16_t i, const ProcessRecord& record, bool tooLong)
{
    if (record.paused)
        return EndingAllProcesses != 0;
    return ExclusiveProcessNumber == 0 || EndingAllProcesses != 0 || tooLong || ShowsRequestAlert(record)
        || i == ExclusiveProcessNumber || i == sDatabase->ExclusiveTransactionHolder() || (i == 1 && !ExclusiveStrict);
}

// Whether process n may run a call-in now: not while a server request is
// in progress on its connection (its globals are loaded), not while it
// waits for a process it asked the main fiber to create, not while another
// process is exclusive, and not while it holds the exclusive transaction.
bool MayTakeCallIn(int16_t n)
{
    if (CurrentConnectionRecord().inRequest)
        return false;
    if (sState.creation.pending)
        return false;
    if (ExclusiveProcessNumber != 0 && ExclusiveProcessNumber != n)
        return false;
    return sDatabase->ExclusiveTransactionHolder() != n;
}

void RunMainFiberCall(ProcessRecord& record)
{
    MainFiberCall call = sState.mainCall;
    sState.mainCall = MainFiberCall();
    int32_t words[9];
    int32_t count = 0;
    while (count < 9 && call.words[count] != 0) {
        words[count] = call.words[count];
        ++count;
    }
    const int16_t saved = gSchedulerYield.current;
    ++CallInBlockCount;
    record.inMainFiberCall = true;
    SwitchCurrentProcess(0);
    const int32_t result = call.function != nullptr ? call.function(count, words) : 0;
    SwitchCurrentProcess(saved);
    record.inMainFiberCall = false;
    --CallInBlockCount;
    if (call.resultSlot != nullptr)
        *call.resultSlot = result;
}

// Resumes the process until it yields for good: main-fiber calls it asks
// for run here and it resumes after each; a quit request ends the program.
[[gnu::always_inline]] inline void RunSlice(ProcessRecord& record)
{
    ++record.slices;
    for (;;) {
        EnterSection(1);
        // A fiber that cannot run is finished, which the record says below.
        (void)NativeResumeFiberInline(record.fiber);
        if (sState.quitRequested) {
            if (sState.shutdown != nullptr)
                sState.shutdown();
            std::exit(0);
        }
        if (!sState.mainCall.pending)
            return;
        BeginTimedSection(3);
        // What the call runs may run other processes' turns.
        ProcessRecord* const running = sState.running;
        const uint8_t runClock = sState.runClock;
        RunMainFiberCall(record);
        sState.running = running;
        sState.runClock = runClock;
        (void)EndTimedSection();   // its length is not needed here
    }
}

int16_t ServePendingCreation()
{
    if (!sState.creation.pending)
        return 0;
    CreationRequest request = sState.creation;
    sState.creation = CreationRequest();
    const int16_t n = CreateProcessFiber(request.entry, request.timeSlice, request.stackSize,
        request.keepResourceFile, request.argument);
    if (request.result != nullptr)
        *request.result = n;
    return n;
}

void ProcessFiberEntry(void* parameter)
{
    const auto n = static_cast<int16_t>(reinterpret_cast<intptr_t>(parameter));
    ProcessRecord* record = Record(n);
    record->stackLimit = NativeFiberStackBottom(record->fiber) + 0x2003;
    if (record->entry != nullptr)
        record->entry(record->argument);
    EndCurrentProcess();
}

void ResetState(const SchedulerSettings& settings)
{
    sState.settings = settings;
    SwitchCurrentProcess(0);
    gSchedulerYield.callInPending = false;
    sState.sleep = 0;
    sState.lastPollTick = 0;
    sState.tick = 0;
    sState.tickStale = kRunStartedStale;
    sState.running = nullptr;
    sState.runClock = 0;
    sState.exclusiveTimerRunning = false;
    sState.creation = CreationRequest();
    sState.mainCall = MainFiberCall();
    sState.quitRequested = false;
    ExclusiveProcessNumber = 0;
    ExclusiveStrict = false;
    ExclusiveNoTimeout = false;
    EndingAllProcesses = 0;
    NoSwitchFlag = false;
    CallInBlockCount = 0;
    EventPollSuspendCount = 0;
    AlertingProcessCount = 0;
}

} // namespace

// --- life of the scheduler ---

void InitProcessScheduler(const SchedulerSettings& settings)
{
    if (!NativeOnMainFiber())
        return;
    DisposeSchedulerTables();
    ResetState(settings);
    sProgramResFile = TbCurResFile();
    sPlainEventFetches = 0;
    ResetIdleDuties();
    ResetProcessControl();
    InitWindowTable();
    sSections = TimedSections();
    gSchedulerYield.statisticsOn = false;
    gSchedulerYield.sectionNesting = 1;
    sSections.periodStart = sSections.lastEnd = Microseconds();
}

void DisposeSchedulerTables()
{
    if (!NativeOnMainFiber())
        return;
    for (size_t i = 0; i < sState.table.size(); ++i) {
        DisposeProcessFiber(static_cast<int16_t>(i + 1));
        // Words of a process still current (the quit sequence runs with the
        // quitting process's) become the thread's before the record goes.
        ProcessContext& context = sState.table[i]->context;
        if (gTbProcessWords == &context.words) {
            gTbThreadWords = context.words;
            gTbProcessWords = &gTbThreadWords;
        }
        // Its context likewise becomes the main fiber's.
        if (gCurrentProcessContext == &context) {
            MainFiberProcessContext() = context;
            gCurrentProcessContext = &MainFiberProcessContext();
        }
    }
    sState.table.clear();
    DisposeWindowTable();
    ResetProcessControl();
    ReleaseRenewedReserve();
    EventPollSuspendCount = 0;
    AlertingProcessCount = 0;
}

const SchedulerSettings& CurrentSchedulerSettings()
{
    return sState.settings;
}

void SetSchedulerSettings(const SchedulerSettings& settings)
{
    sState.settings = settings;
}

int32_t CurrentSchedulerSleep()
{
    return sState.sleep;
}

namespace {

int64_t TicksUntilReady(int16_t n, const ProcessRecord& record);

} // namespace

uint64_t SchedulerActivity()
{
    return sActivity + NativeWakePostCount();
}

void NoteSchedulerActivity()
{
    ++sActivity;
}

int64_t TicksUntilProcessDue()
{
    int64_t soonest = -1;
    for (int16_t n = 1; n <= CountProcesses(); ++n) {
        const ProcessRecord& record = *Record(n);
        if (record.fiber == nullptr || !record.inUse || record.inMainFiberCall)
            continue;
        if (record.finished)
            return 0;
        if (record.paused)
            continue;
        const int64_t ticks = TicksUntilReady(n, record);
        if (ticks == 0)
            return 0;
        if (ticks > 0 && (soonest < 0 || ticks < soonest))
            soonest = ticks;
    }
    return soonest;
}

uint32_t SchedulerTicks()
{
    // The scheduler counts in ticks (a sixtieth of a second) and reads the
    // clock once a step, in the time-slice checks and at the end of a run
    // that read it: the coarse
    // clock (a few milliseconds' resolution, well under a tick) answers
    // from memory where the precise one may cost a system call. It is the
    // same monotonic clock the toolbox's tick count reads, at most one
    // resolution step behind it. A test's clock stands in for it.
    return ReadSchedulerClock();
}

// --- processes ---

int16_t CreateProcessFiber(ProcessEntry entry, int32_t timeSlice, int32_t stackSize, bool keepResourceFile,
    void* argument)
{
    if (entry == nullptr)
        return 0;
    // A new process is something happening (its first slice runs here).
    ++sActivity;
    if (gSchedulerYield.current != 0) {
        int16_t result = 0;
        sState.creation = {true, entry, argument, timeSlice, stackSize, keepResourceFile, &result};
        YieldToScheduler();
        return result;
    }
    if (!NativeOnMainFiber())
        return 0;

    int16_t n = 0;
    for (size_t i = 0; i < sState.table.size(); ++i) {
        if (!sState.table[i]->inUse && sState.table[i]->fiber == nullptr) {
            n = static_cast<int16_t>(i + 1);
            break;
        }
    }
    if (n == 0) {
        if (sState.table.size() >= 32767)
            return 0;
        auto* record = new (std::nothrow) ProcessRecord;
        if (record == nullptr)
            return 0;
        sState.table.emplace_back(record);
        n = static_cast<int16_t>(sState.table.size());
    }
    ProcessRecord& record = *Record(n);
    const uint32_t reserve = (static_cast<uint32_t>(stackSize < 0 ? -stackSize : stackSize) & ~3u)
        + kProcessStackReserveExtra;
    NativeFiber* fiber = NativeCreateFiber(reserve, &ProcessFiberEntry, reinterpret_cast<void*>(intptr_t{n}));
    if (fiber == nullptr)
        return 0;
    auto* queue = new (std::nothrow) VKQEventQueue;
    if (queue == nullptr) {
        NativeDeleteFiber(fiber);
        return 0;
    }

    record = ProcessRecord();
    record.fiber = fiber;
    record.stackReserve = reserve;
    record.runStartTick = SchedulerTicks();
    record.eventQueue = queue;
    record.timeSlice = static_cast<uint32_t>(timeSlice < 0 ? -timeSlice : timeSlice);
    record.entry = entry;
    record.argument = argument;
    // A new process starts from the main fiber's globals, without the
    // interpreter's words: a frame or a stack mark of another fiber's stack
    // means nothing on its own. Its resource file is the application's
    // unless it keeps the current one.
    SaveProcessGlobals(record.context);
    record.context.interpreter = InterpreterProcessState();
    record.context.languageError = 0;
    if (!keepResourceFile && ApplicationResourceFile() != -1)
        record.context.resourceFile = ApplicationResourceFile();

    MainFiberGlobals main;
    EnterProcessGlobals(record, main);
    SwitchCurrentProcess(n);
    (void)AdvanceTick();   // the tick starts the run below
    StartRun(record);
    RunSlice(record);
    const uint32_t end = EndRun();
    if (!record.finished) {
        record.inUse = true;
        AddRunTimeAt(record, end);
    }
    LeaveProcessGlobals(record, main);
    SwitchCurrentProcess(0);
    if (record.finished)
        DisposeProcessFiber(n);
    // The created process runs at its turn; its number is not needed here.
    (void)ServePendingCreation();
    return n;
}

namespace {

// Runs process n (its record checked by the caller) until it yields; the
// number of a process created on its behalf meanwhile, else 0. Inlined
// into the step, so that the main fiber's side of a switch is one frame
// deep: every frame between the step and the fiber switch is a return the
// processor mispredicts once the stacks have changed.
// The clock is read once before the run; the run ends as EndRun says.
[[gnu::always_inline]] inline int16_t SwitchInto(int16_t n, ProcessRecord& record)
{
    (void)AdvanceTick();   // the tick starts the run below
    if (record.waitingForEvent && !record.inUpdateCallIn) {
        record.waitingForEvent = false;
        record.delayTicks = 0;
        VKQEvent::Release(record.currentEvent);
        record.currentEvent = NextQueuedEvent(n, record.waitMask, /*remove=*/true);
    }
    MainFiberGlobals main;
    EnterProcessGlobals(record, main);
    SwitchCurrentProcess(n);
    StartRun(record);
    RunSlice(record);
    const uint32_t end = EndRun();
    LeaveProcessGlobalsForTheStep(record, main);
    SwitchCurrentProcess(0);
    AddRunTimeAt(record, end);
    const int16_t created = ServePendingCreation();
    if (record.finished)
        DisposeProcessFiber(n);
    if (ExclusiveProcessNumber == 0)
        sState.exclusiveTimerRunning = false;
    // A disposal may have run code with a context.
    if (CurrentLanguageContext() != nullptr) [[unlikely]]
        SetCurrentLanguageContext(nullptr);
    return created;
}

// Resumed for a call-in: run it, then give the thread back and go on
// waiting where the process yielded. The call must not yield itself.
void RunCallInsAfterYield()
{
    while (gSchedulerYield.callInPending && sState.callIn.target == gSchedulerYield.current) [[unlikely]] {
        gSchedulerYield.callInPending = false;
        const bool savedNoSwitch = NoSwitchFlag;
        NoSwitchFlag = true;
        sState.callIn.function(sState.callIn.argument);
        NoSwitchFlag = savedNoSwitch;
        sState.callIn.ran = true;
        LeaveSection();
        NativeSwitchToMainFiber();
    }
}

// A process's side of a yield, inlined into YieldToScheduler for the same
// reason (YieldNow has it inline in the header).
[[gnu::always_inline]] inline void YieldFromProcess()
{
    LeaveSection();
    NativeSwitchToMainFiberInline();
    if (gSchedulerYield.callInPending) [[unlikely]]
        RunCallInsAfterYield();
}

} // namespace

int16_t SwitchToProcess(int16_t n)
{
    ProcessRecord* record = Record(n);
    if (record == nullptr || record->fiber == nullptr || !NativeOnMainFiber() || record->inMainFiberCall
        || gSchedulerYield.current != 0)
        return 0;
    return SwitchInto(n, *record);
}

void YieldToScheduler()
{
    if (gSchedulerYield.current == 0 || NativeOnMainFiber()) {
        RunSchedulerStep(true);
        return;
    }
    YieldFromProcess();
}

bool RunCallInInProcess(int16_t n, void (*function)(void* argument), void* argument)
{
    ProcessRecord* record = Record(n);
    if (function == nullptr || record == nullptr || record->fiber == nullptr || !record->inUse || record->finished
        || !NativeOnMainFiber() || gSchedulerYield.current != 0 || record->inMainFiberCall || gSchedulerYield.callInPending)
        return false;
    MainFiberGlobals main;
    EnterProcessGlobals(*record, main);
    if (!MayTakeCallIn(n)) {
        LeaveProcessGlobals(*record, main);
        record->inUpdateCallIn = false;
        return false;
    }
    sState.callIn = {false, n, function, argument};
    gSchedulerYield.callInPending = true;
    SwitchCurrentProcess(n);
    RunSlice(*record);
    LeaveProcessGlobals(*record, main);
    SwitchCurrentProcess(0);
    const bool ran = sState.callIn.ran;
    sState.callIn = {};
    gSchedulerYield.callInPending = false;
    if (record->finished)
        DisposeProcessFiber(n);
    SetCurrentLanguageContext(nullptr);
    return ran;
}

void CheckTimeSlice()
{
    if (NoSwitchFlag)
        return;
    if (gSchedulerYield.current == 0) {
        RunSchedulerStep(true);
        return;
    }
    const uint32_t now = AdvanceTick();
    ProcessRecord* const record = sState.running;
    const uint8_t runClock = sState.runClock;
    if ((runClock & kClockReadInRun) == 0) [[unlikely]] {
        // The run's first reading. A run started at a tick that was not
        // fresh has its slice and its run time start here: what ran since
        // the tick was read is no part of them.
        sState.runClock = runClock | kClockReadInRun;
        if ((runClock & kRunStartedStale) != 0 && record != nullptr)
            record->runStartTick = now;
    }
    // Outside a run (a call-in, which takes no switch) no slice is
    // measured: it counts as used up.
    const uint32_t deadline = record != nullptr ? record->runStartTick + record->timeSlice : now;
    if (static_cast<int32_t>(now - deadline) >= 0) {
        YieldToScheduler();
        return;
    }
    // The slice goes on: the next checks answer from the count alone. A
    // line takes well under a microsecond to a few hundred (a request), so
    // the clock is still read many times a tick, and a slice overruns its
    // end by a small part of a tick at most.
    gSchedulerChecksBeforeClock = kChecksBetweenClockReadings;
}

void YieldNowOutOfLine()
{
    if (gSchedulerYield.current == 0 || NativeOnMainFiber()) {
        // Code of the main fiber waits for the processes (a quit that
        // closes their windows): what it asked of them may wait for their
        // idle steps, and its own time-outs are the scheduler's sleep.
        ++sActivity;
        ++sMainFiberYields;
        RunSchedulerStep(true);
        --sMainFiberYields;
        return;
    }
    YieldFromProcess();
}

void RunPendingCallInsAfterYield()
{
    RunCallInsAfterYield();
}

void EndCurrentProcess()
{
    ProcessRecord* record = Record(gSchedulerYield.current);
    if (record == nullptr || NativeOnMainFiber()) {
        RunSchedulerStep(true);
        return;
    }
    record->finished = true;
    // The main fiber disposes of a finished process and never resumes it.
    for (;;)
        YieldToScheduler();
}

int16_t CurrentProcessNumber()
{
    return gSchedulerYield.current;
}

void SetCurrentProcessNumber(int16_t n)
{
    SwitchCurrentProcess(n);
}

int32_t CheckProcessStackDepth()
{
    const ProcessRecord* record = Record(gSchedulerYield.current);
    if (record == nullptr || NativeOnMainFiber())
        return INT32_MAX;
    const uintptr_t sp = NativeCurrentStackPointer() + 7;
    return sp > record->stackLimit ? static_cast<int32_t>(sp - record->stackLimit) : 0;
}

int32_t RunOnMainFiber(MainFiberFunction function, int32_t* resultSlot, const int32_t words[9])
{
    int32_t result = 0;
    if (resultSlot == nullptr)
        resultSlot = &result;
    MainFiberCall call;
    call.pending = true;
    call.function = function;
    call.resultSlot = resultSlot;
    for (int i = 0; i < 9; ++i)
        call.words[i] = words != nullptr ? words[i] : 0;
    ProcessRecord* record = Record(gSchedulerYield.current);
    if (record == nullptr || NativeOnMainFiber()) {
        int32_t count = 0;
        while (count < 9 && call.words[count] != 0)
            ++count;
        *resultSlot = function != nullptr ? function(count, call.words) : 0;
        return *resultSlot;
    }
    sState.mainCall = call;
    YieldToScheduler();
    return *resultSlot;
}

void DisposeProcessFiber(int16_t n)
{
    ProcessRecord* record = Record(n);
    if (record == nullptr || record->fiber == nullptr)
        return;
    ++sActivity;
    if (!NativeOnMainFiber()) {
        // Fibers are deleted only on the main fiber: it disposes of the
        // process when it next has control (the running one once it
        // yields, another at the next step), without resuming it.
        record->finished = true;
        return;
    }
    ForgetProcessInControl(n);
    // A process ended by force is not resumed: the operations it waits for
    // let go of its blocks before its stack goes.
    AbandonProcessNetWaits(n);
    sDisposal->ProcessDisposing(n);
    DisposeProcessWindows(n);
    ReleaseProcessSemaphores(n);
    record->inUse = false;
    VKQEvent::Release(record->currentEvent);
    record->currentEvent = nullptr;
    delete record->eventQueue;
    record->eventQueue = nullptr;
    NativeDeleteFiber(record->fiber);
    record->fiber = nullptr;
    record->ioStatus = nullptr;
    record->waitFlag = nullptr;
    record->waitingForEvent = false;
    record->delayTicks = 0;
    NoteProcessDisposed(n);
    NoteDefaultProcessAfterDisposal();
}

void DisposeOtherProcessFiber(int16_t n)
{
    if (n != gSchedulerYield.current)
        DisposeProcessFiber(n);
}

void TerminateApplication()
{
    if (gSchedulerYield.current != 0 && !NativeOnMainFiber()) {
        sState.quitRequested = true;
        (void)EndTimedSection();   // its length is not needed here
        NativeSwitchToMainFiber();
        return;
    }
    if (sState.shutdown != nullptr)
        sState.shutdown();
    std::exit(0);
}

void SetTerminationRoutine(void (*shutdown)())
{
    sState.shutdown = shutdown;
}

// --- the table ---

int16_t CountProcesses()
{
    return static_cast<int16_t>(sState.table.size());
}

ProcessRecord* GetProcessRecord(int16_t n)
{
    return Record(n);
}

bool IsValidProcess(int16_t n)
{
    return Record(n) != nullptr;
}

bool IsProcessInUse(int16_t n)
{
    const ProcessRecord* record = Record(n);
    return record != nullptr && record->fiber != nullptr;
}

// --- the step ---

void NotePlainEventFetch(bool begin)
{
    sPlainEventFetches += begin ? 1 : -1;
    if (sPlainEventFetches < 0)
        sPlainEventFetches = 0;
}

int16_t AnyProcessReady()
{
    if (sPlainEventFetches > 0)
        return 2;
    // A window update waiting for a paused process that waits for events.
    for (int16_t n = 1; n <= CountProcesses(); ++n) {
        const ProcessRecord& record = *Record(n);
        if (record.inUse && record.fiber != nullptr && record.paused && record.waitingForEvent
            && HasPendingWindowEvent(n, 1u << kTbUpdateEvent))
            return 2;
    }
    for (size_t i = 0; i < sState.table.size(); ++i) {
        const ProcessRecord& record = *sState.table[i];
        if (!record.inUse || record.fiber == nullptr || record.paused)
            continue;
        if (record.waitFlag != nullptr) {
            if (*record.waitFlag == 0)
                return 2;
        } else if (record.ioStatus != nullptr) {
            if (*record.ioStatus <= 0)
                return 2;
        } else if (record.delayTicks != 0) {
            if (record.waitingForEvent && QueueHolds(record, record.waitMask))
                return 2;
        } else {
            return 2;
        }
    }
    return 0;
}

int32_t PollNetworkActivity()
{
    if (NetCountComponents() == 0)
        return 1;
    BeginTimedSection(3);
    // The connection's component runs its idle work: keep-alives, links
    // re-established, operations completed.
    const int32_t result = PollConnectionComponent();
    if (result == 2)
        ++sActivity;
    // Requests posted by a process that has gone idle (a lock's release)
    // leave now rather than with its next request.
    SendWaitingToServer();
    // The section's category is for the load statistics only.
    (void)EndTimedSection();
    return result;
}

namespace {

// Whether a process lives (a step without any has nothing to wait for but
// keeps its sleep).
bool AnyProcessInUse()
{
    for (const auto& record : sState.table)
        if (record->fiber != nullptr && record->inUse)
            return true;
    return false;
}

// Whether the step may wait past its sleep: nothing the scheduler serves
// itself is pending (an exclusive process's time-out, a creation, a call of
// the main fiber or a call-in, a process made current by the shell, a
// yield of the main fiber's own code), and its ticks are the clock's (a tick count of its own, as tests give, does
// not move while the step waits).
bool MayWaitUntilDue()
{
    return sState.settings.tickCount == nullptr && sMainFiberYields == 0 && ExclusiveProcessNumber == 0 && EndingAllProcesses == 0 && gSchedulerYield.current == 0
        && !sState.creation.pending && !sState.mainCall.pending && !gSchedulerYield.callInPending
        && NativeOnMainFiber() && AnyProcessInUse();
}

// Ticks until process n is ready by itself (as IsReady will find it), 0
// when it is now, -1 when only something happening makes it ready.
int64_t TicksUntilReady(int16_t n, const ProcessRecord& record)
{
    auto delayLeft = [&record]() -> int64_t {
        const uint32_t elapsed = Elapsed(record.delayStartTick);
        return elapsed > record.delayTicks ? 0 : int64_t(record.delayTicks) - int64_t(elapsed) + 1;
    };
    if (record.waitFlag != nullptr) {
        if (*record.waitFlag == 0 || AbortRequested(record))
            return 0;
        return record.delayTicks != 0 ? delayLeft() : -1;
    }
    // An operation's end comes with the server's traffic.
    if (record.ioStatus != nullptr)
        return *record.ioStatus <= 0 || AbortRequested(record) ? 0 : -1;
    if (record.delayTicks == 0)
        return 0;
    if (record.waitingForEvent && (QueueHolds(record, record.waitMask) || HasPendingWindowEvent(n, record.waitMask)))
        return 0;
    if (record.parked)
        return record.parkedActivity == SchedulerActivity() ? -1 : int64_t(record.delayTicks) + 1;
    return delayLeft();
}

// The event polling of a step (its first part). True when the last thing
// it did was to read the clock into the scheduler's tick (it found no poll
// due): the step's turns start from that reading.
[[gnu::noinline]] bool PollEventsOfTheStep()
{
    const SchedulerSettings& settings = sState.settings;
    // One step takes a bounded number of events, so that a window whose
    // update nobody draws (the toolbox reports it again at once) cannot
    // hold the step for ever.
    int32_t polls = 0;
    while (polls++ < kMaxEventsPerStep) {
        const int32_t network = PollNetworkActivity();
        if (EventPollSuspendCount != 0 && AlertingProcessCount <= 0)
            break;
        const bool busy = network == 2 || AnyProcessReady() == 2;
        uint32_t interval = static_cast<uint32_t>(settings.ticksBetween < 0 ? 0 : settings.ticksBetween);
        if (busy) {
            if (interval < 1)
                interval = 1;
            sState.sleep = settings.minTime;
        } else {
            sState.sleep += settings.stepTime;
            if (sState.sleep >= settings.maxTime)
                sState.sleep = settings.maxTime;
        }
        const uint32_t now = AdvanceTick();
        if (now - sState.lastPollTick < interval)
            return true;
        sState.lastPollTick = now;
        int32_t waitTicks = sState.sleep >> 8;
        // Idle at the longest sleep: nothing can change before a process's
        // delay ends, a server timer is due, or something comes (input,
        // traffic, a wake), so the wait lasts until then; a sleep of its
        // own length would only wake to find nothing.
        if (!busy && sState.sleep >= settings.maxTime && MayWaitUntilDue())
            waitTicks = int32_t(std::min<int64_t>(TicksUntilProcessDue(), INT32_MAX));
        if (!PollToolboxEvent(waitTicks))
            break;
    }
    return false;
}

// The end of a turn that disposed of its process or created one.
[[gnu::noinline]] int16_t FinishUnusualTurn(int16_t n, ProcessRecord& record, bool& nowValid)
{
    const int16_t created = ServePendingCreation();
    const bool finished = record.finished;
    if (finished)
        DisposeProcessFiber(n);
    nowValid = created == 0 && !finished;
    if (ExclusiveProcessNumber == 0)
        sState.exclusiveTimerRunning = false;
    // A disposal may have run code with a context.
    if (CurrentLanguageContext() != nullptr)
        SetCurrentLanguageContext(nullptr);
    return created;
}

[[gnu::noinline]] void TakeAwaitedEvent(int16_t n, ProcessRecord& record)
{
    record.waitingForEvent = false;
    record.delayTicks = 0;
    VKQEvent::Release(record.currentEvent);
    record.currentEvent = NextQueuedEvent(n, record.waitMask, /*remove=*/true);
}

// The main fiber's side of the language's switch notes while the turns of
// a step run, when the language has a delegate: its context (current when
// the step began) is saved once and restored after the turns. Between two
// plain turns the loop runs none of the language's code, so nothing is
// noted between them; after anything else (an event taken, a process
// disposed of or created, the database layer asked about an exclusive
// process, another delegate) it is saved again.
// Between two plain turns the main fiber's context is not even restored:
// the next turn's restore of its process's context follows at once, so
// the main fiber's is restored (PutBack) only before anything else runs on
// the main fiber: before the loop's tests that may call out, a disposal,
// an event taken, an unusual turn's end and the step's end.
// The main fiber's own words, context and process number are left out
// between two plain turns likewise: the next turn makes its process's
// current at once, so a plain turn's end leaves its process's current
// (only the resource file goes back, a put-back that can fail and then
// leaves the next process with the main fiber's), and PutBackMain makes
// the main fiber's current again before anything else runs on it: before
// the loop's tests of a process that is not plainly ready, an unusual
// turn's end, any restore of the language's and the step's end.
struct StepLanguageWords {
    StepLanguageWords() : fMain(gCurrentProcessContext) {}
    ProcessContext& Main() { return *fMain; }
    // Whether a plain turn left its process's globals current.
    bool MainOut() const { return mainOut; }
    // Makes the main fiber's words, context and process number current
    // again when a turn left them out.
    [[gnu::always_inline]] void PutBackMain()
    {
        if (!mainOut) [[likely]]
            return;
        mainOut = false;
        gTbProcessWords = mainWords;
        gCurrentProcessContext = mainContext;
        SwitchCurrentProcess(0);
    }
    // Restores the main fiber's context when a turn left it out.
    void PutBack()
    {
        PutBackMain();
        if (restoreBy == nullptr)
            return;
        ProcessGlobalsDelegate* const delegate = restoreBy;
        restoreBy = nullptr;
        RestoreLanguageThrough(delegate, *fMain);
        // The delegate's restore may have brought a context.
        LeaveWithoutLanguageContext();
    }
    const ProcessGlobalsDelegate* savedBy = nullptr;
    // The delegate whose restore of the main fiber's context a turn left
    // out (PutBack).
    ProcessGlobalsDelegate* restoreBy = nullptr;
    // The main fiber's words and context pointers, kept by the turn that
    // left them out.
    bool mainOut = false;
    TbProcessWords* mainWords = nullptr;
    ProcessContext* mainContext = nullptr;

private:
    ProcessContext* fMain;
};

// A turn of process n in the step: what SwitchInto does, with the common
// case inline and lean: the main fiber keeps only its words and context
// pointers and its resource file across the run (the step leaves it
// without a language context). The scheduler's tick starts the run; it is
// read from the clock first unless nowValid (a turn of this step before
// this one ran, and nothing but readiness tests since). The number of a process created meanwhile, else 0. kPlain: the
// process was found plainly ready (it waits for no event). kNoted: the
// language's delegate is the one whose switch note the scheduler moves and
// its save keeps nothing.
template <bool kWithLanguage, bool kPlain, bool kNoted>
[[gnu::always_inline]] inline int16_t TakeTurnAs(int16_t n, ProcessRecord& record, uint32_t& now, bool& nowValid,
    StepLanguageWords& mainLanguage)
{
    if (!nowValid)
        now = AdvanceTick();
    // A turn that hands a wait its null event runs an idle step; any other
    // turn is something happening.
    bool idleTurn = false;
    if (!kPlain && record.waitingForEvent && !record.inUpdateCallIn) [[unlikely]] {
        mainLanguage.PutBack();
        TakeAwaitedEvent(n, record);
        idleTurn = record.currentEvent == nullptr;
        mainLanguage.savedBy = nullptr;
    }
    if (!idleTurn)
        ++sActivity;
    ProcessGlobalsDelegate* const language = sGlobals;
    const bool withLanguage = kWithLanguage && language != &sNullGlobals;
    if (mainLanguage.restoreBy != nullptr && (!withLanguage || mainLanguage.restoreBy != language
        || mainLanguage.savedBy != language)) [[unlikely]]
        mainLanguage.PutBack();
    if (withLanguage && mainLanguage.savedBy != language) {
        if (!kNoted && sGlobalsSave) {
            mainLanguage.PutBackMain();
            language->SaveLanguageGlobals(mainLanguage.Main());
        }
        mainLanguage.savedBy = language;
    }
    if (!mainLanguage.MainOut()) {
        mainLanguage.mainWords = gTbProcessWords;
        mainLanguage.mainContext = gCurrentProcessContext;
    }
    TbProcessWords* const mainWords = mainLanguage.mainWords;
    ProcessContext* const mainContext = mainLanguage.mainContext;
    // The main fiber's file is current here (every turn puts it back).
    const int16_t application = ApplicationResourceFile();
    const int16_t fileAfter = application != -1 ? application : TbCurResFile();
    gTbProcessWords = &record.context.words;
    PutBackOtherGlobals({&record.context, record.context.resourceFile});
    if (withLanguage) {
        // Every note the main fiber's restore would have made.
        mainLanguage.restoreBy = nullptr;
        if (kNoted)
            MoveSwitchNote();
        else
            RestoreLanguageThrough(language, record.context);
    }
    SwitchCurrentProcess(n);
    StartRun(record);
    RunSlice(record);
    const uint32_t end = EndRun();
    const int16_t fileLeft = TbCurResFile();
    if (record.context.resourceFile != fileLeft) [[unlikely]]
        record.context.resourceFile = fileLeft;
    if (sGlobalsSave) [[unlikely]]
        sGlobals->SaveLanguageGlobals(record.context);
    // A plain turn whose language is none or the one whose note the
    // scheduler moves, and after which the main fiber goes on as usual
    // (nothing created or finished, no language context of its own to
    // lose, the same language), leaves its process's globals current for
    // the next turn: the loop runs nothing in between.
    const bool leaveOut = kPlain && (kNoted || !kWithLanguage) && !sState.creation.pending && !record.finished
        && mainContext->taskContext == nullptr && (!withLanguage || sGlobals == language);
    if (leaveOut) [[likely]] {
        PutBackResourceFile(fileAfter);
        mainLanguage.mainOut = true;
        if (withLanguage)
            mainLanguage.restoreBy = language;
    } else {
        mainLanguage.mainOut = false;
        gTbProcessWords = mainWords;
        PutBackOtherGlobals({mainContext, fileAfter});
        LeaveWithoutLanguageContext();
        if (withLanguage && sGlobals == language)
            mainLanguage.restoreBy = language;
        else if (withLanguage && sGlobals != &sNullGlobals) [[unlikely]]
            RestoreLanguageThrough(sGlobals, mainLanguage.Main());
        SwitchCurrentProcess(0);
    }
    // A run that read no clock ran no ticks.
    if (end != record.runStartTick)
        AddRunTimeAt(record, end);
    now = end;
    if (sState.creation.pending || record.finished) [[unlikely]] {
        mainLanguage.PutBack();
        mainLanguage.savedBy = nullptr;
        return FinishUnusualTurn(n, record, nowValid);
    }
    nowValid = true;
    if (ExclusiveProcessNumber == 0 && sState.exclusiveTimerRunning)
        sState.exclusiveTimerRunning = false;
    return 0;
}

// Both kinds of turn inline: a turn out of line would put one more frame
// between the step and the fiber switch, whose return the processor
// mispredicts once the stacks have changed.
[[gnu::always_inline]] inline int16_t TakeTurn(int16_t n, ProcessRecord& record, uint32_t& now, bool& nowValid,
    StepLanguageWords& mainLanguage)
{
    if (sGlobals != &sNullGlobals)
        return TakeTurnAs<true, false, false>(n, record, now, nowValid, mainLanguage);
    return TakeTurnAs<false, false, false>(n, record, now, nowValid, mainLanguage);
}

// The turn of a plainly ready process.
[[gnu::always_inline]] inline int16_t TakePlainTurn(int16_t n, ProcessRecord& record, uint32_t& now, bool& nowValid,
    StepLanguageWords& mainLanguage)
{
    if (sGlobals == &sNullGlobals)
        return TakeTurnAs<false, true, false>(n, record, now, nowValid, mainLanguage);
    if (sGlobals == sState.noteOwner && !sGlobalsSave) [[likely]]
        return TakeTurnAs<true, true, true>(n, record, now, nowValid, mainLanguage);
    return TakeTurnAs<true, true, false>(n, record, now, nowValid, mainLanguage);
}

} // namespace

void RunSchedulerStep(bool pollEvents)
{
    if (!NativeOnMainFiber())
        return;
    // The scheduler's tick as the polling or the last turn left it, while
    // the loop has done nothing since but test readiness: the step reads
    // the clock once before its first turn (or takes the polling's
    // reading), not at every switch.
    const bool polledTick = pollEvents && PollEventsOfTheStep();
    uint32_t now = sState.tick;
    bool nowValid = polledTick;
    StepLanguageWords mainLanguage;
    for (int32_t next = 1; next <= CountProcesses(); ++next) {
        const auto i = static_cast<int16_t>(next);
        ProcessRecord* record = sState.table[static_cast<size_t>(next - 1)].get();
        // The common case first, in few tests: no process is exclusive and
        // this one is plainly ready (running, not paused, not finished,
        // waiting for nothing), which is what the tests below find then.
        if (ExclusiveProcessNumber == 0 && IsPlainlyReady(*record)) [[likely]] {
            if (!ExclusiveNoTimeout && sState.exclusiveTimerRunning)
                sState.exclusiveTimerRunning = false;
            // A process made current by a turn that left it so is no
            // process of the shell's.
            if (!mainLanguage.MainOut() && gSchedulerYield.current != 0)
                continue;
            if (TakePlainTurn(i, *record, now, nowValid, mainLanguage) > 0)
                --next;
            continue;
        }
        // What follows reads and runs code of the main fiber's.
        mainLanguage.PutBackMain();
        bool tooLong = false;
        // The tests of eligibility may ask the database layer.
        if (ExclusiveProcessNumber != 0) {
            mainLanguage.PutBack();
            mainLanguage.savedBy = nullptr;
        }
        if (!ExclusiveNoTimeout) {
            if (ExclusiveProcessNumber != 0) {
                if (sState.exclusiveTimerRunning) {
                    tooLong = Elapsed(sState.exclusiveTimerStart) > kExclusiveTimeoutTicks;
                } else {
                    sState.exclusiveTimerRunning = true;
                    sState.exclusiveTimerStart = SchedulerTicks();
                }
            } else {
                sState.exclusiveTimerRunning = false;
            }
        }
        if (record->fiber == nullptr || !record->inUse || record->inMainFiberCall)
            continue;
        if (record->finished) {
            mainLanguage.PutBack();
            DisposeProcessFiber(i);
            nowValid = false;
            mainLanguage.savedBy = nullptr;
            continue;
        }
        // Readiness for an event may ask the window layer.
        if (record->waitingForEvent)
            mainLanguage.PutBack();
        if (!IsEligible(i, *record, tooLong) || !IsReady(i, *record))
            continue;
        // No process runs while the shell has made one current on the
        // main fiber.
        if (gSchedulerYield.current != 0)
            continue;
        if (TakeTurn(i, *record, now, nowValid, mainLanguage) > 0)
            --next;
    }
    mainLanguage.PutBack();
}

// --- process globals ---

void* EnvironmentWindow()
{
    return gTbProcessWords->environmentWindow;
}

void SetEnvironmentWindow(void* window)
{
    gTbProcessWords->environmentWindow = window;
}

void SetSchedulerDatabaseDelegate(SchedulerDatabaseDelegate& delegate)
{
    sDatabase = &delegate;
}

void SetProcessDisposalDelegate(ProcessDisposalDelegate& delegate)
{
    sDisposal = &delegate;
}

void ResetProcessDisposalDelegate()
{
    sDisposal = &sNullDisposal;
}

void ResetSchedulerDatabaseDelegate()
{
    sDatabase = &sNullDatabase;
}

int16_t ApplicationResourceFile()
{
    return sProgramResFile;
}

void SetProcessGlobalsDelegate(ProcessGlobalsDelegate& delegate)
{
    sGlobals = &delegate;
    sGlobalsSave = &delegate != &sNullGlobals && delegate.SavesLanguageGlobals();
    const ProcessSwitchNote* note = &delegate != &sNullGlobals ? delegate.SwitchNote() : nullptr;
    sState.noteOwner = note != nullptr ? &delegate : nullptr;
    sState.note = note != nullptr ? *note : ProcessSwitchNote();
}

void ResetProcessGlobalsDelegate()
{
    sGlobals = &sNullGlobals;
    sGlobalsSave = false;
    sState.noteOwner = nullptr;
    sState.note = ProcessSwitchNote();
}

void SaveProcessGlobals(ProcessContext& context)
{
    ProcessContext& current = CurrentProcessContext();
    if (&context != &current)
        context = current;
    if (&context.words != gTbProcessWords)
        context.words = *gTbProcessWords;
    context.resourceFile = TbCurResFile();
    if (sGlobalsSave)
        sGlobals->SaveLanguageGlobals(context);
}

void RestoreProcessGlobals(const ProcessContext& context)
{
    ProcessContext& current = CurrentProcessContext();
    if (&context != &current) {
        const TbProcessWords words = current.words;
        current = context;
        current.words = words;
    }
    if (&context.words != gTbProcessWords)
        *gTbProcessWords = context.words;
    PutBackResourceFile(context.resourceFile);
    if (sGlobals != &sNullGlobals)
        sGlobals->RestoreLanguageGlobals(context);
}

// --- load statistics ---

void BeginTimedSection(int16_t category)
{
    --gSchedulerYield.sectionNesting;
    if (!gSchedulerYield.statisticsOn)
        return;
    const uint64_t now = Microseconds();
    sSections.category = category >= 0 && category < 6 ? category : 0;
    sSections.sectionStart = now;
    sSections.current.totals[0] += now - sSections.lastEnd;
    ++sSections.current.counts[0];
    if (now - sSections.periodStart > kStatisticsPeriodMicroseconds) {
        sSections.lastPeriod = sSections.current;
        sSections.current = SchedulerLoadStatistics();
        sSections.periodStart = now;
    }
}

int16_t CurrentTimedSectionCategory()
{
    return sSections.category;
}

int32_t TimedSectionNesting()
{
    return gSchedulerYield.sectionNesting;
}

int16_t EndTimedSection()
{
    ++gSchedulerYield.sectionNesting;
    if (!gSchedulerYield.statisticsOn)
        return 0;
    const uint64_t now = Microseconds();
    const int16_t category = sSections.category;
    sSections.current.totals[category] += now - sSections.sectionStart;
    ++sSections.current.counts[category];
    sSections.category = 0;
    sSections.lastEnd = now;
    return category;
}

const SchedulerLoadStatistics& CurrentLoadStatistics()
{
    return sSections.lastPeriod;
}

void SetLoadStatisticsEnabled(bool on)
{
    // A process's fiber runs inside the section its switch entered, which
    // the nesting counts only while the statistics are on.
    if (on != gSchedulerYield.statisticsOn && !NativeOnMainFiber())
        gSchedulerYield.sectionNesting += on ? -1 : 1;
    gSchedulerYield.statisticsOn = on;
    sSections.periodStart = sSections.lastEnd = Microseconds();
}

// --- events from outside ---

void SetSchedulerEventSource(const SchedulerEventSource& source)
{
    sEventSource = source;
}

void SetSchedulerEventRouter(SchedulerEventRouter router, void* context)
{
    sRouter = router;
    sRouterContext = context;
}

bool FetchToolboxEvent(TbEventRecord* event, int32_t sleepTicks)
{
    if (sEventSource.fetch != nullptr)
        return sEventSource.fetch(event, sleepTicks, sEventSource.context);
    const int32_t milliseconds = sleepTicks < 0 ? kNativeWaitForever : int32_t(int64_t(sleepTicks) * 1000 / 60);
    if (!NativeWaitForWake(0) && milliseconds > 0)
        (void)NetWaitForTrafficOr(NativeWakeDescriptor(), milliseconds);   // the wake is taken just below
    (void)NativeWaitForWake(0);   // woken or timed out, the loop polls again
    return false;
}

int16_t RouteSchedulerEvent(const TbEventRecord& event)
{
    if (sRouter != nullptr)
        return sRouter(event, sRouterContext);
    const int16_t n = GetDefaultProcess(false);
    return n != 0 ? n : 1;
}
