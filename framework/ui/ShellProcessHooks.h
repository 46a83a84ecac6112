// What the window framework needs of the application shell's processes:
// each process's event queue and the posting of an event to a process. The
// running process comes from the scheduler's table
// (framework/core/SchedulerHooks.h). The process layer hands in its
// answers at start-up. Until then the program is one process,
// kSchedulerDefaultProcess, with one event queue that this unit owns; other
// process numbers have no queue, and posting to them does nothing.
#pragma once

#include <cstdint>

class VKQEvent;
class VKQEventQueue;

class ShellProcesses {
public:
    virtual ~ShellProcesses() = default;
    // The queue of a process; null for a free process slot.
    virtual VKQEventQueue* ProcessEventQueue(int16_t process) = 0;
    // Queues the event for the process (the queue takes its own reference);
    // false when the process has no queue.
    virtual bool PostEvent(VKQEvent* event, int16_t process) = 0;
    // The event the running process handles now (not retained); null for none.
    virtual VKQEvent* CurrentEvent() = 0;
};
// The one-process answers: process 1's queue, the event appended to the
// process's queue (as ProcessEventQueue answers it), no current event. A
// stand-in may derive from it to change some answers only.
class DefaultShellProcesses : public ShellProcesses {
public:
    VKQEventQueue* ProcessEventQueue(int16_t process) override;
    bool PostEvent(VKQEvent* event, int16_t process) override;
    VKQEvent* CurrentEvent() override { return nullptr; }
};
// The processes must outlive their use; Reset returns to the one-process answers.
void SetShellProcesses(ShellProcesses& processes);
void ResetShellProcesses();

// Null for a process without a queue.
VKQEventQueue* GetProcessEventQueue(int16_t process);
VKQEventQueue* GetCurrentProcessEventQueue();
// Queues the event for the process, which takes its own reference (the
// caller keeps and releases its own). False, with nothing queued, for a null
// event or a process without a queue.
bool PostEventToProcess(VKQEvent* event, int16_t process);
// The event the running process handles now; null for none.
VKQEvent* RunningProcessEvent();
