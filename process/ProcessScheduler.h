// The cooperative process scheduler: every language process runs on a fiber
// of its own; the thread's own fiber (the main fiber, process 0) runs the
// scheduler step, the program's event loop. A process gives the thread back
// only at yield points (CheckTimeSlice, YieldNow, EndCurrentProcess, the
// waits and the event calls); the same calls on the main fiber run one
// scheduler step instead, so every blocking loop keeps the processes going.
// The table owns each process's fiber and event queue; a process's language
// context belongs to the context list (LanguageProcess.h). One thread.
#pragma once

#include "process/ProcessContext.h"
#include "platform/native/NativeFiberSwitch.h"
#include "platform/toolbox/TbProcessWords.h"

#include <cstdint>

class VKQEvent;
class VKQEventQueue;
class taskuser;
struct NativeFiber;
struct TbEventRecord;

// A process body: runs until EndCurrentProcess (a body that returns ends
// its process the same way).
using ProcessEntry = void (*)(void* argument);

// The scheduler's settings (the "KQ_Station" section of KQ.INI, or an open
// structure's 'schd' resource). Sleep values are in 1/256 tick.
struct SchedulerSettings {
    int16_t maxTime = 256;
    int16_t minTime = 0;
    int16_t stepTime = 128;
    int16_t ticksBetween = 0;
    // The clock in ticks; null for TbTickCount. Tests give their own.
    uint32_t (*tickCount)() = nullptr;
};

// The context a process runs with (ProcessContext.h), kept in its record
// and made current by one pointer while it runs. The delegates below still
// name it by its older name.
using ProcessContextBlock = ProcessContext;

// What the scheduler tells the language above it at every switch: the
// process whose context is saved (it stops running) and the one whose
// context is restored (it runs next). The language's words live in the
// contexts themselves, so its delegate only notes the switch (what a
// running call checked no longer holds); a layer whose words are not in
// the context may copy them out and back. The composition root hands the
// language's own; the null one below is a program without the language.
// A note of the switch that is only counters moved: the next epoch handed
// out (*epoch = ++*epochSource), then each counter moved by one. Every
// pointer is set.
struct ProcessSwitchNote {
    uint64_t* epoch = nullptr;
    uint64_t* epochSource = nullptr;
    uint64_t* counters[3] = {};
};
class ProcessGlobalsDelegate {
public:
    virtual ~ProcessGlobalsDelegate() = default;
    virtual void SaveLanguageGlobals(ProcessContextBlock& block) = 0;
    virtual void RestoreLanguageGlobals(const ProcessContextBlock& block) = 0;
    // False for a delegate whose save keeps nothing: the scheduler then
    // leaves its save out of every switch. Asked once, when it is set.
    virtual bool SavesLanguageGlobals() const { return true; }
    // For a delegate whose restore only moves counters, what it moves: the
    // scheduler then moves them itself, in line, where it would call the
    // restore. Null (the default) for a restore that does anything else.
    // Asked once, when the delegate is set.
    virtual const ProcessSwitchNote* SwitchNote() const { return nullptr; }
};
class NullProcessGlobalsDelegate final : public ProcessGlobalsDelegate {
public:
    void SaveLanguageGlobals(ProcessContextBlock&) override {}
    void RestoreLanguageGlobals(const ProcessContextBlock&) override {}
};
// The delegate the scheduler calls; it must outlive the scheduler's use of
// it. ResetProcessGlobalsDelegate returns to the null one.
void SetProcessGlobalsDelegate(ProcessGlobalsDelegate& delegate);
void ResetProcessGlobalsDelegate();

