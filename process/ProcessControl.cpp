// Process control over the scheduler's table.
#include "process/ProcessControl.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEvents.h"
#include "process/LanguageProcess.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"

namespace {

// Reads and changes the scheduler's process records by number, and keeps two numbers of its own,
// the active and the default process, where 0 means none. Pauses, delays and waits are only fields
// in a record, from which the state query derives a single answer. The default process follows the
// front window: recomputing finds that window's owner and passes it to the setter, which queues a
// notice to process 1 and then tells the listener. Code working on a window can borrow its owner's
// context through an enter and leave pair.
int16_t sActiveProcess = 0;
int16_t sDefaultProcess = 0;
// True while SetDefaultProcess runs, so that a listener that calls back into it changes nothing.
bool sDefaultChangeGuard = false;
NullDefaultProcessListener sNullDefaultListener;
// Never null: it is set only from a reference or to the null listener, so calls through it need no
// check.
DefaultProcessListener* sDefaultListener = &sNullDefaultListener;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDefaultListenerSlotListed = (RegisterDelegateSlot("DefaultProcessListener",
    [](const void*) { return sDefaultListener != &sNullDefaultListener; }, nullptr), true);

// A record can exist for a free slot; a non-null fiber is what marks the slot as occupied.
ProcessRecord* InUse(int16_t n)
{
    ProcessRecord* record = GetProcessRecord(n);
    return record != nullptr && record->fiber != nullptr ? record : nullptr;
}

ProcessRecord* Current()
{
    return InUse(CurrentProcessNumber());
}

} // namespace

// --- queries ---

int16_t GetProcessState(int16_t n)
{
    // The order of the tests decides the answer when several fields are set. A paused process with
    // a delay answers 5, not 1; a hidden one with delayTicks 30 that waits for nothing else
    // answers 1, because the delay is tested before the hidden state.
    const ProcessRecord* record = GetProcessRecord(n);
    if (record == nullptr)
        return kProcessStateInvalid;
    if (record->fiber == nullptr)
        return kProcessStateFree;
    if (record->paused)
        return kProcessStatePaused;
    if (record->waitingForEvent)
        return record->hidden ? kProcessStateHidden : kProcessStateWaitingForEvent;
    if (record->ioStatus != nullptr)
        return kProcessStateWaitingForIo;
    if (record->waitFlag != nullptr)
        return kProcessStateWaitingOnFlag;
    if (record->delayTicks != 0)
        return kProcessStateDelayed;
    // Being hidden alone does not count here: without a modal nesting the process still answers
    // running.
    if (record->hidden && record->modalNesting > 0)
        return kProcessStateHidden;
    return kProcessStateRunning;
}

bool IsProcessHidden(int16_t n)
{
    const ProcessRecord* record = GetProcessRecord(n);
    return record != nullptr && record->hidden;
}

uint32_t GetProcessTime(int16_t n, int32_t* mode)
{
    ProcessRecord* record = GetProcessRecord(n);
    if (record == nullptr)
        return 0;
    // mode carries the request in and the recent ticks out. With 40 recent and 900 total ticks,
    // mode 0 returns 900, sets mode to 40 and zeroes the recent count; mode -2 does the same
    // without zeroing; mode -1 is left as it is.
    if (mode != nullptr && *mode != kProcessTimeTotalOnly) {
        const bool reset = *mode != kProcessTimeKeepRecent;
        *mode = static_cast<int32_t>(record->recentRunTicks);
        if (reset)
            record->recentRunTicks = 0;
    }
    return record->totalRunTicks;
}

uint32_t GetProcessDelayStart(int16_t n)
{
    const ProcessRecord* record = InUse(n);
    return record != nullptr && record->inUse ? record->delayStartTick : 0;
}

int16_t GetProcessPriorityClass(int16_t)
{
    return 0;
}

taskuser* GetProcessContext(int16_t n)
{
    const ProcessRecord* record = InUse(n);
    if (record == nullptr)
        return nullptr;
    // The record's context is used only if it still names process n; otherwise the context is
    // looked up by process number.
    if (record->context.taskContext != nullptr && record->context.taskContext->processNumber == n)
        return record->context.taskContext;
    return FindContextOfProcess(n);
}

uint32_t GetProcessUniqueId(int16_t n)
{
    const taskuser* context = GetProcessContext(n);
    return context != nullptr ? context->creationSerial : 0;
}

int32_t GetProcessKind(int16_t n)
{
    const taskuser* context = GetProcessContext(n);
    return context != nullptr ? context->processKind : 0;
}

VKQEvent* GetCurrentProcessEvent()
{
    const ProcessRecord* record = Current();
    return record != nullptr ? record->currentEvent : nullptr;
}

