// The screen's device capabilities: the headless default and the refusal
// of records with values below 1.
#include "platform/native/NativeDisplayMetrics.h"

#include <gtest/gtest.h>

namespace {

TEST(NativeDisplayMetricsTest, HeadlessDefaultIs96DotsPerInch)
{
    NativeDisplayMetrics m = NativeGetDisplayMetrics();
    EXPECT_EQ(m.horzRes, 1920);
    EXPECT_EQ(m.vertRes, 1080);
    EXPECT_EQ(m.horzSize, 508);
    EXPECT_EQ(m.vertSize, 286);
    EXPECT_EQ(m.logPixelsX, 96);
    // Millimetres become inches through 25.4, scaled by ten to stay in integers: 1920 * 254 / 5080
    // is exactly 96. Down the screen, 1080 * 254 / 2860 would truncate to 95.
    EXPECT_EQ(m.horzRes * 254 / (m.horzSize * 10), 96) << "pixels per inch across";
}

TEST(NativeDisplayMetricsTest, SettingRefusesValuesBelowOneAndNullRestoresTheDefault)
{
    NativeDisplayMetrics other = {800, 600, 200, 150, 100, 100};
    ASSERT_TRUE(NativeSetDisplayMetrics(&other));
    EXPECT_EQ(NativeGetDisplayMetrics().horzRes, 800);
    NativeDisplayMetrics bad = other;
    // One field below 1 is enough for the whole record to be refused.
    bad.vertSize = 0;
    EXPECT_FALSE(NativeSetDisplayMetrics(&bad));
    EXPECT_EQ(NativeGetDisplayMetrics().vertSize, 150) << "the previous metrics stay";
    // This also puts back the shared metrics for whatever runs next in this process.
    EXPECT_TRUE(NativeSetDisplayMetrics(nullptr));
    EXPECT_EQ(NativeGetDisplayMetrics().vertRes, 1080);
}

} // namespace
