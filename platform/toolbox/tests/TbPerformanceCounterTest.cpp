/*
 * Checks the clock's unit and direction, and that installed hooks supply both count and frequency
 * until empty hooks bring the built-in clock back.
 */
#include "platform/toolbox/TbPerformanceCounter.h"

#include <gtest/gtest.h>

namespace {

TEST(TbPerformanceCounterTest, TheClockCountsNanosecondsForward)
{
    EXPECT_EQ(TbPerformanceFrequency(), 1000000000);
    int64_t first = TbPerformanceCount();
    TbYieldTimeSlice();
    int64_t second = TbPerformanceCount();
    // Equal readings are allowed, since the clock need not advance between two calls.
    EXPECT_GE(second, first);
}

TEST(TbPerformanceCounterTest, HooksReplaceTheClock)
{
    int64_t now = 42;
    TbPerformanceCounterHooks hooks = {
        [](void* context) { return *static_cast<int64_t*>(context); },
        [](void*) { return int64_t(1000); },
        &now,
    };
    TbSetPerformanceCounterHooks(hooks);
    EXPECT_EQ(TbPerformanceCount(), 42);
    EXPECT_EQ(TbPerformanceFrequency(), 1000);

    hooks.frequency = [](void*) { return int64_t(0); };
    TbSetPerformanceCounterHooks(hooks);
    EXPECT_EQ(TbPerformanceFrequency(), 1000000000) << "a frequency of 0 is not taken";

    // The hooks point at a local variable, so they must be cleared before the test returns.
    TbSetPerformanceCounterHooks({});
    EXPECT_GT(TbPerformanceCount(), 42);
}

}
