#include "platform/native/NativeCoarseClock.h"
#include "platform/toolbox/TbTime.h"

#include <gtest/gtest.h>

TEST(NativeCoarseClockTest, TheCoarseTicksFollowTheToolboxTickCountAndNeverGoBack)
{
    uint32_t last = NativeCoarseTicks();
    for (int i = 0; i < 1000; ++i) {
        const uint32_t before = TbTickCount();
        const uint32_t coarse = NativeCoarseTicks();
        const uint32_t after = TbTickCount();
        EXPECT_GE(coarse, last);
        // The coarse clock lags the precise one by at most its resolution
        // (a few milliseconds): never ahead of it, at most a tick behind.
        EXPECT_LE(coarse, after);
        EXPECT_GE(coarse + 1, before);
        last = coarse;
    }
}
