// Queues, takes and waits for the events of the processes.
#include "process/ProcessEvents.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/MemoryShortageHooks.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerMessages.h"
#include "framework/ui/NativeFocusWindow.h"
#include "framework/ui/VKQEvent.h"
#include "framework/ui/VKQEventQueue.h"
#include "platform/native/NativeWakeEvent.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbWindows.h"
#include "process/LanguageProcess.h"
#include "process/PendingUpdates.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/TipWindow.h"
#include "process/WindowLayerDelegate.h"
#include "process/WindowTable.h"

#include <deque>
#include <new>

namespace {

constexpr uint16_t kAutoKeyBlockingMask = 5;   // null and mouse-up events

uint16_t EffectiveMask(int16_t mask)
{
    return mask == kEveryProcessEventMask ? kKQEveryEventMask : static_cast<uint16_t>(mask);
}

bool IsInputKind(int16_t kind)
{
    return kind == kTbMouseDownEvent || kind == kTbMouseUpEvent || kind == kTbKeyDownEvent
        || kind == kKQAutoKeyEvent || kind == kProcessActivationEvent;
}

constexpr uint16_t kActivateOnlyMask = 0x0100;
// Activate-only fetches in a row after which one answers an activate event
// of the front window, so that a loop waiting for one cannot wait for ever.
constexpr int32_t kActivateOnlyCallLimit = 500;
// A process whose event calls found nothing this many times in a row, with
// no event routed to it for kIdleYieldTicks, yields at every call.
constexpr uint32_t kIdleCallLimit = 60;
constexpr uint32_t kIdleYieldTicks = 30;
constexpr uint32_t kReturnKey = 13;
int32_t sActivateOnlyCalls = 0;

// Removes the first event for which the test answers true; whether one was.
template <typename Test>
bool RemoveFirst(VKQEventQueue* queue, Test test)
{
    VKQEvent* previous = nullptr;
    for (VKQEvent* event = queue->Head(); event != nullptr; previous = event, event = event->GetNext()) {
        if (!test(*event))
            continue;
        VKQEvent::Retain(event);
        if (previous == nullptr) {
            VKQEvent* head = queue->PopFront();
            VKQEvent::Release(head);
        } else {
            queue->UnlinkAfter(event, previous);
        }
        VKQEvent::Release(event);
        return true;
    }
    return false;
}

void FillNullRecord(TbEventRecord* record)
{
    *record = TbEventRecord{};
    record->what = kTbNullEvent;
    record->when = SchedulerTicks();
    TbGetMouse(&record->where);
}

bool CopyCurrentEvent(const ProcessRecord& process, TbEventRecord* record)
{
    if (process.currentEvent == nullptr) {
        FillNullRecord(record);
        return false;
    }
    *record = process.currentEvent->Record();
    if (record->what == kTbUpdateEvent) {
        WindowPtr window = TbGetEventWindow(*record);
        if (window != nullptr && !IsWindowLayerDrawn(window))
            ApplyPendingUpdate(window);
    }
    return record->what != kTbNullEvent;
}

// The checks of an event call of a process before it looks at its queue;
// true when the call is answered here (*record filled):
//  - a process inside a modal dialog that is asked to abort gets Return,
//    so that the dialog closes;
//  - the plain fetch of activate events only answers an activate event of
//    the front window after kActivateOnlyCallLimit calls in a row;
//  - a process that keeps finding nothing yields first.
bool AnsweredBeforeQueue(ProcessRecord& process, int16_t mask, TbEventRecord* record, bool plainFetch)
{
    const taskuser* context = CurrentLanguageContext();
    if (process.modalNesting > 0 && context != nullptr && context->abortRequested) {
        *record = TbEventRecord{};
        record->what = kTbKeyDownEvent;
        record->message = kReturnKey;
        record->when = SchedulerTicks();
        return true;
    }
    if (static_cast<uint16_t>(mask) == kActivateOnlyMask) {
        if (!plainFetch || ++sActivateOnlyCalls <= kActivateOnlyCallLimit)
            return false;
        sActivateOnlyCalls = 0;
        WindowPtr front = TbFrontWindow();
        if (front == nullptr)
            return false;
        *record = TbEventRecord{};
        record->what = kTbActivateEvent;
        record->message = TbGetWindowNumber(front);
        record->modifiers = kTbActiveFlag;
        record->when = SchedulerTicks();
        return true;
    }
    sActivateOnlyCalls = 0;
    ++process.idleEventCalls;
    if (process.idleEventCalls > kIdleCallLimit && SchedulerTicks() - process.lastEventTick > kIdleYieldTicks
        && !NoSwitchFlag)
        YieldNow();
    return false;
}

// The activation waiting to be handed to the processes concerned: activate
// events are not queued but remembered here, so that an activation undone
// before delivery reaches nobody.
struct PendingActivation {
    WindowPtr deactivate = nullptr;
    WindowPtr activate = nullptr;
    WindowPtr lastActivated = nullptr;
    bool inBackground = false;
};
PendingActivation sActivation;

bool IsDocumentClass(int32_t windowClass)
{
    return windowClass == 1 || windowClass == 4 || windowClass == 5 || windowClass == 6;
}

void NoteActivateEvent(const TbEventRecord& record, WindowPtr window)
{
    if (!TbIsWindowVisible(window) || !IsDocumentClass(GetWindowKind(window)))
        return;
    const bool activating = (record.modifiers & kTbActiveFlag) != 0;
    const auto front = static_cast<WindowPtr>(FrontDocumentKindWindow());
    if (activating) {
        if (window == front) {
            if (window == sActivation.lastActivated) {
                if (sActivation.activate != window)
                    sActivation.activate = nullptr;
            } else {
                sActivation.activate = window;
                sActivation.lastActivated = window;
            }
        }
    } else if (!(window == front && !sActivation.inBackground)) {
        sActivation.deactivate = window;
    }
    if (sActivation.activate != nullptr && sActivation.activate == sActivation.deactivate) {
        sActivation.activate = nullptr;
        sActivation.deactivate = nullptr;
    }
}

VKQEvent* NewActivationEvent(WindowPtr window, uint16_t modifiers)
{
    TbEventRecord record{};
    record.what = kTbActivateEvent;
    record.message = TbGetWindowNumber(window);
    record.modifiers = modifiers;
    return new (std::nothrow) VKQEvent(record);
}

// The pending activation change of a window of process n (a deactivation
// first), taken; null for none.
VKQEvent* TakePendingActivation(int16_t n, bool take)
{
    if (sActivation.deactivate != nullptr && GetWindowProcess(sActivation.deactivate) == n) {
        VKQEvent* event = NewActivationEvent(sActivation.deactivate, kTbButtonUpModifier);
        if (take)
            sActivation.deactivate = nullptr;
        return event;
    }
    if (sActivation.activate != nullptr && GetWindowProcess(sActivation.activate) == n) {
        VKQEvent* event = NewActivationEvent(sActivation.activate, kTbButtonUpModifier | kTbActiveFlag);
        if (take)
            sActivation.activate = nullptr;
        return event;
    }
    return nullptr;
}

bool Admits(uint16_t mask, int16_t kind)
{
    return (mask & (1u << kind)) != 0;
}

// A pending activation or update event instead of a queued one, in that
// order of preference; null for none.
VKQEvent* PendingWindowEvent(int16_t n, uint16_t mask, bool remove, bool afterUpdate)
{
    if (Admits(mask, kTbActivateEvent)) {
        if (VKQEvent* event = TakePendingActivation(n, remove))
            return event;
    }
    if (Admits(mask, kTbUpdateEvent) && !afterUpdate)
        return NewPendingUpdateEvent(n);
    return nullptr;
}

// Whether an update, activate or activation-change event names a window
// that no longer exists.
bool IsStaleWindowEvent(const TbEventRecord& record)
{
    return (record.what == kTbUpdateEvent || record.what == kTbActivateEvent)
        && TbWindowFromNumber(record.message) == nullptr;
}

} // namespace