void* GetProcessDialogRecord(int16_t n)
{
    const taskuser* context = GetProcessContext(n);
    return context != nullptr && !context->ended ? context->currentDialogRecord : nullptr;
}

bool IsProcessInCallIn(int16_t n)
{
    const ProcessRecord* record = GetProcessRecord(n);
    return record != nullptr && (record->inUpdateCallIn || record->inEventCallIn);
}

int16_t GetActiveProcess()
{
    return sActiveProcess;
}

uint8_t ContextualClickFlags[2] = {0, 0};

void SetContextualClickFlags(bool on)
{
    ContextualClickFlags[0] = on ? 1 : 0;
    ContextualClickFlags[1] = on ? 1 : 0;
}

int16_t MouseButtonState()
{
    return int16_t((TbIsButtonDown(kTbLeftButton) ? 1 : 0) + (TbIsButtonDown(kTbRightButton) ? 2 : 0));
}

int16_t GetDefaultProcess(bool recompute)
{
    if (recompute || sDefaultProcess == 0)
        (void)RecomputeDefaultProcess();   // the new default is read where it is needed
    return sDefaultProcess;
}

// --- control ---

void PauseProcess(int16_t n)
{
    if (ProcessRecord* record = GetProcessRecord(n))
        record->paused = true;
}

void ResumeProcess(int16_t n)
{
    // -32768 is refused because its negation, 32768, does not fit in int16_t.
    if (n == 0 || n == -32768)
        return;
    ProcessRecord* record = GetProcessRecord(n > 0 ? n : static_cast<int16_t>(-n));
    if (record == nullptr)
        return;
    record->paused = false;
    if (n > 0)
        record->delayTicks = 0;
}

void DelayProcess(int16_t n, int32_t ticks)
{
    ProcessRecord* record = GetProcessRecord(n);
    if (record == nullptr)
        return;
    // Zero or negative ticks store 0, which GetProcessState reads as no delay; the start tick is
    // stamped in either case.
    record->delayTicks = ticks > 0 ? static_cast<uint32_t>(ticks) : 0;
    record->delayStartTick = SchedulerTicks();
}

void SetProcessIoWait(const int32_t* status)
{
    // Keeps the pointer, not the value, so the status word must stay valid until the wait is ended
    // by passing null.
    if (ProcessRecord* record = Current())
        record->ioStatus = status;
}

void SetProcessWaitFlag(const int16_t* flag)
{
    if (ProcessRecord* record = Current())
        record->waitFlag = flag;
}

bool SignalProcessWaitFlag(int16_t n, int16_t value, const int16_t* expected)
{
    ProcessRecord* record = InUse(n);
    if (record == nullptr || (expected != nullptr && record->waitFlag != expected))
        return false;
    // Writes through the pointer the waiting process gave, so that word must be writable despite
    // the const. The pointer itself stays set, and the process still answers as waiting on a flag
    // until it is cleared. With no flag and a null expected, nothing is stored and the result is
    // true.
    if (record->waitFlag != nullptr)
        *const_cast<int16_t*>(record->waitFlag) = value;
    return true;
}

void ClearProcessWaitFlag(int16_t n)
{
    if (ProcessRecord* record = InUse(n))
        record->waitFlag = nullptr;
}

void AdjustProcessBusyCount(int16_t n, bool decrement)
{
    // Process 0 has no busy count here; the program-wide call-in block count moves instead.
    if (n == 0) {
        CallInBlockCount = static_cast<int16_t>(CallInBlockCount + (decrement ? -1 : 1));
        return;
    }
    if (ProcessRecord* record = GetProcessRecord(n))
        record->busyCount += decrement ? -1 : 1;
}

void AdjustEventPollSuspend(bool decrement)
{
    EventPollSuspendCount += decrement ? -1 : 1;
}

int16_t SetProcessAlertFlag(int16_t contextNumber, bool on)
{
    taskuser* context = contextNumber == 0 ? CurrentLanguageContext() : GetLanguageContext(contextNumber);
    if (context == nullptr || context->ended)
        return 0;
    // The count moves only when the flag really changes, so setting it twice adds one, not two.
    if (context->alertShown != on) {
        context->alertShown = on;
        AlertingProcessCount += on ? 1 : -1;
    }
    return 0;
}

namespace {

void FindDialog(WindowTableEntry& entry, void* context)
{
    // Only ever sets the result, so the caller must start it at false.
    if (WindowToolboxKind(entry.window) == kToolboxDialogKind)
        *static_cast<bool*>(context) = true;
}

void HideEntry(WindowTableEntry& entry, void*)
{
    HideProcessWindow(entry.window);
}

void ShowEntry(WindowTableEntry& entry, void*)
{
    if (!entry.keepHidden)
        ShowProcessWindow(entry.window);
}

} // namespace