// What the scheduler asks of the database client above it: the process
// that holds the exclusive transaction runs while another process is
// exclusive, and takes no call-in. The composition root hands the database
// client's own; the null one below answers for a program without a
// database: no holder.
class SchedulerDatabaseDelegate {
public:
    virtual ~SchedulerDatabaseDelegate() = default;
    // The holder's process number, 0 when no exclusive transaction runs.
    virtual int16_t ExclusiveTransactionHolder() = 0;
};
class NullSchedulerDatabaseDelegate final : public SchedulerDatabaseDelegate {
public:
    int16_t ExclusiveTransactionHolder() override { return 0; }
};
// The delegate the scheduler asks; it must outlive the scheduler's use of
// it. ResetSchedulerDatabaseDelegate returns to the null one.
void SetSchedulerDatabaseDelegate(SchedulerDatabaseDelegate& delegate);
void ResetSchedulerDatabaseDelegate();
// What the layers above keep for a process on the heap and must free when
// the process is disposed of: a disposed process's fiber is deleted without
// unwinding, so what its stack would have freed is freed here. Called on
// the main fiber before the process's windows are disposed of. The null
// one keeps nothing.
class ProcessDisposalDelegate {
public:
    virtual ~ProcessDisposalDelegate() = default;
    virtual void ProcessDisposing(int16_t n) = 0;
};
class NullProcessDisposalDelegate final : public ProcessDisposalDelegate {
public:
    void ProcessDisposing(int16_t) override {}
};
void SetProcessDisposalDelegate(ProcessDisposalDelegate& delegate);
void ResetProcessDisposalDelegate();
// The application's resource file: the one current when the scheduler was
// set up (the program's own). A new process starts with it unless it keeps
// the current one, and the main fiber makes it current again after every
// switch. (The open structure's resources are the pseudo-resource layer's,
// outside this chain.)
int16_t ApplicationResourceFile();

// The running process's environment window (saved and restored with its globals).
void* EnvironmentWindow();
void SetEnvironmentWindow(void* window);

// One process of the table. What the step reads and writes at every switch
// comes first, in the record's first two cache lines (the record is
// aligned to them): the fiber, the waits that decide readiness, the run
// times, the flags, and the context block's language context and resource
// file. The rest follows.
struct alignas(64) ProcessRecord {
    NativeFiber* fiber = nullptr;
    const int32_t* ioStatus = nullptr;
    const int16_t* waitFlag = nullptr;
    uint32_t runStartTick = 0;
    uint32_t totalRunTicks = 0;
    uint32_t recentRunTicks = 0;
    uint32_t delayTicks = 0;
    uint32_t timeSlice = 0;
    bool paused = false;
    bool inUse = false;
    bool waitingForEvent = false;
    bool finished = false;
    // Not part of the saved state: whether a main-fiber call of this
    // process is running (a nested step must not resume it then).
    bool inMainFiberCall = false;
    bool inUpdateCallIn = false;
    bool hidden = false;
    bool lastWasUpdate = false;
    uint32_t delayStartTick = 0;
    // The slices the process ran (its idle waits read it): every turn
    // counts one, so it sits with the turn's other words.
    uint32_t slices = 0;
    ProcessContextBlock context;
    int16_t modalNesting = 0;
    uint16_t waitMask = 0;
    uint32_t stackReserve = 0;
    uintptr_t stackLimit = 0;
    uint32_t idleEventCalls = 0;
    uint32_t lastEventTick = 0;
    int32_t busyCount = 0;
    bool inEventCallIn = false;
    VKQEventQueue* eventQueue = nullptr;   // owned
    VKQEvent* currentEvent = nullptr;      // retained
    // Not part of the saved state either: the body and its argument.
    ProcessEntry entry = nullptr;
    void* argument = nullptr;
    // The idle waits (ProcessWaitIdleEvent): after a null event, the
    // activity and the slice count it was handed at; while parked, the
    // activity its wait has no end before.
    uint32_t quietStartTick = 0;
    bool quietKnown = false;
    uint64_t quietActivity = 0;
    uint32_t quietSlices = 0;
    bool parked = false;
    uint64_t parkedActivity = 0;
};

// The process number of the thread's own fiber, which runs the scheduler.
constexpr int16_t MainFiber = 0;