void SetApplicationInBackground(bool on)
{
    sActivation.inBackground = on;
}

bool IsApplicationInBackground()
{
    return sActivation.inBackground;
}

void ForgetPendingActivation(void* window)
{
    if (sActivation.activate == window)
        sActivation.activate = nullptr;
    if (sActivation.deactivate == window)
        sActivation.deactivate = nullptr;
    if (sActivation.lastActivated == window)
        sActivation.lastActivated = nullptr;
}

void ResetPendingActivation()
{
    sActivation = PendingActivation{};
}

bool HasPendingWindowEvent(int16_t n, uint16_t mask)
{
    if (Admits(mask, kTbActivateEvent)
        && ((sActivation.deactivate != nullptr && GetWindowProcess(sActivation.deactivate) == n)
            || (sActivation.activate != nullptr && GetWindowProcess(sActivation.activate) == n)))
        return true;
    return Admits(mask, kTbUpdateEvent) && FindPendingUpdateByKey(n) != nullptr;
}

void QueueEventForProcess(VKQEvent* event, VKQEventQueue* queue)
{
    if (event == nullptr || queue == nullptr)
        return;
    const TbEventRecord& record = event->Record();
    // Updates and activations of the toolbox's windows are remembered, not
    // queued: they become events when the process asks for its next one.
    if (record.what == kTbUpdateEvent && MergeUpdateEvent(record)) {
        NativePostWake();
        return;
    }
    if (record.what == kTbActivateEvent) {
        if (WindowPtr window = TbGetEventWindow(record)) {
            NoteActivateEvent(record, window);
            NativePostWake();
            return;
        }
    }
    if (record.what == kProcessActivationEvent) {
        const bool cancelled = RemoveFirst(queue, [&](const VKQEvent& queued) {
            const TbEventRecord& other = queued.Record();
            return other.what == kProcessActivationEvent && other.message == record.message
                && (other.modifiers & 1) != (record.modifiers & 1);
        });
        if (cancelled)
            return;
    } else if (record.what == kKQAutoKeyEvent) {
        VKQEventIterator it(queue, kAutoKeyBlockingMask);
        if (it.Current() != nullptr)
            return;
    }
    queue->Append(event);
    if (queue->GetCount() > kProcessQueueLimit)
        // A full queue drops its oldest input event when it has one; a queue of
        // other events only grows past the limit.
        (void)RemoveFirst(queue, [](const VKQEvent& queued) { return IsInputKind(queued.Record().what); });
    NativePostWake();
}

