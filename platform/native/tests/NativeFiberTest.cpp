/*
 * Runs small bodies on fibers and checks how control passes between them and the main fiber. A
 * resume runs the body until it switches back or returns, and each body reports through the
 * pointer given at creation, which the test reads between resumes. One test uses the inline forms
 * of both switches and keeps values live on both sides. The last test covers the wake event, whose
 * posted wake is used up by one wait.
 */
#include "platform/native/NativeFiber.h"
#include "platform/native/NativeFiberSwitch.h"
#include "platform/native/NativeWakeEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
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
        // The step is recorded before the switch, so each resume adds exactly one entry. The
        // return after the last round takes one more resume.
        trace->steps.push_back(i);
        NativeSwitchToMainFiber();
    }
}

void Forever(void* parameter)
{
    auto* count = static_cast<int*>(parameter);
    // Never returns, so a fiber with this body is never finished and can only be deleted while
    // parked in the switch.
    for (;;) {
        ++*count;
        NativeSwitchToMainFiber();
    }
}

void NestedCreate(void* parameter)
{
    *static_cast<NativeFiber**>(parameter) = NativeCreateFiber(0, &Forever, nullptr);
}


// Values computed from inputs the compiler cannot see through, so that they
// sit in registers across the switches.
volatile int gFiberSeed = 3;
volatile double gFiberRealSeed = 0.5;

// Keeps many integer and real values live across its switches, and throws
// and catches an exception between two of them.
struct FiberLiveValues {
    long integerSum = 0;
    double realSum = 0;
    bool caught = false;
};

void KeepValuesAcrossSwitches(void* parameter)
{
    auto* live = static_cast<FiberLiveValues*>(parameter);
    const long a = gFiberSeed, b = a * 3, c = b + 7, d = c * c, e = d - a, f = e ^ 0x55, g = f + b;
    const double x = gFiberRealSeed, y = x * 3, z = y + 0.25, w = z * z;
    NativeSwitchToMainFiberInline();
    // Thrown and caught between two switches, so unwinding stays on the fiber's own stack.
    try {
        if (gFiberSeed == 3)
            throw std::runtime_error("thrown on the fiber");
    } catch (const std::runtime_error&) {
        live->caught = true;
    }
    NativeSwitchToMainFiberInline();
    // Every value computed before the first switch is read only here, so one register lost in
    // either switch changes a sum.
    live->integerSum = a + b + c + d + e + f + g;
    live->realSum = x + y + z + w;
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
    // The fourth resume lets the loop end and the body return; it still succeeds, because the
    // fiber did run.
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
    // Starts as a non-null marker that is never dereferenced, so the null found later must have
    // been written by the body.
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

TEST(NativeFiberTest, LiveValuesOfBothSidesSurviveTheInlineSwitchAndExceptionsWorkOnAFiber)
{
    FiberLiveValues live;
    NativeFiber* fiber = NativeCreateFiber(0, &KeepValuesAcrossSwitches, &live);
    ASSERT_NE(fiber, nullptr);
    const long m = gFiberSeed * 11, n = m + 5, o = n * n, p = o - m;
    const double q = gFiberRealSeed * 7, r = q + 1.5;
    int resumes = 0;
    // Two resumes end at the switches and the third at the body's return; the fourth is refused
    // and ends the loop.
    while (NativeResumeFiberInline(fiber))
        ++resumes;
    EXPECT_EQ(resumes, 3);
    EXPECT_TRUE(NativeFiberFinished(fiber));
    // a = 3, b = 9, c = 16, d = 256, e = 253, f = 253 ^ 0x55 = 168, g = 177.
    EXPECT_EQ(live.integerSum, 3 + 9 + 16 + 256 + 253 + 168 + 177);
    // x = 0.5, y = 1.5, z = 1.75 and w = z * z.
    EXPECT_DOUBLE_EQ(live.realSum, 0.5 + 1.5 + 1.75 + 1.75 * 1.75);
    EXPECT_TRUE(live.caught);
    EXPECT_EQ(m + n + o + p, 33 + 38 + 1444 + 1411);
    EXPECT_DOUBLE_EQ(q + r, 3.5 + 5.0);
    NativeDeleteFiber(fiber);
}

TEST(NativeWakeEventTest, PostedWakeEndsTheWaitAtOnceAndIsConsumed)
{
    // Posted before anyone waits: the wake has to be remembered, not lost.
    NativePostWake();
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(NativeWaitForWake(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(NativeWaitForWake(0)) << "the wake was consumed";
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(NativeWaitForWake(30));
    // Slightly less than the 30 asked for, to allow for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}
