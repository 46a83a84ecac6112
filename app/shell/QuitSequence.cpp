#include "app/shell/QuitSequence.h"
#include "app/shell/MainToolbar.h"
#include "app/shell/SessionLayers.h"

#include "process/LanguageProcess.h"
#include "process/LocalSemaphores.h"
#include "process/PendingUpdates.h"
#include "process/ProcessControl.h"
#include "process/ShellSession.h"
#include "process/WindowTable.h"
#include "net/NetComponents.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "protocol/FieldTypes.h"
#include "protocol/VTableDef.h"

#include <cstdint>

bool ExitMethodRunning = false;
int16_t ExitMethodHandshake = 0;

namespace {


constexpr int32_t kExitMethodProcessKind = -10;
constexpr int16_t kMainContext = 1;

// Ticks since start: the absolute value of the signed difference, so a
// wrap of the counter while waiting does not end the wait early.
uint32_t TicksSince(uint32_t start)
{
    const auto difference = int32_t(SchedulerTicks() - start);
    return uint32_t(difference < 0 ? -int64_t(difference) : int64_t(difference));
}

void AskToAbort(TaskUserBasic& context)
{
    context.abortRequested = true;
    CurrentSessionLayers().StopCompiledCode(context.contextNumber);
}

// Whether context i is the running process's own.
bool IsCurrentProcessContext(const TaskUserBasic& context)
{
    const int16_t current = CurrentProcessNumber();
    return current != MainFiber && context.processNumber == current;
}

// Ends a context by force: its process is paused, its context torn down and
// its fiber released.
void ForceEnd(int16_t contextNumber)
{
    TaskUserBasic* context = GetBasicContext(contextNumber);
    if (context == nullptr)
        return;
    const int16_t process = context->processNumber;
    if (process > 0) {
        PauseProcess(process);
        // It is not resumed: what it waits for on the network lets go of it
        // first, and the connection it held for an exchange is free for
        // the teardown's own requests.
        AbandonProcessNetWaits(process);
    }
    // The toolbar's window is the main process's, and its owner would let it
    // go after the fiber's windows were disposed: it goes first.
    if (contextNumber == kMainContext)
        ReleaseMainToolbar();
    (void)EndProcessContext(contextNumber);   // a context already ended is fine
    if (process > 0)
        DisposeOtherProcessFiber(process);
}

// One pass over the other contexts: asks each one alive to quit (and to
// abort once abort is set); whether all have ended.
bool AskOtherProcessesToQuit(bool abort)
{
    bool allEnded = true;
    for (int16_t i = 2; i <= CountLanguageContexts(); ++i) {
        TaskUserBasic* basic = GetBasicContext(i);
        if (basic == nullptr || IsCurrentProcessContext(*basic))
            continue;
        if (basic->ended) {
            if (basic->processNumber > 0 && GetProcessState(basic->processNumber) >= 0
                && IsProcessInUse(basic->processNumber))
                allEnded = false;
            continue;
        }
        allEnded = false;
        if (taskuser* context = GetLanguageContext(i))
            context->quitRequested = true;
        if (abort)
            AskToAbort(*basic);
        if (basic->processNumber > 0) {
            ResumeProcess(basic->processNumber);
            DelayProcess(basic->processNumber, 0);
        }
    }
    return allEnded;
}

} // namespace

namespace {

// The quit sequence's process waits on this flag while the exit method
// runs in a process of its own; the method's body clears it.
int16_t sExitMethodWaitHeld = 0;
constexpr int32_t kExitMethodCheckTicks = 30;

} // namespace

// --- the sequence ---

void QuitApplication(bool proceed)
{
    if (QuitInProgress) {
        const int16_t current = CurrentProcessNumber();
        if (current == MainFiber)
            return;
        taskuser* context = FindContextOfProcess(current);
        if (context != nullptr && !context->ended) {
            (void)EndProcessContext(context->contextNumber);   // a context already ended is fine
            EndCurrentProcess();
            return;
        }
        while (QuitInProgress)
            YieldNow();
        return;
    }
    QuitInProgress = true;
    QuitRequested = true;
    if (!proceed) {
        ReopenRequested = false;
        QuitForGood = true;
        QuitInProgress = false;
        return;
    }
    PrepareQuit(QuitForGood, &proceed);
    if (!ExitMethodRunning) {
        RunExitMethod();
    } else {
        while (ExitMethodRunning)
            YieldNow();
    }
    EndOtherProcesses(QuitForGood, &proceed);
    if (proceed)
        CloseDatabaseSteps(QuitForGood, &proceed);
    if (proceed)
        CloseStructureFiles(QuitForGood, &proceed);
    if (proceed)
        ReleaseGlobalServices(QuitForGood, &proceed);
    if (!proceed) {
        // A session that could not be closed completely is never reopened.
        ReopenRequested = false;
        QuitForGood = true;
    }
    QuitInProgress = false;
}