bool QueueEventObject(VKQEvent* event, int16_t n)
{
    ProcessRecord* process = GetProcessRecord(n);
    if (event == nullptr || process == nullptr || process->eventQueue == nullptr)
        return false;
    QueueEventForProcess(event, process->eventQueue);
    return true;
}

bool QueueProcessEvent(const TbEventRecord& record, int16_t n)
{
    if (!IsProcessInUse(n))
        return false;
    auto* event = new (std::nothrow) VKQEvent(record);
    if (event == nullptr)
        return false;
    const bool queued = QueueEventObject(event, n);
    VKQEvent::Release(event);
    return queued;
}

bool PostProcessEvent(int16_t n, uint32_t message, uint16_t modifiers)
{
    if (n == 0)
        n = GetDefaultProcess(false);
    TbEventRecord record{};
    record.what = kApplicationEvent;
    record.message = message;
    record.when = SchedulerTicks();
    record.modifiers = modifiers;
    return QueueProcessEvent(record, n);
}

VKQEvent* NextQueuedEvent(int16_t n, uint16_t mask, bool remove)
{
    ProcessRecord* process = GetProcessRecord(n);
    if (process == nullptr || process->eventQueue == nullptr)
        return nullptr;
    for (;;) {
        VKQEventIterator it(process->eventQueue, mask);
        VKQEvent* event = it.Current();
        VKQEvent* result = nullptr;
        if (event == nullptr) {
            result = PendingWindowEvent(n, mask, remove, /*afterUpdate=*/false);
        } else {
            const int16_t kind = event->Record().what;
            // Input waits behind a pending activation or update.
            if (kind >= kTbMouseDownEvent && kind <= kKQAutoKeyEvent)
                result = PendingWindowEvent(n, mask, remove, process->lastWasUpdate);
            if (result == nullptr) {
                if (remove) {
                    result = it.Take();
                    if (IsStaleWindowEvent(result->Record())) {
                        VKQEvent::Release(result);
                        continue;
                    }
                } else {
                    VKQEvent::Retain(event);
                    result = event;
                }
            }
        }
        if (remove)
            process->lastWasUpdate = result != nullptr && result->Record().what == kTbUpdateEvent;
        return result;
    }
}

// --- the event calls ---

