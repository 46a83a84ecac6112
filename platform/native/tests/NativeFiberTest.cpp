#include "platform/native/NativeFiber.h"
#include "platform/native/NativeWakeEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

struct Trace {
    std::vector<int> steps;
    int rounds = 0;
};

void YieldingBody(void* parameter)
{
    auto* trace = static_cast<Trace*>(parameter);
    for (int i = 0; i < trace->rounds; ++i) {
        trace->steps.push_back(i);
        NativeSwitchToMainFiber();
    }
}

void Forever(void* parameter)
{
    auto* count = static_cast<int*>(parameter);
    for (;;) {
        ++*count;
        NativeSwitchToMainFiber();
    }
}

void NestedCreate(void* parameter)
{
    *static_cast<NativeFiber**>(parameter) = NativeCreateFiber(0, &Forever, nullptr);
}

} // namespace

TEST(NativeFiberTest, FiberRunsUntilItSwitchesBackAndFinishesWhenItsBodyReturns)
{
    Trace trace;
    trace.rounds = 3;
    NativeFiber* fiber = NativeCreateFiber(0, &YieldingBody, &trace);
    ASSERT_NE(fiber, nullptr);
    EXPECT_TRUE(NativeOnMainFiber());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(NativeResumeFiber(fiber));
        EXPECT_EQ(trace.steps.size(), static_cast<size_t>(i + 1));
        EXPECT_FALSE(NativeFiberFinished(fiber));
    }
    ASSERT_TRUE(NativeResumeFiber(fiber));
    EXPECT_TRUE(NativeFiberFinished(fiber));
    EXPECT_FALSE(NativeResumeFiber(fiber)) << "a finished fiber is never resumed";
    EXPECT_EQ(NativeCurrentFiber(), nullptr);
    NativeDeleteFiber(fiber);
}

TEST(NativeFiberTest, UnfinishedFiberIsDeletedWithoutRunningAgain)
{
    int count = 0;
    NativeFiber* fiber = NativeCreateFiber(0, &Forever, &count);
    ASSERT_NE(fiber, nullptr);
    ASSERT_TRUE(NativeResumeFiber(fiber));
    ASSERT_TRUE(NativeResumeFiber(fiber));
    NativeDeleteFiber(fiber);
    EXPECT_EQ(count, 2);
}

TEST(NativeFiberTest, StackIsRoundedToPagesAndFibersAreMadeOnlyOnTheMainFiber)
{
    NativeFiber* nested = reinterpret_cast<NativeFiber*>(1);
    NativeFiber* fiber = NativeCreateFiber(100000, &NestedCreate, &nested);
    ASSERT_NE(fiber, nullptr);
    EXPECT_GE(NativeFiberStackSize(fiber), 100000u);
    EXPECT_EQ(NativeFiberStackSize(fiber) % 4096, 0u);
    ASSERT_TRUE(NativeResumeFiber(fiber));
    EXPECT_EQ(nested, nullptr) << "a fiber cannot create fibers";
    NativeDeleteFiber(fiber);
    EXPECT_EQ(NativeCreateFiber(0, nullptr, nullptr), nullptr);
    EXPECT_FALSE(NativeResumeFiber(nullptr));
}

TEST(NativeWakeEventTest, PostedWakeEndsTheWaitAtOnceAndIsConsumed)
{
    NativePostWake();
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(NativeWaitForWake(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(NativeWaitForWake(0)) << "the wake was consumed";
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(NativeWaitForWake(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}