void PrepareQuit(bool /*quitForGood*/, bool* /*proceed*/)
{
    CurrentSessionLayers().PrepareQuit();
}

void EndExitMethodHandshake()
{
    ExitMethodHandshake = 2;
    sExitMethodWaitHeld = 0;
}

void RunExitMethod()
{
    if (ExitMethodRunning || !CurrentSessionLayers().StartupMethodsRan())
        return;
    ExitMethodRunning = true;
    if (DatabaseOpen != 0) {
        const bool savedEndRequested = EndMainProcessRequested;
        const bool savedEnded = MainProcessEnded;
        EndMainProcessRequested = false;
        MainProcessEnded = false;
        const int32_t id = CurrentSessionLayers().ExitMethodId();
        const ProcessEntry body = CurrentSessionLayers().ExitMethodBody();
        if (id != 0 && id != -1 && body != nullptr) {
            ExitMethodHandshake = 1;
            const int16_t contextNumber = NewLanguageProcess(body, -1, GetDefaultStackSize(3),
                reinterpret_cast<const unsigned char*>("\x03$xx"), false, kExitMethodProcessKind,
                reinterpret_cast<void*>(intptr_t(id)));
            SetProcessKind(contextNumber, kExitMethodProcessKind);
            if (contextNumber != 0) {
                // The wait also ends when the method's process ends without
                // finishing the handshake, so a failed method cannot hold
                // the quit for ever.
                auto methodAlive = [contextNumber] {
                    const TaskUserBasic* context = GetBasicContext(contextNumber);
                    return context != nullptr && !context->ended && context->alive;
                };
                while (ExitMethodHandshake != 2 && methodAlive()) {
                    if (CurrentProcessNumber() == MainFiber) {
                        RunSchedulerStep(true);
                        continue;
                    }
                    // A process that quits sleeps until the method's body
                    // ends the handshake, looking every half second whether
                    // its process ended without it: an alert of the method
                    // may stay open meanwhile.
                    sExitMethodWaitHeld = 1;
                    SetProcessWaitFlag(&sExitMethodWaitHeld);
                    DelayProcess(CurrentProcessNumber(), kExitMethodCheckTicks);
                    YieldNow();
                    DelayProcess(CurrentProcessNumber(), 0);
                    SetProcessWaitFlag(nullptr);
                }
            }
            ExitMethodHandshake = 0;
        }
        EndMainProcessRequested = savedEndRequested;
        MainProcessEnded = savedEnded;
    }
    ExitMethodRunning = false;
}

void EndOtherProcesses(bool /*quitForGood*/, bool* proceed)
{
    CurrentSessionLayers().StopWebServer();
    EndMainProcessRequested = true;
    FormOperationsInProgress = 0;

    if (*proceed) {
        const uint32_t start = SchedulerTicks();
        bool allEnded = false;
        // A process asked to abort gets a turn to see it before it is ended
        // by force, even when one turn of another ran past the force time.
        bool abortAsked = false;
        for (;;) {
            const bool abort = TicksSince(start) > kQuitAbortTicks;
            allEnded = AskOtherProcessesToQuit(abort);
            if ((TicksSince(start) >= kQuitForceTicks && abortAsked) || (allEnded && FormOperationsInProgress <= 0))
                break;
            abortAsked = abortAsked || abort;
            YieldNow();
        }
        if (!allEnded)
            *proceed = false;
    }
    if (!*proceed) {
        EndMainProcessRequested = false;
        for (int16_t i = 2; i <= CountLanguageContexts(); ++i) {
            TaskUserBasic* basic = GetBasicContext(i);
            if (basic != nullptr && !basic->ended && !IsCurrentProcessContext(*basic))
                ForceEnd(i);
        }
    }
    SetMainProcessMayEnd(true);
    FormOperationsInProgress = 0;

    TaskUserBasic* main = GetBasicContext(kMainContext);
    if (main != nullptr && !IsCurrentProcessContext(*main)) {
        const uint32_t start = SchedulerTicks();
        bool abortAsked = false;
        while (!main->ended && (TicksSince(start) <= kQuitForceTicks || !abortAsked)) {
            if (TicksSince(start) > kQuitAbortTicks) {
                AskToAbort(*main);
                abortAsked = true;
            }
            YieldNow();
            main = GetBasicContext(kMainContext);
            if (main == nullptr)
                break;
        }
        if (main != nullptr && !main->ended) {
            *proceed = false;
            ForceEnd(kMainContext);
        }
    }

    const int16_t current = CurrentProcessNumber();
    taskuser* context = CurrentLanguageContext();
    if (current != MainFiber && context != nullptr && context->processNumber == current && !context->ended)
        (void)EndProcessContext(context->contextNumber);   // a context already ended is fine
    // The scheduler's own event handling ends with the session: the pending
    // updates go, and no context is current.
    DisposePendingUpdates();
    SetCurrentLanguageContext(nullptr);
}