// Fiber stack added to every request, as the table's reserve.
constexpr uint32_t kProcessStackReserveExtra = 0xA000;
// Ticks an exclusive process keeps the others waiting (unless it has no
// time-out).
constexpr uint32_t kExclusiveTimeoutTicks = 900;

// --- life of the scheduler ---
// Resets every scheduler state for a new session and takes the settings.
void InitProcessScheduler(const SchedulerSettings& settings = SchedulerSettings());
// Disposes of every process (their fibers deleted without unwinding) and of
// the tables; the state of InitProcessScheduler without processes.
void DisposeSchedulerTables();
const SchedulerSettings& CurrentSchedulerSettings();
void SetSchedulerSettings(const SchedulerSettings& settings);
// The sleep the next idle step waits, in 1/256 tick.
int32_t CurrentSchedulerSleep();
// What has happened in the program, as a count that moves with every event
// fetched, every server traffic, every wake posted and every run of a
// process other than an idle step's: equal counts mean nothing happened
// in between.
uint64_t SchedulerActivity();
void NoteSchedulerActivity();
// Ticks until a process becomes ready by itself (its delay ends), 0 when one
// is ready now, -1 when none will be before something happens (an event,
// traffic, a wake post). The idle step's wait, with the server's timers,
// lasts that long.
int64_t TicksUntilProcessDue();

// --- processes ---
// A new process running entry(argument) with its own fiber; its number,
// 0 on failure. Inside a process, the main fiber makes it on its behalf.
int16_t CreateProcessFiber(ProcessEntry entry, int32_t timeSlice, int32_t stackSize, bool keepResourceFile,
    void* argument = nullptr);
// One step on the main fiber: polls for events (when pollEvents), then
// resumes every eligible and ready process once.
void RunSchedulerStep(bool pollEvents = true);
// From the main fiber: runs process n until it yields; the number of a
// process created on its behalf meanwhile, else 0.
int16_t SwitchToProcess(int16_t n);
// From a process: gives the thread to the main fiber.
void YieldToScheduler();
// From the main fiber: runs function(argument) inside process n, which
// resumes at the point where it yielded only to make the call (with
// switching held off) and then yields back; whether the call ran. A process
// that has not yet yielded once, that is inside a main-fiber call or that
// finished cannot take it.
bool RunCallInInProcess(int16_t n, void (*function)(void* argument), void* argument);
// Yields when the running process's slice is used up.
void CheckTimeSlice();
// Yields unconditionally; on the main fiber, runs one step. Inline below.
void YieldNow();
// Ends the running process; does not return inside a process.
void EndCurrentProcess();
int16_t CurrentProcessNumber();
// Between the shell's units: makes n the current process while its globals
// are loaded on the main fiber (a window drawn in its owner's context).
void SetCurrentProcessNumber(int16_t n);
// Bytes of stack left to the running process above its limit; a large
// number on the main fiber.
int32_t CheckProcessStackDepth();
// Runs function(words...) on the main fiber's stack; only the leading
// non-zero words are passed. The result goes to *resultSlot.
using MainFiberFunction = int32_t (*)(int32_t argumentCount, const int32_t* words);
int32_t RunOnMainFiber(MainFiberFunction function, int32_t* resultSlot, const int32_t words[9]);
void DisposeProcessFiber(int16_t n);
void DisposeOtherProcessFiber(int16_t n);
// Asks the session to end: the main fiber runs the registered shutdown and
// leaves the program (exit code 0).
void TerminateApplication();
void SetTerminationRoutine(void (*shutdown)());

// --- the table ---
int16_t CountProcesses();
// The record of process n (1..count), null outside.
ProcessRecord* GetProcessRecord(int16_t n);
// Whether n names a slot of the table (1..count).
bool IsValidProcess(int16_t n);
// Whether process n is created and not disposed.
bool IsProcessInUse(int16_t n);

