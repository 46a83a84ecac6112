// The scheduler as the lower layers see it.
#include "process/ShellSchedulerHooks.h"

#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "framework/ui/ShellProcessHooks.h"
#include "framework/core/SchedulerHooks.h"

namespace {

bool ProcessStateHook(int16_t process, bool* ended, bool* activeMark, void*)
{
    const ProcessRecord* record = GetProcessRecord(process);
    if (record == nullptr)
        return false;
    *ended = record->fiber == nullptr || record->finished;
    *activeMark = record->inUse && !record->paused;
    return true;
}

// The scheduler's processes as the window framework asks for them.
class SchedulerShellProcesses final : public ShellProcesses {
public:
    VKQEventQueue* ProcessEventQueue(int16_t process) override
    {
        const ProcessRecord* record = GetProcessRecord(process);
        return record != nullptr ? record->eventQueue : nullptr;
    }
    bool PostEvent(VKQEvent* event, int16_t process) override { return QueueEventObject(event, process); }
    VKQEvent* CurrentEvent() override { return GetCurrentProcessEvent(); }
};
SchedulerShellProcesses sShellProcesses;

} // namespace

void RegisterSchedulerHooks()
{
    SchedulerHooks hooks;
    hooks.currentProcess = [](void*) { return CurrentProcessNumber(); };
    hooks.frontProcess = [](void*) { return GetDefaultProcess(false); };
    hooks.yieldNow = [](void*) { YieldNow(); };
    hooks.checkTimeSlice = [](void*) { CheckTimeSlice(); };
    hooks.delayProcess = [](int16_t process, int32_t ticks, void*) { DelayProcess(process, ticks); };
    hooks.setProcessWaitFlag = [](int16_t* flag, void*) { SetProcessWaitFlag(flag); };
    hooks.processState = &ProcessStateHook;
    // Busy while switching is held off or the main fiber runs a call that
    // must not be interrupted.
    hooks.isBusy = [](void*) { return NoSwitchFlag || CallInBlockCount != 0; };
    SetSchedulerHooks(hooks);

    SetShellProcesses(sShellProcesses);
}

void UnregisterSchedulerHooks()
{
    SetSchedulerHooks({});
    ResetShellProcesses();
}