bool WaitProcessEvent(int16_t mask, TbEventRecord* record)
{
    if (record == nullptr)
        return false;
    const int16_t n = CurrentProcessNumber();
    ProcessRecord* process = GetProcessRecord(n);
    if (process == nullptr) {
        // The main fiber: one scheduler step, then nothing of its own.
        RunSchedulerStep(true);
        FillNullRecord(record);
        return false;
    }
    VKQEvent::Release(process->currentEvent);
    process->currentEvent = nullptr;
    process->waitingForEvent = true;
    process->waitMask = EffectiveMask(mask);
    YieldToScheduler();
    return CopyCurrentEvent(*process, record);
}

namespace {

bool TakeNextEvent(int16_t mask, TbEventRecord* record, int32_t sleep);

} // namespace

bool ProcessWaitNextEvent(int16_t mask, TbEventRecord* record, int32_t sleep)
{
    if (!TakeNextEvent(mask, record, sleep)) {
        // No event: the messages the server pushed meanwhile are handled,
        // and the tip window sees a null event.
        ProcessServerMessages();
        if (record != nullptr)
            // A null event asks nothing of its caller.
            (void)TipEventFilter(TbEventRecord{kTbNullEvent, 0, record->when, record->where, record->modifiers});
        return false;
    }
    // Every event passes the tip window first (a click or a key closes it).
    (void)TipEventFilter(*record);
    // An update of a window with an update handler is drawn by the handler
    // here, unless the process is the active one (it then draws its own).
    const int16_t n = CurrentProcessNumber();
    if (record->what == kTbUpdateEvent && n != MainFiber && GetActiveProcess() != n
        && DeliverUpdateCallIn(*record)) {
        FillNullRecord(record);
        ProcessServerMessages();
        return false;
    }
    return true;
}

bool ProcessWaitIdleEvent(int16_t mask, TbEventRecord* record, int32_t sleep)
{
    const int16_t n = CurrentProcessNumber();
    ProcessRecord* process = GetProcessRecord(n);
    if (process == nullptr || sleep <= 0)
        return ProcessWaitNextEvent(mask, record, sleep);
    // The idle steps since the quiet began changed nothing: once the quiet
    // has lasted, the wait sleeps until something happens.
    const uint64_t activity = SchedulerActivity();
    const bool quiet = process->quietKnown && process->quietActivity == activity
        && process->quietSlices == process->slices;
    if (quiet && SchedulerTicks() - process->quietStartTick >= kQuietTicksBeforeRest && !IsTipWindowShown()) {
        process->parked = true;
        process->parkedActivity = activity;
    }
    const bool got = ProcessWaitNextEvent(mask, record, sleep);
    // The record stays where it is while the table grows.
    process->parked = false;
    if (!got && !quiet)
        process->quietStartTick = SchedulerTicks();
    process->quietKnown = !got;
    process->quietActivity = SchedulerActivity();
    process->quietSlices = process->slices;
    return got;
}

namespace {

bool TakeNextEvent(int16_t mask, TbEventRecord* record, int32_t sleep)
{
    if (record == nullptr)
        return false;
    const int16_t n = CurrentProcessNumber();
    ProcessRecord* process = GetProcessRecord(n);
    if (process == nullptr)
        return WaitProcessEvent(mask, record);
    if (sleep <= 0)
        return CountedGetNextEvent(mask, record);
    if (AnsweredBeforeQueue(*process, mask, record, /*plainFetch=*/false))
        return true;
    if (!NoSwitchFlag)
        CheckTimeSlice();
    VKQEvent* event = NextQueuedEvent(n, EffectiveMask(mask), /*remove=*/true);
    if (event != nullptr) {
        VKQEvent::Release(process->currentEvent);
        process->currentEvent = event;
        process->waitMask = EffectiveMask(mask);
        return CopyCurrentEvent(*process, record);
    }
    DelayProcess(n, sleep);
    return WaitProcessEvent(mask, record);
}

} // namespace

bool ProcessGetNextEvent(int16_t mask, TbEventRecord* record)
{
    return WaitProcessEvent(mask, record);
}

bool CountedGetNextEvent(int16_t mask, TbEventRecord* record)
{
    ProcessRecord* process = GetProcessRecord(CurrentProcessNumber());
    if (record != nullptr && process != nullptr && AnsweredBeforeQueue(*process, mask, record, /*plainFetch=*/true))
        return true;
    // The scheduler does not sleep while a process polls for events.
    NotePlainEventFetch(true);
    const bool got = NextProcessEvent(mask, record);
    NotePlainEventFetch(false);
    return got;
}

