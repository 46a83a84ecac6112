// The toolbox layer's high-resolution counter: a monotonic count with its
// frequency (counts per second), for measuring short intervals. The count
// never runs backwards when the wall clock is changed. A hook lets tests
// answer fixed counts instead of the clock.
#pragma once

#include <cstdint>

// The current count.
int64_t TbPerformanceCount();
// Counts per second; never 0.
int64_t TbPerformanceFrequency();
// Gives up the rest of the thread's time slice (a zero-length sleep).
void TbYieldTimeSlice();

// Replaces the counter: count answers the current count, frequency the
// counts per second (an answer of 0 or below is taken as the clock's).
// The empty table restores the clock.
struct TbPerformanceCounterHooks {
    int64_t (*count)(void* context);
    int64_t (*frequency)(void* context);
    void* context;
};
void TbSetPerformanceCounterHooks(const TbPerformanceCounterHooks& hooks);
