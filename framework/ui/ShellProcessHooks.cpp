// The shell's process answers through the processes handed in, and the
// one-process answers without them: process 1 and its queue, created on
// first use and emptied at the program's exit.
#include "framework/ui/ShellProcessHooks.h"

#include "framework/ui/VKQEventQueue.h"
#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

VKQEventQueue& DefaultQueue()
{
    static VKQEventQueue sQueue;
    return sQueue;
}

DefaultShellProcesses sDefaultProcesses;
ShellProcesses* sProcesses = &sDefaultProcesses;
// Listed with the program's delegate slots: unset while the default one holds it.
const bool kProcessesSlotListed = (RegisterDelegateSlot("ShellProcesses",
    [](const void*) { return sProcesses != &sDefaultProcesses; }, nullptr), true);

} // namespace

VKQEventQueue* DefaultShellProcesses::ProcessEventQueue(int16_t process)
{
    return process == kSchedulerDefaultProcess ? &DefaultQueue() : nullptr;
}

bool DefaultShellProcesses::PostEvent(VKQEvent* event, int16_t process)
{
    VKQEventQueue* queue = ProcessEventQueue(process);
    if (queue == nullptr)
        return false;
    queue->Append(event);
    return true;
}

void SetShellProcesses(ShellProcesses& processes)
{
    sProcesses = &processes;
}

void ResetShellProcesses()
{
    sProcesses = &sDefaultProcesses;
}

VKQEventQueue* GetProcessEventQueue(int16_t process)
{
    return sProcesses->ProcessEventQueue(process);
}

VKQEventQueue* GetCurrentProcessEventQueue()
{
    return GetProcessEventQueue(SchedulerCurrentProcess());
}

bool PostEventToProcess(VKQEvent* event, int16_t process)
{
    if (event == nullptr)
        return false;
    return sProcesses->PostEvent(event, process);
}

VKQEvent* RunningProcessEvent()
{
    return sProcesses->CurrentEvent();
}
