// The waits that failed log-ins impose, per source address and per user,
// and the bounds of what the throttle keeps.
#include "server/LogInThrottle.h"

#include <gtest/gtest.h>

namespace LogInThrottleTest_local {

namespace {

constexpr uint32_t kHome = 0x0A000001u;      // 10.0.0.1, the user's own
constexpr uint32_t kStranger = 0x0A000002u;  // 10.0.0.2
constexpr int16_t kBob = 4;
constexpr int16_t kAlice = 3;
constexpr int16_t kNobody = 0;

TEST(LogInThrottleTest, WaitsDoubleAfterTheFreeFailuresUpToTheBound)
{
    // Each failure is made once the wait before it is over.
    struct Case {
        int32_t failures;
        uint32_t wait;
    };
    // The clock counts whole seconds: each wait is a second longer than its
    // doubling, so that it lasts at least that long.
    const Case kCases[] = { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 2 }, { 5, 3 }, { 6, 5 }, { 7, 9 },
        { 8, 17 }, { 9, 33 }, { 10, 61 }, { 11, 61 }, { 40, 61 } };
    LogInThrottle throttle;
    uint32_t now = 1000;
    int32_t made = 0;
    for (const Case& c : kCases) {
        int32_t failures = 0;
        uint32_t wait = 0;
        while (made < c.failures) {
            ASSERT_TRUE(throttle.MayTry(kStranger, kBob, now)) << c.failures;
            throttle.Failed(kStranger, kBob, now, &failures, &wait);
            now += wait;
            ++made;
        }
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(wait, c.wait) << "after " << c.failures << " failures";
    }
}

TEST(LogInThrottleTest, AStrangersFailuresMakeOnlyTheStrangerWait)
{
    LogInThrottle throttle;
    int32_t failures = 0;
    uint32_t wait = 0;
    for (int32_t i = 0; i < 6; ++i)
        throttle.Failed(kStranger, kBob, 100, &failures, &wait);
    EXPECT_FALSE(throttle.MayTry(kStranger, kBob, 100));
    EXPECT_FALSE(throttle.MayTry(kStranger, kAlice, 100));   // the address waits, whatever the name
    EXPECT_TRUE(throttle.MayTry(kHome, kBob, 100));          // Bob's own address did not fail
    // An address that failed for Bob once waits for Bob's count too.
    throttle.Failed(kHome, kBob, 100, &failures, &wait);
    EXPECT_EQ(failures, 7);
    EXPECT_FALSE(throttle.MayTry(kHome, kBob, 100));
    EXPECT_TRUE(throttle.MayTry(kHome, kAlice, 100));
    // A success from home clears home, not the stranger.
    throttle.Succeeded(kHome, kBob);
    EXPECT_TRUE(throttle.MayTry(kHome, kBob, 100));
    EXPECT_FALSE(throttle.MayTry(kStranger, kBob, 100));
}

TEST(LogInThrottleTest, MadeUpNamesAreCountedAgainstTheirAddressOnly)
{
    LogInThrottle throttle;
    int32_t failures = 0;
    uint32_t wait = 0;
    for (int32_t i = 0; i < 10000; ++i)
        throttle.Failed(kStranger, kNobody, 100, &failures, &wait);
    EXPECT_EQ(throttle.CountUsers(), 0);
    EXPECT_EQ(throttle.CountAddresses(), 1);
    EXPECT_FALSE(throttle.MayTry(kStranger, kBob, 100));
    EXPECT_TRUE(throttle.MayTry(kHome, kBob, 100));
}

TEST(LogInThrottleTest, TheAddressesKeptAreBoundedAndTheLightestMakeRoom)
{
    LogInThrottle throttle;
    LogInThrottle::Limits limits;
    limits.mostAddresses = 8;
    limits.mostAddressesPerUser = 4;
    throttle.SetLimits(limits);
    int32_t failures = 0;
    uint32_t wait = 0;
    // The stranger is made to wait long; then a flood of one failure from
    // each of 1,000 other addresses.
    for (int32_t i = 0; i < 10; ++i)
        throttle.Failed(kStranger, kBob, 100, &failures, &wait);
    for (uint32_t a = 1; a <= 1000; ++a)
        throttle.Failed(0x0B000000u + a, kBob, 100, &failures, &wait);
    EXPECT_LE(throttle.CountAddresses(), 8);
    EXPECT_FALSE(throttle.MayTry(kStranger, kAlice, 100)) << "the heaviest address is kept";
    EXPECT_TRUE(throttle.MayTry(kHome, kBob, 100));
    // A count is forgotten a while after its last failure.
    throttle.Failed(kStranger, kAlice, 100 + limits.memory + 1, &failures, &wait);
    EXPECT_EQ(failures, 1);
}

} // namespace

} // namespace LogInThrottleTest_local