bool NextProcessEvent(int16_t mask, TbEventRecord* record)
{
    if (record == nullptr)
        return false;
    const int16_t n = CurrentProcessNumber();
    ProcessRecord* process = GetProcessRecord(n);
    if (process == nullptr) {
        FillNullRecord(record);
        return false;
    }
    VKQEvent* event = NextQueuedEvent(n, EffectiveMask(mask), /*remove=*/true);
    if (event == nullptr) {
        if (!NoSwitchFlag)
            CheckTimeSlice();
        FillNullRecord(record);
        return false;
    }
    VKQEvent::Release(process->currentEvent);
    process->currentEvent = event;
    return CopyCurrentEvent(*process, record);
}

bool ProcessEventWait(int32_t sleep, int16_t mask, TbEventRecord* record)
{
    if (record == nullptr)
        return false;
    const int16_t n = CurrentProcessNumber();
    ProcessRecord* process = GetProcessRecord(n);
    if (process == nullptr)
        return WaitProcessEvent(mask, record);
    VKQEvent::Release(process->currentEvent);
    process->currentEvent = nullptr;
    if (sleep > 0) {
        process->waitingForEvent = true;
        process->waitMask = EffectiveMask(mask);
        DelayProcess(n, sleep);
        YieldToScheduler();
    } else {
        process->currentEvent = NextQueuedEvent(n, EffectiveMask(mask), /*remove=*/true);
    }
    return CopyCurrentEvent(*process, record);
}

void FlushProcessEvents()
{
    ProcessRecord* process = GetProcessRecord(CurrentProcessNumber());
    if (process == nullptr || process->eventQueue == nullptr)
        return;
    while (RemoveFirst(process->eventQueue, [](const VKQEvent& queued) {
        const int16_t kind = queued.Record().what;
        return (kind >= kTbMouseDownEvent && kind <= kKQAutoKeyEvent) || kind == kProcessActivationEvent;
    })) {
    }
}

// --- the main fiber's side ---

namespace {

// When an idle duty of the poll last ran; never when ran is false.
struct IdleDutyClock {
    bool ran = false;
    uint32_t tick = 0;

    // Whether the duty is due now (and then notes that it ran).
    bool Due(uint32_t now, uint32_t interval)
    {
        if (ran && now - tick < interval)
            return false;
        *this = {true, now};
        return true;
    }
};
IdleDutyClock sReserveRetry;
// The reserve block the poll took (it may have been given up since).
Handle sRenewedReserve = nullptr;
IdleDutyClock sCacheFlush;

// Writes the server cache's map when the pseudo-resource layer marked it
// dirty, at most every kCacheFlushTicks, while a database is open (its
// files are in the chain).
void FlushDirtyResourceCache()
{
    if (!sCacheFlush.Due(SchedulerTicks(), kCacheFlushTicks))
        return;
    if (!gPseudoCacheDirty || gPseudoResManager == nullptr || gPseudoResManager->Head() == nullptr)
        return;
    gPseudoCacheDirty = false;
    FlushPseudoResourceCache();
}

// Takes the memory reserve again once the shortage handler has given it up:
// not while that handler runs (its alert polls for events), at most every
// kReserveRetryTicks, and only when a quiet allocation of twice its size
// succeeds, so that the reserve does not take the last memory there is.
void RenewMemoryReserve()
{
    if (gEmergencyReserve != nullptr || MemoryShortageHandlerIsRunning())
        return;
    if (!sReserveRetry.Due(SchedulerTicks(), kReserveRetryTicks))
        return;
    Handle probe = NewHandleQuiet(kReserveProbeBytes);
    if (probe == nullptr)
        return;
    TbDisposeHandle(probe);
    gEmergencyReserve = NewHandleQuiet(kReserveBlockBytes);
    sRenewedReserve = gEmergencyReserve;
    if (gEmergencyReserve != nullptr)
        gMemoryWasShort = false;
}

} // namespace

void ReleaseRenewedReserve()
{
    if (sRenewedReserve != nullptr && gEmergencyReserve == sRenewedReserve) {
        TbDisposeHandle(gEmergencyReserve);
        gEmergencyReserve = nullptr;
    }
    sRenewedReserve = nullptr;
}

void ResetIdleDuties()
{
    sReserveRetry = IdleDutyClock{};
    sCacheFlush = IdleDutyClock{};
}

