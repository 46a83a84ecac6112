// The shell's process answers through its registered table, and the
// one-process answers without it: process 1 and its queue, created on first
// use and emptied at the program's exit.
#include "framework/ui/ShellProcessHooks.h"

#include "framework/ui/VKQEventQueue.h"
#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

VShellProcessHooks sHooks;

VKQEventQueue& DefaultQueue()
{
    static VKQEventQueue sQueue;
    return sQueue;
}

} // namespace

void SetShellProcessHooks(const VShellProcessHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVShellProcessHooksRegistration("VShellProcessHooks",
    [] { return AnyHookSet(sHooks.processEventQueue, sHooks.postEvent); });
} // namespace

VKQEventQueue* GetProcessEventQueue(int16_t process)
{
    if (sHooks.processEventQueue != nullptr)
        return sHooks.processEventQueue(process, sHooks.context);
    return process == kSchedulerDefaultProcess ? &DefaultQueue() : nullptr;
}

VKQEventQueue* GetCurrentProcessEventQueue()
{
    return GetProcessEventQueue(SchedulerCurrentProcess());
}

bool PostEventToProcess(VKQEvent* event, int16_t process)
{
    if (event == nullptr)
        return false;
    if (sHooks.postEvent != nullptr)
        return sHooks.postEvent(event, process, sHooks.context);
    VKQEventQueue* queue = GetProcessEventQueue(process);
    if (queue == nullptr)
        return false;
    queue->Append(event);
    return true;
}

VKQEvent* RunningProcessEvent()
{
    return sHooks.currentEvent != nullptr ? sHooks.currentEvent(sHooks.context) : nullptr;
}
