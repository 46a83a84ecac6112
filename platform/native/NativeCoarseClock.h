// The monotonic clock as the system keeps it at its timer interrupts (a few
// milliseconds' resolution, well under a tick), in ticks (sixtieths of a
// second). The scheduler reads it at every process switch, so the read is
// inline and goes straight to the kernel's own routine mapped into the
// process, without the C library's wrapper around it (the wrapper is the
// fallback). One thread.
#pragma once

#include <cstdint>
#include <time.h>

using NativeClockRead = int (*)(clockid_t clock, timespec* time);
// The routine that reads the clock; its first call finds the kernel's.
extern NativeClockRead gNativeCoarseClockRead;

// The last reading and its ticks: the clock moves only every few
// milliseconds, so most readings are the last one again.
struct NativeCoarseReading {
    time_t seconds = 0;
    long nanoseconds = -1;
    uint32_t ticks = 0;
};
extern NativeCoarseReading gNativeCoarseLast;
uint32_t NativeCoarseTicksOf(const timespec& now);

inline uint32_t NativeCoarseTicks()
{
    timespec now;   // filled by the read
    if (gNativeCoarseClockRead(CLOCK_MONOTONIC_COARSE, &now) != 0) [[unlikely]] {
        now = timespec{};
        clock_gettime(CLOCK_MONOTONIC, &now);
    }
    if (now.tv_nsec == gNativeCoarseLast.nanoseconds && now.tv_sec == gNativeCoarseLast.seconds) [[likely]]
        return gNativeCoarseLast.ticks;
    return NativeCoarseTicksOf(now);
}
