// The client's own database parameters that reach other layers: selector
// 12's value becomes the scheduler's time slices (and goes on to the
// server, which no test server answers here: 0), and selector 38 the
// connection layer's poll interval, a negative value every poll.
#include "language/commands/DatabaseParameterCommands.h"

#include "process/ProcessScheduler.h"
#include "net/NetComponents.h"

#include <gtest/gtest.h>

#include <string>

namespace databaseparametertest {

TEST(DatabaseParameterTest, TimeSlicesAndThePollIntervalFollowTheirSelectors)
{
    const SchedulerSettings saved = CurrentSchedulerSettings();
    struct Case {
        int32_t value;
        int16_t ticksBetween;
        int16_t maxTime;
        int16_t minTime;
    };
    const Case cases[] = {
        { -3, 0, 4096, 256 },
        { -2, 0, 256, 0 },
        { -1, 5, 256, 0 },
        // Bytes 0x10, 0x20, 0x30: the minimum is cut to the maximum.
        { 0x302010, 16, 8192, 8192 },
        // Each field at most its bound: 20 ticks, 100 x 256.
        { 0x7F7F7F, 20, 25600, 25600 },
        { 0x000105, 5, 256, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccessDatabaseParameter(1, kParamSchedulerTimeSlices, true, c.value, nullptr), 0) << c.value;
        const SchedulerSettings& now = CurrentSchedulerSettings();
        EXPECT_EQ(now.ticksBetween, c.ticksBetween) << c.value;
        EXPECT_EQ(now.maxTime, c.maxTime) << c.value;
        EXPECT_EQ(now.minTime, c.minTime) << c.value;
    }
    SetSchedulerSettings(saved);

    const int32_t interval = GetNetPollInterval();
    EXPECT_EQ(AccessDatabaseParameter(1, kParamPollInterval, true, 1500, nullptr), 1500);
    EXPECT_EQ(AccessDatabaseParameter(1, kParamPollInterval, false, 0, nullptr), 1500);
    EXPECT_EQ(AccessDatabaseParameter(1, kParamPollInterval, true, -5, nullptr), 0);
    SetNetPollInterval(interval);
}

// The debug log's switch: kept here, answered as on (1) or off (0), the
// developer tools told of each change of level and of nothing else.
TEST(DatabaseParameterTest, TheDebugLogSwitchIsKeptAndTheDeveloperToolsToldOfItsChanges)
{
    class Tools final : public DebugLogDelegate {
    public:
        void DebugLogStarted(int32_t level) override { heard += "start " + std::to_string(level) + ";"; }
        void DebugLogStopped() override { heard += "stop;"; }
        std::string heard;
    } tools;
    SetDebugLogDelegate(tools);
    struct Case {
        int32_t value;
        int32_t answer;
    };
    const Case cases[] = { { 3, 1 }, { 3, 1 }, { 2, 1 }, { 0, 0 }, { 0, 0 }, { -1, 1 }, { 0, 0 } };
    for (const Case& c : cases) {
        EXPECT_EQ(AccessDatabaseParameter(1, kParamDebugLog, true, c.value, nullptr), c.answer) << c.value;
        EXPECT_EQ(AccessDatabaseParameter(1, kParamDebugLog, false, 0, nullptr), c.answer) << c.value;
    }
    EXPECT_EQ(tools.heard, "start 3;start 2;stop;start -1;stop;");
    ResetDebugLogDelegate();
}

} // namespace databaseparametertest
