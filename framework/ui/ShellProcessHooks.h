// What the window framework needs of the application shell's processes:
// each process's event queue and the posting of an event to a process. The
// running process comes from the scheduler's table
// (framework/core/SchedulerHooks.h). The shell registers its answers at
// start-up. Until then the program is one process, kSchedulerDefaultProcess,
// with one event queue that this unit owns; other process numbers have no
// queue, and posting to them does nothing.
#pragma once

#include <cstdint>

class VKQEvent;
class VKQEventQueue;

struct VShellProcessHooks {
    // The queue of a process; null for a free process slot.
    VKQEventQueue* (*processEventQueue)(int16_t process, void* context) = nullptr;
    // Queues the event for the process (the queue takes its own reference);
    // false when the process has no queue. Unset, the event is appended to
    // the process's queue.
    bool (*postEvent)(VKQEvent* event, int16_t process, void* context) = nullptr;
    // The event the running process handles now (not retained); null for
    // none. Unset: none.
    VKQEvent* (*currentEvent)(void* context) = nullptr;
    void* context = nullptr;
};
// An empty table restores the one-process answers.
void SetShellProcessHooks(const VShellProcessHooks& hooks);

// Null for a process without a queue.
VKQEventQueue* GetProcessEventQueue(int16_t process);
VKQEventQueue* GetCurrentProcessEventQueue();
// Queues the event for the process, which takes its own reference (the
// caller keeps and releases its own). False, with nothing queued, for a null
// event or a process without a queue.
bool PostEventToProcess(VKQEvent* event, int16_t process);
// The event the running process handles now; null for none.
VKQEvent* RunningProcessEvent();
