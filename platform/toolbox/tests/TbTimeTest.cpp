// Ticks are sixtieths of a second of the monotonic clock.
#include "platform/toolbox/TbTime.h"

#include <gtest/gtest.h>

#include <time.h>

namespace {

uint64_t MonotonicSixtieths()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 60 + uint64_t(now.tv_nsec) * 60 / 1000000000;
}

TEST(TbTimeTest, TickCountFollowsTheMonotonicClockInSixtieths)
{
    uint32_t before = uint32_t(MonotonicSixtieths());
    uint32_t ticks = TbTickCount();
    uint32_t after = uint32_t(MonotonicSixtieths());
    // Unsigned differences stay right across the 32-bit wrap.
    EXPECT_LE(uint32_t(ticks - before), uint32_t(after - before));
}

TEST(TbTimeTest, TickCountNeverRunsBackwards)
{
    uint32_t previous = TbTickCount();
    for (int i = 0; i < 1000; ++i) {
        uint32_t now = TbTickCount();
        EXPECT_GE(int32_t(now - previous), 0) << "at call " << i;
        previous = now;
    }
}

} // namespace
