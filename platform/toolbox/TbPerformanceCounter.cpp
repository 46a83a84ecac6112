// The high-resolution counter over the operating system's monotonic clock,
// counted in nanoseconds.
#include "platform/toolbox/TbPerformanceCounter.h"

#include "platform/toolbox/HookRegistry.h"

#include <sched.h>
#include <time.h>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

TbPerformanceCounterHooks sHooks = {};

int64_t ClockCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened before multiplying; 2 s and 5 ns give 2000000005.
    return int64_t(now.tv_sec) * kNanosecondsPerSecond + int64_t(now.tv_nsec);
}

}

int64_t TbPerformanceCount()
{
    // The two hooks are independent: a count hook without a frequency hook is read as counting
    // nanoseconds.
    if (sHooks.count != nullptr)
        return sHooks.count(sHooks.context);
    return ClockCount();
}

int64_t TbPerformanceFrequency()
{
    if (sHooks.frequency != nullptr) {
        int64_t frequency = sHooks.frequency(sHooks.context);
        if (frequency > 0)
            return frequency;
    }
    return kNanosecondsPerSecond;
}

void TbYieldTimeSlice()
{
    sched_yield();
}

void TbSetPerformanceCounterHooks(const TbPerformanceCounterHooks& hooks)
{
    // The table is copied, but context is kept as a bare pointer and must stay valid while the
    // hooks are set.
    sHooks = hooks;
}

namespace {
// The lambda reads sHooks when it is called, so it reports the hooks set at that moment, not at
// registration.
const HookTableRegistration kTbPerformanceCounterHooksRegistration("TbPerformanceCounterHooks",
    [] { return AnyHookSet(sHooks.count, sHooks.frequency); });
} // namespace
