// The waits that failed log-ins impose, per link and per user name.
#include "server/LogInThrottle.h"

#include <gtest/gtest.h>

namespace LogInThrottleTest_local {

namespace {

TEST(LogInThrottleTest, WaitsDoubleAfterTheFreeFailuresUpToTheBound)
{
    // Each failure is made once the wait before it is over.
    struct Case {
        int32_t failures;
        uint32_t wait;
    };
    const Case kCases[] = { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 1 }, { 5, 2 }, { 6, 4 }, { 7, 8 },
        { 8, 16 }, { 9, 32 }, { 10, 60 }, { 11, 60 }, { 40, 60 } };
    LogInThrottle throttle;
    uint32_t now = 1000;
    int32_t made = 0;
    for (const Case& c : kCases) {
        int32_t failures = 0;
        uint32_t wait = 0;
        while (made < c.failures) {
            ASSERT_TRUE(throttle.MayTry(1, "Bob", now)) << c.failures;
            throttle.Failed(1, "Bob", now, &failures, &wait);
            now += wait;
            ++made;
        }
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(wait, c.wait) << "after " << c.failures << " failures";
    }
}

TEST(LogInThrottleTest, ALinkAndANameWaitApartAndASuccessClearsBoth)
{
    LogInThrottle throttle;
    int32_t failures = 0;
    uint32_t wait = 0;
    for (int32_t i = 0; i < 4; ++i)
        throttle.Failed(1, "Bob", 100, &failures, &wait);
    ASSERT_EQ(wait, 1u);
    EXPECT_FALSE(throttle.MayTry(1, "Alice", 100));   // the link waits
    EXPECT_FALSE(throttle.MayTry(2, "Bob", 100));     // the name waits on every link
    EXPECT_TRUE(throttle.MayTry(2, "Alice", 100));
    EXPECT_TRUE(throttle.MayTry(1, "Bob", 101));
    throttle.Succeeded(1, "Bob");
    throttle.Failed(1, "Bob", 101, &failures, &wait);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(wait, 0u);
    // A name's count goes a quarter of an hour after its last failure.
    for (int32_t i = 0; i < 3; ++i)
        throttle.Failed(3, "Carol", 200, &failures, &wait);
    throttle.DropClient(3);
    throttle.Failed(4, "Carol", 200 + 15 * 60 + 1, &failures, &wait);
    EXPECT_EQ(failures, 1);
}

} // namespace

} // namespace LogInThrottleTest_local
