// The scheduler's table as registered, and its single-process defaults.
#include "framework/core/SchedulerHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

// Forwards scheduling requests and queries to a registered table of callbacks, and lets the
// program run as a single process while callbacks are unset: queries then answer the default
// process or false, and requests do nothing. Each call reads the current table and passes its
// context, so a replaced table takes effect at the next call.
SchedulerHooks sHooks;

const HookTableRegistration kSchedulerHooksRegistration("SchedulerHooks",
    [] {
        return AnyHookSet(sHooks.currentProcess, sHooks.frontProcess, sHooks.yieldNow, sHooks.checkTimeSlice,
            sHooks.delayProcess, sHooks.setProcessWaitFlag, sHooks.processState, sHooks.isBusy);
    });

} // namespace

void SetSchedulerHooks(const SchedulerHooks& hooks)
{
    sHooks = hooks;
}

const SchedulerHooks& CurrentSchedulerHooks()
{
    return sHooks;
}

int16_t SchedulerCurrentProcess()
{
    return sHooks.currentProcess != nullptr ? sHooks.currentProcess(sHooks.context) : kSchedulerDefaultProcess;
}

int16_t SchedulerFrontProcess()
{
    return sHooks.frontProcess != nullptr ? sHooks.frontProcess(sHooks.context) : kSchedulerDefaultProcess;
}

void SchedulerYieldNow()
{
    if (sHooks.yieldNow != nullptr)
        sHooks.yieldNow(sHooks.context);
}

int32_t gSchedulerChecksBeforeClock = 1;

void SchedulerCheckTimeSliceNow()
{
    if (sHooks.checkTimeSlice != nullptr)
        sHooks.checkTimeSlice(sHooks.context);
}

void SchedulerDelayProcess(int16_t process, int32_t ticks)
{
    if (sHooks.delayProcess != nullptr)
        sHooks.delayProcess(process, ticks, sHooks.context);
}

void SchedulerDelayCurrentProcess(int32_t ticks)
{
    // The process is looked up at the time of the call, and is the default one if only the delay
    // hook is set.
    if (sHooks.delayProcess != nullptr)
        sHooks.delayProcess(SchedulerCurrentProcess(), ticks, sHooks.context);
}

void SchedulerSetProcessWaitFlag(int16_t* flag)
{
    if (sHooks.setProcessWaitFlag != nullptr)
        sHooks.setProcessWaitFlag(flag, sHooks.context);
}

bool SchedulerProcessState(int16_t process, bool* ended, bool* activeMark)
{
    // Without a hook the outputs stay unwritten, so callers must test the result first.
    if (sHooks.processState == nullptr)
        return false;
    // Locals give the hook valid pointers even when the caller passes null. A hook that sets
    // neither leaves the process ended and not active.
    bool endedValue = true;
    bool activeValue = false;
    const bool exists = sHooks.processState(process, &endedValue, &activeValue, sHooks.context);
    if (ended != nullptr)
        *ended = endedValue;
    if (activeMark != nullptr)
        *activeMark = activeValue;
    return exists;
}

bool SchedulerIsBusy()
{
    return sHooks.isBusy != nullptr && sHooks.isBusy(sHooks.context);
}

bool SchedulerCanYield()
{
    return sHooks.yieldNow != nullptr;
}

void SchedulerTakeTurns(int32_t count)
{
    // A count of 0 or less yields once outright; a count of 3 makes three time-slice checks
    // instead.
    if (count < 1) {
        SchedulerYieldNow();
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        SchedulerCheckTimeSlice();
}