// --- state read by the other parts ---
extern int16_t ExclusiveProcessNumber;
extern bool ExclusiveStrict;
extern bool ExclusiveNoTimeout;
extern int16_t EndingAllProcesses;
extern bool NoSwitchFlag;
extern int16_t CallInBlockCount;
extern int32_t EventPollSuspendCount;
extern int32_t AlertingProcessCount;

// 2 when some process is ready to run, else 0. Also 2 while a process is
// inside a plain event fetch (it polls and must not be kept waiting) and
// while a window update waits for a paused process that waits for events.
int16_t AnyProcessReady();
// Counts a plain event fetch of a process in progress (begin true, end
// false); AnyProcessReady answers 2 while one is.
void NotePlainEventFetch(bool begin);
// Polls the connection's network component: 1 without network
// components, 2 when they report activity.
int32_t PollNetworkActivity();
// Copies the current context (and the toolbox's words and resource file)
// into context, and context's back into the current one (by value: the
// context does not become current).
void SaveProcessGlobals(ProcessContext& context);
void RestoreProcessGlobals(const ProcessContext& context);

// --- load statistics ---
void BeginTimedSection(int16_t category);
int16_t EndTimedSection();
struct SchedulerLoadStatistics {
    uint64_t totals[6] = {};
    uint32_t counts[6] = {};
};
const SchedulerLoadStatistics& CurrentLoadStatistics();
void SetLoadStatisticsEnabled(bool on);
// The category of the timed section running, and the sections' nesting
// counter (1 at start, one less inside each section; the sections a
// process switch enters count only while the statistics are on).
int16_t CurrentTimedSectionCategory();
int32_t TimedSectionNesting();

// --- events from outside ---
// Where the scheduler step takes the toolbox's events: fetch waits at most
// sleepTicks for one (answering false when none came); a sleep of -1 has
// no limit (the wait still ends on server traffic, a server timer and a
// wake post). Unset, the step only waits for the wake event
// (NativeWakeEvent.h) and the server's sockets up to that time.
struct SchedulerEventSource {
    bool (*fetch)(TbEventRecord* event, int32_t sleepTicks, void* context) = nullptr;
    void* context = nullptr;
};
void SetSchedulerEventSource(const SchedulerEventSource& source);
// Where a fetched event goes: the number of its process, 0 to drop it.
// Unset, every event goes to the default process.
using SchedulerEventRouter = int16_t (*)(const TbEventRecord& event, void* context);
void SetSchedulerEventRouter(SchedulerEventRouter router, void* context);

// The ticks of the scheduler's clock.
uint32_t SchedulerTicks();

// --- the inline yield ---
// The scheduler's words that a process's yield reads: the running process
// (0 on the main fiber), whether the load statistics are on, the timed
// sections' nesting counter, and whether a call-in waits for a process.
// The scheduler's own; the others only read them.
struct SchedulerYieldWords {
    int16_t current = 0;
    bool statisticsOn = false;
    bool callInPending = false;
    int32_t sectionNesting = 1;
};
extern SchedulerYieldWords gSchedulerYield;
// The parts of YieldNow that are not inline: the whole yield (on the main
// fiber, or with the statistics on), and the call-ins a process is resumed
// for.
void YieldNowOutOfLine();
void RunPendingCallInsAfterYield();

// A process's yield switches from its caller's own frame: a switch made
// inside a called routine leaves the processor's prediction of that
// routine's return wrong once the stacks have changed.
inline void YieldNow()
{
    if (gSchedulerYield.current == 0 || NativeOnMainFiber() || gSchedulerYield.statisticsOn) [[unlikely]] {
        YieldNowOutOfLine();
        return;
    }
    // The section of the running process (category 1) is left without a
    // count: the statistics are off.
    NativeSwitchToMainFiberInline();
    if (gSchedulerYield.callInPending) [[unlikely]]
        RunPendingCallInsAfterYield();
}