namespace {

struct WatchedEvent {
    TbEventRecord record;
    int16_t destination;
};
int16_t sEventWatcher = 0;
std::deque<WatchedEvent> sWatchedEvents;

// Hands a mouse-down or key event for another process to the event watcher
// (true), waking it; false when there is none or the event is not one it
// watches.
bool WatchEvent(const TbEventRecord& record, int16_t destination)
{
    const int16_t watcher = sEventWatcher;
    if (watcher == 0 || watcher == destination || !IsProcessInUse(watcher))
        return false;
    if (record.what != kTbMouseDownEvent && record.what != kTbKeyDownEvent && record.what != kTbAutoKeyEvent)
        return false;
    if (int32_t(sWatchedEvents.size()) >= kProcessQueueLimit) {
        const WatchedEvent oldest = sWatchedEvents.front();
        sWatchedEvents.pop_front();
        // A full process queue drops the event, as the toolbox's would.
        (void)DeliverProcessEvent(oldest.record, oldest.destination);
    }
    sWatchedEvents.push_back({record, destination});
    ProcessRecord* process = GetProcessRecord(watcher);
    if (process != nullptr && process->waitingForEvent && !process->inUpdateCallIn && ExclusiveProcessNumber == 0
        && !process->paused)
        (void)SwitchToProcess(watcher);   // a process it creates runs at the next step
    return true;
}

} // namespace

bool PollToolboxEvent(int32_t sleepTicks)
{
    FlushDirtyResourceCache();
    RenewMemoryReserve();
    TbEventRecord record{};
    BeginTimedSection(2);
    const bool fetched = FetchToolboxEvent(&record, sleepTicks);
    (void)EndTimedSection();   // its length is not needed here
    if (!fetched || record.what == kTbNullEvent) {
        CurrentWindowLayerDelegate().NoteFrontWindowEvent(/*wasActivate=*/false);
        return false;
    }
    NoteSchedulerActivity();
    (void)RecomputeDefaultProcess();   // the new default is read where it is needed
    if (record.what == kTbActivateEvent)
        CurrentWindowLayerDelegate().NoteFrontWindowEvent(/*wasActivate=*/true);
    const int16_t n = RouteSchedulerEvent(record);
    if (WatchEvent(record, n))
        return true;
    // A full process queue drops the event, as the toolbox's would.
    (void)DeliverProcessEvent(record, n);
    return true;
}

bool DeliverProcessEvent(const TbEventRecord& record, int16_t n)
{
    ProcessRecord* process = GetProcessRecord(n);
    if (process == nullptr || !IsProcessInUse(n))
        return false;
    process->idleEventCalls = 0;
    process->lastEventTick = SchedulerTicks();
    // A key for the native control with the focus goes through its window,
    // which posts the process an event of its own; any other event is
    // queued as it is (the process was checked to be in use just above).
    if (!DispatchKeyToNativeFocusWindow(record, n))
        (void)QueueProcessEvent(record, n);
    if (process->waitingForEvent && !process->inUpdateCallIn && ExclusiveProcessNumber == 0 && !process->paused)
        // A process created meanwhile is served by the scheduler's own step.
        (void)SwitchToProcess(n);
    return true;
}

void SetEventWatcher(int16_t n)
{
    sEventWatcher = n;
    // Events still waiting for a watcher that went go on unwatched.
    if (n == 0) {
        while (!sWatchedEvents.empty()) {
            const WatchedEvent pending = sWatchedEvents.front();
            sWatchedEvents.pop_front();
            // A full process queue drops the event, as the toolbox's would.
            (void)DeliverProcessEvent(pending.record, pending.destination);
        }
    }
}

int16_t EventWatcher()
{
    return sEventWatcher;
}

bool TakeWatchedEvent(TbEventRecord* record, int16_t* destination)
{
    if (sWatchedEvents.empty())
        return false;
    *record = sWatchedEvents.front().record;
    *destination = sWatchedEvents.front().destination;
    sWatchedEvents.pop_front();
    return true;
}

bool CanTakeCallIn(int16_t n, bool needEmptyQueue)
{
    const ProcessRecord* process = GetProcessRecord(n);
    if (process == nullptr || !IsProcessInUse(n) || process->ioStatus != nullptr || process->inUpdateCallIn
        || (process->paused && !process->waitingForEvent) || process->hidden || CallInBlockCount != 0
        || process->busyCount != 0)
        return false;
    return !needEmptyQueue || process->eventQueue == nullptr || process->eventQueue->GetCount() == 0;
}
