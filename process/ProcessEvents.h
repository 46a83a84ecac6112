// Every process's own event queue: the main fiber fetches the toolbox's
// events, routes each to the process it belongs to and queues it there; a
// process takes events only from its own queue, and waits for one by
// yielding. Queueing an event wakes the scheduler's idle wait at once. An
// event for a free slot or an invalid number is dropped. One thread.
#pragma once

#include <cstdint>

class VKQEvent;
class VKQEventQueue;
struct TbEventRecord;

// The client's own event kinds: a window of a process lost (modifiers bit 0
// clear) or gained the activation; an application event (a four-character
// code in the message, a 16-bit parameter in the modifiers).
constexpr int16_t kProcessActivationEvent = 38;
constexpr int16_t kApplicationEvent = 40;
// The event mask of the event calls that admits every event.
constexpr int16_t kEveryProcessEventMask = -2;
// The most events a queue keeps; the oldest input event goes first.
constexpr int32_t kProcessQueueLimit = 200;

// Adds the event to the queue (which takes its own reference) with the
// coalescing rules: an activation change cancels a queued opposite one of
// the same window; an auto-key is dropped while a null or mouse-up event
// waits; past the limit the oldest input event is dropped.
void QueueEventForProcess(VKQEvent* event, VKQEventQueue* queue);
// Copies the record into a new event queued for process n; false for a
// process not in use.
bool QueueProcessEvent(const TbEventRecord& record, int16_t n);
bool QueueEventObject(VKQEvent* event, int16_t n);
// Queues an application event for process n (0: the default process).
bool PostProcessEvent(int16_t n, uint32_t message, uint16_t modifiers);
// The next event process n may take, retained for the caller (null when
// none); with remove clear it stays queued.
VKQEvent* NextQueuedEvent(int16_t n, uint16_t mask, bool remove);

// Queues the event for process n and, when n waits for an event, lets it
// run at once; false for a process not in use.
bool DeliverProcessEvent(const TbEventRecord& record, int16_t n);

// The event watcher: a process that sees every mouse-down, key-down and
// auto-key event before the process it is meant for (0: none). Those
// events wait for it, with their destination, until TakeWatchedEvent
// answers them; the watcher hands each on with DeliverProcessEvent. The
// watcher is woken when one arrives. At most kProcessQueueLimit wait; past
// that the oldest goes on to its destination unwatched.
void SetEventWatcher(int16_t n);
int16_t EventWatcher();
bool TakeWatchedEvent(TbEventRecord* record, int16_t* destination);

// The event calls of a process. Each fills the record (a null event when
// none came) and answers whether an event came. A mask of -2 admits every
// event.
bool WaitProcessEvent(int16_t mask, TbEventRecord* record);
bool ProcessWaitNextEvent(int16_t mask, TbEventRecord* record, int32_t sleep);
// ProcessWaitNextEvent for a loop whose sleep only paces its idle steps (no
// timer of its own): once its idle steps have found nothing happening for
// kQuietTicksBeforeRest ticks (SchedulerActivity did not move and the
// process did not yield in an idle step; the idle steps' own short waits,
// a double click's time or a tip's delay, end within that time), and no tip
// shows (it hides by itself), the next wait has no end until something
// happens; from then on the null event comes after the sleep as before. An
// idle program so waits without waking.
bool ProcessWaitIdleEvent(int16_t mask, TbEventRecord* record, int32_t sleep);
constexpr uint32_t kQuietTicksBeforeRest = 180;
bool ProcessGetNextEvent(int16_t mask, TbEventRecord* record);
bool CountedGetNextEvent(int16_t mask, TbEventRecord* record);
bool NextProcessEvent(int16_t mask, TbEventRecord* record);
// The wait under the event calls: with a sleep the process waits (delayed
// that long) for a matching event; without, it takes one if queued.
bool ProcessEventWait(int32_t sleep, int16_t mask, TbEventRecord* record);
// Drops the current process's queued mouse, keyboard and activation-change
// events.
void FlushProcessEvents();

// The activation the processes have not yet taken: an activate event of a
// toolbox window is remembered (not queued) and handed out, a deactivation
// first, when the window's process asks for its next event; an activation
// undone before then reaches nobody. While the program is in the
// background, deactivating the front window is not held back.
void SetApplicationInBackground(bool on);
bool IsApplicationInBackground();
// Forgets a closed window as pending or last activation.
void ForgetPendingActivation(void* window);
void ResetPendingActivation();
// Whether process n has a pending activation or update its mask admits.
bool HasPendingWindowEvent(int16_t n, uint16_t mask);

// The main fiber's fetch of one toolbox event, waiting at most sleepTicks:
// routed to its process and queued; a process waiting for it runs at once.
// Before it fetches, it writes the server resource cache's map when it is
// dirty (at most every kCacheFlushTicks) and renews the memory reserve when
// it was given up (at most every kReserveRetryTicks).
bool PollToolboxEvent(int32_t sleepTicks);
constexpr uint32_t kCacheFlushTicks = 600;
constexpr uint32_t kReserveRetryTicks = 600;
// The quiet probe that must succeed before the reserve block is taken again.
constexpr int32_t kReserveProbeBytes = 128000;
constexpr int32_t kReserveBlockBytes = 64000;
// Forgets when those duties last ran (a new scheduler runs them at once).
void ResetIdleDuties();
// Gives back the reserve block the poll took, when it is still held: the
// scheduler's end leaves the memory as it found it.
void ReleaseRenewedReserve();
// Whether process n can run a window handler for the main fiber now.
bool CanTakeCallIn(int16_t n, bool needEmptyQueue);

// Between the scheduler and this unit: the fetch through the registered
// event source and the routing through the registered router.
bool FetchToolboxEvent(TbEventRecord* event, int32_t sleepTicks);
int16_t RouteSchedulerEvent(const TbEventRecord& event);