void CloseDatabaseSteps(bool quitForGood, bool* proceed)
{
    if (!*proceed)
        return;
    CurrentSessionLayers().CloseDatabase(quitForGood);
    if (DatabaseOpen != 0)
        UnloadPlugins();
}

void CloseStructureFiles(bool /*quitForGood*/, bool* proceed)
{
    if (!*proceed)
        return;
    if (ASemaList* semaphores = LocalSemaphoreList())
        semaphores->Clear();
    CurrentSessionLayers().CloseStructureFiles();
    DatabaseOpen = 0;
}

void ReleaseGlobalServices(bool quitForGood, bool* proceed)
{
    if (!*proceed)
        return;
    CurrentSessionLayers().ReleaseGlobalServices(quitForGood);
}

void UnloadPlugins()
{
    CurrentSessionLayers().UnloadPlugins();
}

// --- one context ---

taskuser* EndProcessContext(int16_t n)
{
    taskuser* previous = CurrentLanguageContext();
    taskuser* context = n > 0 ? GetLanguageContext(n) : nullptr;
    if (context == nullptr || context->ended)
        return previous;
    SetCurrentLanguageContext(context);
    context->ending = true;
    CurrentSessionLayers().ReleaseProcessContext(context);
    context->ended = true;
    const int16_t process = context->processNumber;
    if (process > 0) {
        ReleaseProcessSemaphores(process);
        // The process's own windows close with it; the main process's
        // windows stay with the session.
        if (n > kMainContext)
            DisposeProcessWindows(process);
    }
    context->quitRequested = false;
    context->name[0] = 0;
    // The context stays in its slot while its process still runs (the
    // process record points at it); the scheduler marks it no longer alive
    // when it disposes of the process.
    context->alive = process > 0 && IsProcessInUse(process);
    if (LiveProcessCount > 0)
        --LiveProcessCount;
    context->ending = false;
    SetCurrentLanguageContext(previous);
    return previous;
}

// --- stopping one process ---

namespace {

// The context of process n while it has not ended.
taskuser* LiveContextOf(int16_t n)
{
    taskuser* context = n > 0 ? FindContextOfProcess(n) : nullptr;
    return context != nullptr && !context->ended ? context : nullptr;
}

bool ProcessHasEnded(int16_t n)
{
    return LiveContextOf(n) == nullptr || !IsProcessInUse(n);
}

} // namespace

void AbortLanguageProcess(int16_t n)
{
    taskuser* context = LiveContextOf(n);
    if (context == nullptr || n == CurrentProcessNumber())
        return;
    if (GetActiveProcess() == n)
        SetActiveProcess(0);
    ResumeProcess(n);
    DelayProcess(n, 0);
    const uint32_t start = SchedulerTicks();
    // From here on its interpreter stops at the next statement.
    context->languageState.aborted = 1;
    while (!ProcessHasEnded(n) && TicksSince(start) <= kAbortGraceTicks)
        YieldNow();
    if (ProcessHasEnded(n))
        return;
    context = LiveContextOf(n);
    if (context != nullptr)
        ForceEnd(context->contextNumber);
}

void ReleaseSubtableSelections(const VTableDef* descriptors, Handle selection, SubtableSelectionLookup childOf,
    void* context)
{
    if (selection == nullptr)
        return;
    if (descriptors != nullptr && childOf != nullptr) {
        for (int16_t field = 1; field <= descriptors->CountFields(); ++field) {
            if (descriptors->FieldType(field) == kFieldSubtable)
                ReleaseSubtableSelections(descriptors->Subtable(field), childOf(selection, field, context), childOf,
                    context);
        }
    }
    TbDisposeHandle(selection);
}