void HideProcess(int16_t n)
{
    LastToolboxError = 0;
    if (n == 0 || n == 1)
        return;
    ProcessRecord* record = GetProcessRecord(n);
    if (record == nullptr)
        return;
    // The search for a dialog is a full pass of its own before anything changes, so a refusal
    // cannot leave some windows hidden and others not.
    bool showsDialog = false;
    ForEachProcessWindow(n, &FindDialog, &showsDialog);
    if (showsDialog) {
        LastToolboxError = kErrProcessShowsDialog;
        return;
    }
    record->hidden = true;
    ForEachProcessWindow(n, &HideEntry, nullptr);
}

void ShowProcess(int16_t n)
{
    // Closed windows are purged before the walk below, and even when n turns out to be invalid.
    PurgeClosedWindows();
    ProcessRecord* record = GetProcessRecord(n);
    if (n == 0 || record == nullptr)
        return;
    record->hidden = false;
    ForEachProcessWindow(n, &ShowEntry, nullptr);
}

void ClearProcessErrors(int16_t n)
{
    if (ProcessRecord* record = GetProcessRecord(n))
        record->context.words.toolboxError = 0;
}

void SetActiveProcess(int16_t n)
{
    sActiveProcess = n;
}

void SetDefaultProcess(int16_t n)
{
    if (sDefaultChangeGuard)
        return;
    sDefaultChangeGuard = true;
    if (n == 0)
        n = 1;
    const taskuser* context = GetProcessContext(n);
    // An unchanged number, a free slot or an ended context leaves the default as it was, with no
    // notice sent. A process without a context is accepted.
    if (n != sDefaultProcess && IsProcessInUse(n) && (context == nullptr || !context->ended)) {
        TbEventRecord record{};
        record.what = kApplicationEvent;
        record.message = kDefaultProcessChangedMessage;
        record.when = SchedulerTicks();
        // Only a notice to process 1; nothing waits on its delivery.
        (void)QueueProcessEvent(record, 1);
        // Stored before the listener is called, so a listener that asks for the default process
        // gets the new one.
        sDefaultProcess = n;
        sDefaultListener->DefaultProcessChanged(n);
    }
    sDefaultChangeGuard = false;
}

void SetDefaultProcessListener(DefaultProcessListener& listener)
{
    sDefaultListener = &listener;
}

void ResetDefaultProcessListener()
{
    sDefaultListener = &sNullDefaultListener;
}

void NoteDefaultProcessAfterDisposal()
{
    // Passes on whatever is stored now: 0 if ForgetProcessInControl has already cleared the
    // disposed process.
    sDefaultListener->DefaultProcessChanged(sDefaultProcess);
}

int16_t RecomputeDefaultProcess()
{
    if (CountProcesses() == 0)
        return 0;
    ShellWindow front = FrontDocumentKindWindow();
    // A front window missing from the window table leaves the default alone, as does having no
    // front window.
    if (front != nullptr && FindWindowIndex(front) != 0)
        SetDefaultProcess(GetWindowProcess(front));
    return sDefaultProcess;
}

void EnterWindowProcessContext(WindowProcessContextSave* save, void* window)
{
    if (save == nullptr)
        return;
    save->context = CurrentLanguageContext();
    save->toolboxError = LastToolboxError;
    save->process = CurrentProcessNumber();
    const int16_t n = GetWindowProcess(window);
    const ProcessRecord* record = InUse(n);
    // With no process in use behind the window, the current context stays in place; save is
    // already filled, so the matching Leave still works.
    if (record == nullptr)
        return;
    SetCurrentProcessNumber(n);
    SetCurrentLanguageContext(record->context.taskContext);
    LastToolboxError = record->context.words.toolboxError;
}

void LeaveWindowProcessContext(const WindowProcessContextSave* save)
{
    if (save == nullptr)
        return;
    // The write-back goes to the process that is current now, so it must come before the saved
    // number is restored, and the number must not have been changed since Enter.
    if (ProcessRecord* record = InUse(CurrentProcessNumber())) {
        record->context.taskContext = CurrentLanguageContext();
        record->context.words.toolboxError = LastToolboxError;
    }
    SetCurrentProcessNumber(save->process);
    SetCurrentLanguageContext(save->context);
    LastToolboxError = save->toolboxError;
}

// --- between the scheduler's units ---

void ResetProcessControl()
{
    // The listener is kept; only the numbers and the guard return to their starting values.
    sActiveProcess = 0;
    sDefaultProcess = 0;
    sDefaultChangeGuard = false;
}

void ForgetProcessInControl(int16_t n)
{
    if (sActiveProcess == n)
        sActiveProcess = 0;
    // A default of 0 makes the next GetDefaultProcess recompute it, even when not asked to.
    if (sDefaultProcess == n)
        sDefaultProcess = 0;
}
